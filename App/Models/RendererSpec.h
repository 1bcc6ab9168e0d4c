#pragma once

#include <string>
#include <vector>

namespace quillmere {

// What a status-item renderer measures once so an item keeps one width
// whatever value it shows.
struct RendererSpec {
    std::vector<std::string> widestTexts;           // of the main value
    std::vector<std::string> symbols;               // every glyph the item can show
    std::vector<std::string> widestSecondaryTexts;  // of the two-line style's second line
    std::vector<std::string> linePrefixes;          // before the first and second line
    std::vector<std::string> stackedSymbols;        // beside the two stacked lines

    friend bool operator==(const RendererSpec&, const RendererSpec&) = default;
};

}  // namespace quillmere
