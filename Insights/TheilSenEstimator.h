#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "Insights/TrendPoint.h"

namespace quillmere {

// A robust straight-line fit: the median of all pairwise slopes, and the
// median residual as intercept. The scratch buffers are sized once for
// `capacity` points and a fit allocates nothing, so one estimator is shared
// (through std::shared_ptr) by every detector of an engine. It holds no
// result between fits; one fit at a time.
class TheilSenEstimator final {
public:
    struct Estimate {
        double slope = 0;        // value per second
        double intercept = 0;    // value at time 0
        double concordance = 0;  // share of usable pairs whose slope is positive
        int count = 0;           // points fitted

        friend bool operator==(const Estimate&, const Estimate&) = default;
    };

    // A capacity below 2 becomes 2.
    explicit TheilSenEstimator(int capacity);
    TheilSenEstimator(const TheilSenEstimator&) = delete;
    TheilSenEstimator& operator=(const TheilSenEstimator&) = delete;

    // Fits the first min(count, capacity) points that `pointAt(i)` returns
    // (a TrendPoint for 0 <= i < count, oldest first; called repeatedly for
    // the same index). Absent with fewer than two points or no pair of
    // points at different times.
    template <class PointAt>
    std::optional<Estimate> estimate(int count, PointAt&& pointAt);

    int capacity() const { return capacity_; }

    // The median of `values`, found by in-place selection (reorders them).
    // `values` must not be empty.
    static double median(std::span<double> values);
    // The element of rank `rank` (0-based, ascending), found in place; every
    // element before that position ends at or below it.
    static double select(std::span<double> values, std::size_t rank);

private:
    int capacity_;
    std::vector<double> slopes_;
    std::vector<double> residuals_;
};

template <class PointAt>
std::optional<TheilSenEstimator::Estimate> TheilSenEstimator::estimate(int count,
                                                                       PointAt&& pointAt) {
    const int fitted = std::min(count, capacity_);
    if (fitted < 2) {
        return std::nullopt;
    }
    std::size_t usable = 0;
    std::size_t rising = 0;
    for (int i = 0; i < fitted; ++i) {
        const TrendPoint first = pointAt(i);
        for (int j = i + 1; j < fitted; ++j) {
            const TrendPoint second = pointAt(j);
            const double elapsed = second.time - first.time;
            // Points at the same time (or out of order) say nothing about a
            // slope.
            if (!(elapsed > 0)) {
                continue;
            }
            const double slope = (second.value - first.value) / elapsed;
            slopes_[usable++] = slope;
            if (slope > 0) {
                ++rising;
            }
        }
    }
    if (usable == 0) {
        return std::nullopt;
    }
    const double slope = median(std::span<double>(slopes_.data(), usable));
    for (int k = 0; k < fitted; ++k) {
        const TrendPoint point = pointAt(k);
        residuals_[static_cast<std::size_t>(k)] = point.value - slope * point.time;
    }
    const double intercept =
        median(std::span<double>(residuals_.data(), static_cast<std::size_t>(fitted)));
    return Estimate{slope, intercept, static_cast<double>(rising) / static_cast<double>(usable),
                    fitted};
}

}  // namespace quillmere
