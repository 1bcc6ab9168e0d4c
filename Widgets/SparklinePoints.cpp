/*
 * Places a trend's fractions as points, counting back from the right edge so that the newest
 * sample stays put as the series grows.
 */
#include "Widgets/SparklinePoints.h"

#include "Integration/WidgetTrends.h"

namespace quillmere {

std::vector<SparklinePoint> sparklinePoints(std::span<const double> fractions, double width,
                                            double height) {
    constexpr double inset = 2.5;
    const auto n = fractions.size();
    if (n < 2) {
        return {};
    }
    // For a width of 123 the step is 118 / 59 = 2, so two samples land at x 118.5 and 120.5.
    const double step = (width - 2 * inset) / static_cast<double>(WidgetTrends::capacity - 1);
    std::vector<SparklinePoint> points;
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        points.push_back({(width - inset) - step * static_cast<double>(n - 1 - i),
                          inset + (height - 2 * inset) * (1 - fractions[i])});
    }
    return points;
}

}  // namespace quillmere
