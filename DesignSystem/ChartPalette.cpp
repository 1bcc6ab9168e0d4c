/*
 * Gives each chart palette its stored text, its title and its colour per metric. The texts come
 * from one table, while hue picks the colours and color forwards to it.
 */
#include "DesignSystem/ChartPalette.h"

#include <utility>

#include "DesignSystem/Theme.h"

namespace quillmere::Theme {

namespace {

struct PaletteFacts {
    ChartPalette palette;
    std::string_view raw;
    std::string_view title;
};

// rawValue and title index this table by the enumerator's number, so the rows must keep the order
// in which ChartPalette declares its values.
constexpr std::array<PaletteFacts, 3> palettes{{
    {ChartPalette::standard, "standard", "Standard"},
    {ChartPalette::colorBlindSafe, "colorBlindSafe", "Color-Blind Safe"},
    {ChartPalette::monochrome, "monochrome", "Monochrome"},
}};

// Light and dark hues, in metric order, chosen to stay apart for the common
// forms of colour blindness.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 7> colorBlindSafeHues{{
    {0x0060A0, 0x3C9BE0},  // cpu
    {0x5A4FB0, 0x9C92E8},  // gpu
    {0xA8508A, 0xDC8FC0},  // memory
    {0x1F7FB0, 0x56B4E9},  // network
    {0x007A5A, 0x2DBE96},  // power
    {0x6B6B6B, 0xA0A0A0},  // sensors
    {0x3E5566, 0x93AABB},  // disk
}};

}  // namespace

std::string_view rawValue(ChartPalette palette) {
    return palettes[static_cast<std::size_t>(palette)].raw;
}

// The match is exact and case-sensitive: "monochrome" is found, while the title "Monochrome" gives
// nothing.
std::optional<ChartPalette> parseChartPalette(std::string_view raw) {
    for (const auto& facts : palettes) {
        if (facts.raw == raw) {
            return facts.palette;
        }
    }
    return std::nullopt;
}

std::string_view title(ChartPalette palette) {
    return palettes[static_cast<std::size_t>(palette)].title;
}

DynamicColor hue(ChartPalette palette, Metric metric) {
    switch (palette) {
        case ChartPalette::standard:
            return adaptiveColor(nsColor(metric), Chart::minimumLineContrast);
        case ChartPalette::colorBlindSafe: {
            // The metric's number is the index, so it must stay within the seven rows, and a new
            // metric needs a row at its own position.
            const auto [light, dark] = colorBlindSafeHues[static_cast<std::size_t>(metric)];
            return adaptiveColor(appearancePairColor(light, dark), Chart::minimumLineContrast);
        }
        case ChartPalette::monochrome:
            break;
    }
    // Monochrome ignores the metric: all of them share the system label colour, so colour alone
    // cannot tell two lines apart.
    return DynamicColor::system(&SystemColors::label);
}

DynamicColor color(ChartPalette palette, Metric metric) {
    return hue(palette, metric);
}

}  // namespace quillmere::Theme
