/*
 * Turns raw samples into byte levels relative to one scale, and back into fractions. make() trims,
 * picks the scale and then rounds; fractions() needs only the stored levels.
 */
#include "Integration/WidgetTrendSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Integration/WidgetTrends.h"

namespace quillmere {

std::optional<WidgetTrendSeries> WidgetTrendSeries::make(std::span<const double> values,
                                                         std::optional<double> maximum) {
    if (values.size() > WidgetTrends::capacity) {
        // Trimming comes first, so an old peak that is no longer kept can't set the scale.
        values = values.last(WidgetTrends::capacity);
    }
    if (values.size() < 2) {
        return std::nullopt;
    }
    double scale = 0;
    if (maximum && std::isfinite(*maximum)) {
        scale = *maximum;
    } else {
        bool any = false;
        for (double v : values) {
            // The flag lets the first finite sample replace the initial 0 even when it is
            // negative.
            if (std::isfinite(v) && (!any || v > scale)) {
                scale = v;
                any = true;
            }
        }
    }
    // Never divide by zero or by a negative scale.
    constexpr double smallest = std::numeric_limits<double>::denorm_min();
    if (scale <= smallest) {
        scale = smallest;
    }
    WidgetTrendSeries series;
    series.maximum = scale;
    series.levels.reserve(values.size());
    for (double v : values) {
        // With a scale of 200, a sample of 50 gives 63.75 and is stored as 64, while 300 is capped
        // at 255. NaN and negative samples become 0.
        const double x = v / scale;
        if (std::isnan(x) || x <= 0) {
            series.levels.push_back(0);
        } else {
            series.levels.push_back(static_cast<std::uint8_t>(std::round(std::min(x, 1.0) * 255)));
        }
    }
    return series;
}

std::vector<double> WidgetTrendSeries::fractions() const {
    std::vector<double> out;
    out.reserve(levels.size());
    for (auto level : levels) {
        out.push_back(level / 255.0);
    }
    return out;
}

}  // namespace quillmere
