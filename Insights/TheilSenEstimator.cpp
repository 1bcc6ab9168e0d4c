/*
 * Provides the working space and the order statistics behind the line fit. The buffers get their
 * full size at construction, and the median is found by partial selection instead of a full sort,
 * in place, so the caller's order is lost.
 */
#include "Insights/TheilSenEstimator.h"

#include <utility>

#include "Platform/Precondition.h"

namespace quillmere {

// Capacity 60 needs 60 * 59 / 2 = 1770 slopes, one per pair. capacity_ must stay declared before
// the buffers, since their sizes read it.
TheilSenEstimator::TheilSenEstimator(int capacity)
    : capacity_(std::max(capacity, 2)),
      slopes_(static_cast<std::size_t>(capacity_) * static_cast<std::size_t>(capacity_ - 1) / 2,
              0.0),
      residuals_(static_cast<std::size_t>(capacity_), 0.0) {}

double TheilSenEstimator::median(std::span<double> values) {
    QM_PRECONDITION(!values.empty(), "median of no values");
    const std::size_t half = values.size() / 2;
    const double upper = select(values, half);
    if (values.size() % 2 == 1) {
        return upper;
    }
    // Selection leaves the lower half at or below `upper`, so its largest
    // element is the other middle value.
    const double lower = *std::max_element(values.begin(), values.begin() + half);
    return (upper + lower) * 0.5;
}

double TheilSenEstimator::select(std::span<double> values, std::size_t rank) {
    QM_PRECONDITION(rank < values.size(), "selection rank out of range");
    double* buffer = values.data();
    const auto target = static_cast<std::ptrdiff_t>(rank);
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(values.size()) - 1;
    while (lo < hi) {
        const double a = buffer[lo];
        const double b = buffer[(lo + hi) / 2];
        const double e = buffer[hi];
        // The middle one of three samples: 5, 4 and 3 give 4.
        const double pivot = std::max(std::min(a, b), std::min(e, std::max(a, b)));
        std::ptrdiff_t i = lo;
        std::ptrdiff_t j = hi;
        while (i <= j) {
            while (buffer[i] < pivot) {
                ++i;
            }
            while (pivot < buffer[j]) {
                --j;
            }
            if (i < j) {
                std::swap(buffer[i], buffer[j]);
            }
            // When both indexes meet on one element they must still step past each other, or the
            // loop would not end.
            if (i <= j) {
                ++i;
                --j;
            }
        }
        if (target <= j) {
            hi = j;
        } else if (target >= i) {
            lo = i;
        } else {
            // Everything between j and i equals the pivot.
            break;
        }
    }
    return buffer[target];
}

}  // namespace quillmere
