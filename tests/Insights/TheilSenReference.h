/*
 * Computes a Theil-Sen line by brute force, as a reference for checking TheilSenEstimator. The
 * slope is the median over point pairs, and the intercept is the median of what remains once that
 * slope is removed.
 */
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "Insights/TheilSenEstimator.h"
#include "Insights/TrendPoint.h"

namespace quillmere::reference {

// The Theil-Sen fit written the plain way: every pairwise slope collected and
// sorted, so the estimator's in-place selection can be checked against it.
inline double sortedMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    // The list must not be empty, or the indexing runs out of bounds. For 1 and 3, half is 1 and
    // the result is 2.
    return values.size() % 2 == 1 ? values[half] : (values[half] + values[half - 1]) * 0.5;
}

inline std::optional<TheilSenEstimator::Estimate> theilSen(const std::vector<TrendPoint>& points,
                                                           std::size_t capacity) {
    // Past the capacity the earliest entries are kept and the rest ignored.
    const std::size_t n = std::min(points.size(), capacity);
    std::vector<double> slopes;
    int rising = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const double elapsed = points[j].time - points[i].time;
            // Skips pairs with equal or decreasing times, which also avoids dividing by zero.
            // Skipped pairs do not count in the rising share either.
            if (elapsed > 0) {
                slopes.push_back((points[j].value - points[i].value) / elapsed);
                rising += slopes.back() > 0 ? 1 : 0;
            }
        }
    }
    if (slopes.empty()) {
        return std::nullopt;
    }
    const double slope = sortedMedian(slopes);
    std::vector<double> residuals;
    for (std::size_t k = 0; k < n; ++k) {
        residuals.push_back(points[k].value - slope * points[k].time);
    }
    return TheilSenEstimator::Estimate{slope, sortedMedian(residuals),
                                       static_cast<double>(rising) / slopes.size(),
                                       static_cast<int>(n)};
}

}  // namespace quillmere::reference
