/*
 * Maps item styles to their stored names and shown titles through one constant table, indexed by
 * style one way and searched by text the other.
 */
#include "App/Models/ItemStyle.h"

namespace quillmere {

namespace {

struct StyleRow {
    ItemStyle style;
    std::string_view raw;
    std::string_view title;
};

// Rows must keep the enum's order, since rowOf uses the enum value as index: twoLine is 3 and
// finds the fourth row.
constexpr std::array<StyleRow, 5> styleRows{{
    {ItemStyle::glyphValue, "glyphValue", "Icon and Value"},
    {ItemStyle::sparkline, "sparkline", "Sparkline"},
    {ItemStyle::tinyBar, "tinyBar", "Bar"},
    {ItemStyle::twoLine, "twoLine", "Two Lines"},
    {ItemStyle::miniPie, "miniPie", "Pie"},
}};

const StyleRow& rowOf(ItemStyle style) {
    return styleRows[static_cast<std::size_t>(style)];
}

}  // namespace

std::string_view rawValue(ItemStyle style) {
    return rowOf(style).raw;
}

std::optional<ItemStyle> itemStyleFromRawValue(std::string_view raw) {
    for (const StyleRow& row : styleRows) {
        if (row.raw == raw) {
            return row.style;
        }
    }
    return std::nullopt;
}

std::string_view title(ItemStyle style) {
    return rowOf(style).title;
}

}  // namespace quillmere
