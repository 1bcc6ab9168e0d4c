#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// How the texts of a one-cell overview tile fit a narrow tile: a figure on
// the title's row moves below the title when the two do not fit side by
// side, and the tile's last text wraps onto as many lines as the room below
// its figure holds. Widths and heights are in points.
namespace TileTextFit {

// A text's width in the font it is drawn in.
using Measure = std::function<double(std::string_view)>;

// Whether a figure stays on the title's row: the title, at least `gap`
// and the figure, each whole, within `width`.
bool fitsBeside(double titleWidth, double figureWidth, double width, double gap);

// How many lines of `lineHeight` fit `room`; none when not even one does.
int linesThatFit(double lineHeight, double room);

// `text` in lines at most `width` wide, broken at spaces, and at most
// `maxLines` of them (at least one). The last line holds all the rest of
// the text, to be cut with an ellipsis where it is still too wide; so does a
// single word wider than `width`. Runs of spaces between words collapse at
// a break, and a text of nothing but spaces has no lines.
std::vector<std::string> wrap(std::string_view text, double width, int maxLines,
                              const Measure& measure);

// A free area of the tile, in points.
struct Room {
    double width = 0;
    double height = 0;
};

// Where a one-cell tile's last text goes, and its lines; no lines when it
// is not shown.
struct Placement {
    bool besideFigure = false;
    std::vector<std::string> lines;

    friend bool operator==(const Placement&, const Placement&) = default;
};

// The last text goes below the figure when it fits there whole. Otherwise,
// when the figure has room beside it (a tile without a chart) that holds at
// least a line, it goes there: a narrow tile shows more of an unavailable
// reason beside the figure's placeholder than in the one line below it.
// Otherwise it stays below, cut after the lines that fit (none: not shown).
Placement placeLastText(std::string_view text, double lineHeight, Room below,
                        std::optional<Room> beside, const Measure& measure);

}  // namespace TileTextFit

}  // namespace quillmere
