#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillmere {

// How a status item draws its content. The raw value is what the menu-bar
// settings store; the title is what the style pickers and menus show.
enum class ItemStyle {
    glyphValue,
    sparkline,
    tinyBar,
    twoLine,
    miniPie,
};

inline constexpr std::array<ItemStyle, 5> allItemStyles{
    ItemStyle::glyphValue, ItemStyle::sparkline, ItemStyle::tinyBar, ItemStyle::twoLine,
    ItemStyle::miniPie};

// "glyphValue", "sparkline", ...: the case name.
std::string_view rawValue(ItemStyle style);
// The style whose raw value is exactly `raw`; nothing for any other text
// (case matters, so "TwoLine" is none).
std::optional<ItemStyle> itemStyleFromRawValue(std::string_view raw);
// "Icon and Value", "Sparkline", "Bar", "Two Lines", "Pie".
std::string_view title(ItemStyle style);

}  // namespace quillmere
