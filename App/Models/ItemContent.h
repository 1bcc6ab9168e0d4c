#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/DisplayValue.h"
#include "Core/StatusLevel.h"

namespace quillmere {

// What a status item draws, as a model builds it for one style. The renderer
// takes the fields its style draws and ignores the rest. A status item redraws
// only when the content differs from the one it shows, so equality is field
// by field.
struct ItemContent {
    // System symbol of the glyph ("cpu", "memorychip"); none for items drawn
    // without one.
    std::optional<std::string> symbol;
    // The main value; the placeholder when there is no reading.
    DisplayValue value;
    // The second line of the two-line style and of the compact item.
    std::optional<DisplayValue> secondary;
    // Fill of the bar and pie styles, 0...1; none without a reading. Models
    // never put a non-finite number here.
    std::optional<float> fraction;
    // Sparkline bar heights, oldest first; empty unless the style is sparkline.
    std::vector<std::uint8_t> sparkline;
    StatusLevel status = StatusLevel::normal;

    friend bool operator==(const ItemContent&, const ItemContent&) = default;
};

}  // namespace quillmere
