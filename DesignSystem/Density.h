#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere::Theme {

// How tightly the desktop window lays out rows, tiles and charts. Stored as
// its raw value.
enum class Density : std::uint8_t { comfortable, compact };

inline constexpr std::array<Density, 2> allDensities{Density::comfortable, Density::compact};

// "comfortable", "compact".
std::string_view rawValue(Density density);

// Exactly one of the raw values, letter case included; anything else is
// absent (and the caller falls back to comfortable).
std::optional<Density> parseDensity(std::string_view raw);

// "Comfortable", "Compact".
std::string_view title(Density density);

// The measures of a density, in points (chartHeightFactor is a plain factor).
struct DensityMeasures {
    double padding;
    double rowSpacing;
    double tileCellHeight;  // one row of the overview grid before stretching
    double stackSpacing;
    double gutter;  // always equal to stackSpacing
    double tileSpacing;
    double chartHeightFactor;  // scales the page-chart height bounds
};

inline constexpr DensityMeasures comfortableMeasures{16, 6, 96, 12, 12, 8, 1};
inline constexpr DensityMeasures compactMeasures{12, 4, 80, 8, 8, 4, 0.8};

constexpr const DensityMeasures& measures(Density density) {
    return density == Density::compact ? compactMeasures : comfortableMeasures;
}

constexpr double padding(Density d) {
    return measures(d).padding;
}
constexpr double rowSpacing(Density d) {
    return measures(d).rowSpacing;
}
constexpr double tileCellHeight(Density d) {
    return measures(d).tileCellHeight;
}
constexpr double stackSpacing(Density d) {
    return measures(d).stackSpacing;
}
constexpr double gutter(Density d) {
    return measures(d).gutter;
}
constexpr double tileSpacing(Density d) {
    return measures(d).tileSpacing;
}
constexpr double chartHeightFactor(Density d) {
    return measures(d).chartHeightFactor;
}

// The height of a page chart given the height available to it: its share
// of the height, kept between the page bounds scaled for the density. An
// available height that is no number gets the lower bound.
double pageChartHeight(double available, Density density);

}  // namespace quillmere::Theme
