/*
 * Translates densities to and from their text forms and sizes page charts. The enumerator's number
 * is the index into both text tables, and parsing relies on allDensities having the same order, so
 * all of them must change together.
 */
#include "DesignSystem/Density.h"

#include <algorithm>
#include <cmath>

#include "DesignSystem/Theme.h"

namespace quillmere::Theme {

namespace {
constexpr std::array<std::string_view, 2> rawValues{"comfortable", "compact"};
constexpr std::array<std::string_view, 2> titles{"Comfortable", "Compact"};
}  // namespace

std::string_view rawValue(Density density) {
    return rawValues[static_cast<std::size_t>(density)];
}

std::optional<Density> parseDensity(std::string_view raw) {
    for (std::size_t i = 0; i < rawValues.size(); ++i) {
        if (rawValues[i] == raw) {
            return allDensities[i];
        }
    }
    return std::nullopt;
}

std::string_view title(Density density) {
    return titles[static_cast<std::size_t>(density)];
}

double pageChartHeight(double available, Density density) {
    const double lower = Chart::pageMinHeight * chartHeightFactor(density);
    const double upper = Chart::pageMaxHeight * chartHeightFactor(density);
    // Tested first because std::clamp would hand a NaN straight back: its comparisons with both
    // bounds are false.
    if (std::isnan(available)) {
        return lower;
    }
    return std::clamp(available * Chart::pageHeightFraction, lower, upper);
}

}  // namespace quillmere::Theme
