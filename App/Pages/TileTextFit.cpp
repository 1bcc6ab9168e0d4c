/*
 * Breaks a tile's last text into lines and decides whether they go under the figure or beside it.
 * placeLastText tries a room by counting the lines its height allows, wrapping the text into that
 * many and, for the room below, checking that every line fits its width. Widths come from the
 * caller's measure function, so it has to measure in the font the text is drawn in.
 */
#include "App/Pages/TileTextFit.h"

#include <algorithm>
#include <cmath>

namespace quillmere::TileTextFit {

bool fitsBeside(double titleWidth, double figureWidth, double width, double gap) {
    return titleWidth + gap + figureWidth <= width;
}

int linesThatFit(double lineHeight, double room) {
    // Written as negations so that values that are not numbers also give 0 lines. The cap below
    // keeps an unlimited room within int; a room of 50 with lines of 16 gives 3.
    if (!(lineHeight > 0) || !(room >= lineHeight)) {
        return 0;
    }
    return static_cast<int>(std::min(std::floor(room / lineHeight), 1000.0));
}

std::vector<std::string> wrap(std::string_view text, double width, int maxLines,
                              const Measure& measure) {
    const auto isSpace = [](char c) { return c == ' '; };
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    const auto skipSpaces = [&](std::size_t at) {
        while (at < text.size() && isSpace(text[at])) {
            ++at;
        }
        return at;
    };
    std::vector<std::string> lines;
    std::size_t start = skipSpaces(0);
    while (start < text.size()) {
        // The last line allowed takes all the remaining text without measuring it, so it may be
        // wider than the room and is left for the drawing to cut. A limit below 1 counts as 1.
        if (static_cast<int>(lines.size()) + 1 >= std::max(maxLines, 1)) {
            lines.emplace_back(text.substr(start));
            break;
        }
        // The longest run of whole words from `start` that fits; at least
        // one word.
        std::size_t end = start;
        std::size_t wordEnd = start;
        while (wordEnd < text.size()) {
            std::size_t next = wordEnd;
            while (next < text.size() && isSpace(text[next])) {
                ++next;
            }
            while (next < text.size() && !isSpace(text[next])) {
                ++next;
            }
            // The run is measured from the start of the line, spaces included, instead of adding
            // up words. The test is skipped for the first word, so each line takes at least one
            // and the loop moves on. At one unit per letter and a width of 10, "alpha beta gamma"
            // breaks after "alpha beta".
            if (end != start && measure(text.substr(start, next - start)) > width) {
                break;
            }
            end = next;
            wordEnd = next;
            if (measure(text.substr(start, end - start)) > width) {
                break;  // a single word too wide for the line
            }
        }
        const std::size_t rest = skipSpaces(end);
        if (rest >= text.size()) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = rest;
    }
    return lines;
}

namespace {

std::vector<std::string> linesIn(std::string_view text, double lineHeight, Room room,
                                 const Measure& measure) {
    const int count = linesThatFit(lineHeight, room.height);
    return count > 0 ? wrap(text, room.width, count, measure) : std::vector<std::string>{};
}

// Every line within the width: the last one, which holds the rest, too.
bool whole(const std::vector<std::string>& lines, double width, const Measure& measure) {
    // No lines at all do not count as whole, so a room too low for one line is not mistaken for a
    // fit.
    for (const std::string& line : lines) {
        if (measure(line) > width) {
            return false;
        }
    }
    return !lines.empty();
}

}  // namespace

Placement placeLastText(std::string_view text, double lineHeight, Room below,
                        std::optional<Room> beside, const Measure& measure) {
    std::vector<std::string> underneath = linesIn(text, lineHeight, below, measure);
    // Below is preferred: the room beside is tried only when the text does not fit whole
    // underneath.
    if (whole(underneath, below.width, measure) || !beside) {
        return {false, std::move(underneath)};
    }
    std::vector<std::string> next = linesIn(text, lineHeight, *beside, measure);
    // One line beside is enough to move the text there, even if it is still too wide and will be
    // cut. With no line beside, whatever fitted below is kept, possibly nothing.
    if (next.empty()) {
        return {false, std::move(underneath)};
    }
    return {true, std::move(next)};
}

}  // namespace quillmere::TileTextFit
