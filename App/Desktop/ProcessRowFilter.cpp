#include "App/Desktop/ProcessRowFilter.h"

#include <string>

#include "Platform/Utf8.h"

namespace quillmere {

namespace {

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

char32_t folded(char32_t c) {
    if (c < 0x80) {
        return (c >= U'A' && c <= U'Z') ? c + 0x20 : c;
    }
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)        // Latin-1 capitals
        || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)  // Greek capitals
        || (c >= 0x410 && c <= 0x42F)) {             // Cyrillic capitals
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {  // Cyrillic capitals with marks
        return c + 0x50;
    }
    // Latin Extended-A pairs capital and small letters side by side; the
    // block is even-capital up to U+0137 and from U+014A, odd-capital between.
    if (c == 0x130) {
        return c;  // capital I with dot: no one-letter small form
    }
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
        return (c % 2 == 0) ? c + 1 : c;
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        return (c % 2 == 1) ? c + 1 : c;
    }
    return c;
}

// The text as folded scalars; invalid bytes become U+FFFD, which matches only
// itself.
std::u32string foldedScalars(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto step = Utf8::decodeFront(text);
        out.push_back(step.valid ? folded(step.scalar) : char32_t{0xFFFD});
        text.remove_prefix(step.length);
    }
    return out;
}

std::u32string trimmed(std::u32string text) {
    std::size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin])) {
        ++begin;
    }
    std::size_t end = text.size();
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// The trimmed query in its original bytes, for the pid comparison.
std::string trimmedBytes(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto step = Utf8::decodeFront(text.substr(begin));
        if (!step.valid || !isBlank(step.scalar)) {
            break;
        }
        begin += step.length;
    }
    std::size_t end = begin;
    std::size_t lastKept = begin;
    while (end < text.size()) {
        const auto step = Utf8::decodeFront(text.substr(end));
        end += step.length;
        if (!step.valid || !isBlank(step.scalar)) {
            lastKept = end;
        }
    }
    return std::string(text.substr(begin, lastKept - begin));
}

}  // namespace

std::vector<ProcessesPageState::Row> filteredProcessRows(
    const std::vector<ProcessesPageState::Row>& rows, std::string_view query) {
    const std::u32string needle = trimmed(foldedScalars(query));
    if (needle.empty()) {
        return rows;
    }
    const std::string pidText = trimmedBytes(query);
    std::vector<ProcessesPageState::Row> kept;
    for (const auto& row : rows) {
        if (std::to_string(row.pid) == pidText ||
            foldedScalars(row.name).find(needle) != std::u32string::npos) {
            kept.push_back(row);
        }
    }
    return kept;
}

}  // namespace quillmere
