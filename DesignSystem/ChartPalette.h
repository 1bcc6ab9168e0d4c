#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "DesignSystem/DynamicColor.h"
#include "DesignSystem/ThemeMetric.h"

namespace quillmere::Theme {

// The user's choice of chart colours. Stored and handed to the widgets as
// its raw value.
enum class ChartPalette : std::uint8_t { standard, colorBlindSafe, monochrome };

inline constexpr std::array<ChartPalette, 3> allChartPalettes{
    ChartPalette::standard, ChartPalette::colorBlindSafe, ChartPalette::monochrome};

// "standard", "colorBlindSafe", "monochrome".
std::string_view rawValue(ChartPalette palette);

// Exactly one of the raw values, letter case included; anything else is
// absent.
std::optional<ChartPalette> parseChartPalette(std::string_view raw);

// "Standard", "Color-Blind Safe", "Monochrome".
std::string_view title(ChartPalette palette);

// The colour of a metric's series in the palette: the metric's hue (standard)
// or a hue told apart by colour-blind eyes (colorBlindSafe), both kept at
// Chart::minimumLineContrast against the backgrounds; or the label colour for
// every metric, unadjusted (monochrome).
DynamicColor hue(ChartPalette palette, Metric metric);

// The same colour as `hue`, as views draw it.
DynamicColor color(ChartPalette palette, Metric metric);

}  // namespace quillmere::Theme
