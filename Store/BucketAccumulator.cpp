/*
 * Rolls timed values into ten-second figures per series. Parallel vectors indexed by series hold
 * the open bucket, and noBucket in start_ marks that there is none. A value starts a bucket,
 * extends it, or closes it and starts the next; closing appends the figures to the shared list and
 * notes the start in newestClosed_. Values at or before that start are then dropped, so the starts
 * of one series strictly increase in the list.
 */
#include "Store/BucketAccumulator.h"

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

// floor(t / width) * width, or nothing when t is not finite or the start
// does not fit 64 bits (well beyond any real clock).
std::optional<std::int64_t> bucketStart(double wallTime, std::int64_t width) {
    // floor goes towards minus infinity, so 1234567.8 gives 1234560 and -3 gives -10, where a
    // plain integer division would give 0.
    const double start = std::floor(wallTime / static_cast<double>(width)) * width;
    // Tested before the cast, since converting a double outside the 64-bit range is undefined; the
    // limits lie slightly inside that range.
    if (!std::isfinite(start) || start < -9.2e18 || start > 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(start);
}

}  // namespace

BucketAccumulator::BucketAccumulator(std::size_t seriesCount, std::int64_t reserve)
    : start_(seriesCount, noBucket),
      low_(seriesCount, 0),
      high_(seriesCount, 0),
      sum_(seriesCount, 0),
      count_(seriesCount, 0),
      newestClosed_(seriesCount, noBucket) {
    if (reserve > 0) {
        closed.reserve(static_cast<std::size_t>(reserve));
    }
}

void BucketAccumulator::add(std::size_t series, float value, double wallTime) {
    const auto b = bucketStart(wallTime, width);
    // newestClosed_ begins at noBucket, which is below every start bucketStart returns, so a
    // series with nothing closed yet refuses no value here.
    if (!b || newestClosed_[series] >= *b) {
        return;
    }
    if (start_[series] == noBucket) {
        open(series, *b, value);
    } else if (start_[series] < *b) {
        close(series);
        open(series, *b, value);
    } else if (*b < start_[series]) {
        return;
    } else {
        if (value < low_[series]) {
            low_[series] = value;
        }
        if (value >= high_[series]) {
            high_[series] = value;
        }
        sum_[series] += static_cast<double>(value);
        // More than 2^31 - 1 values in ten seconds cannot come from the
        // recorder; the count saturates rather than wraps.
        if (count_[series] < std::numeric_limits<std::int32_t>::max()) {
            ++count_[series];
        }
    }
}

void BucketAccumulator::open(std::size_t series, std::int64_t start, float value) {
    start_[series] = start;
    low_[series] = value;
    high_[series] = value;
    sum_[series] = static_cast<double>(value);
    count_[series] = 1;
}

void BucketAccumulator::close(std::size_t series) {
    closed.push_back({static_cast<std::int64_t>(series), start_[series], low_[series],
                      high_[series], sum_[series], count_[series]});
    // Must come before start_ is cleared, or the start that bars late values would be lost.
    newestClosed_[series] = start_[series];
    start_[series] = noBucket;
}

void BucketAccumulator::closeExpired(double now) {
    if (std::isnan(now)) {
        return;
    }
    for (std::size_t series = 0; series < start_.size(); ++series) {
        if (start_[series] == noBucket) {
            continue;
        }
        // The bucket starting at 100 ends at 110 and closes once now reaches 120; until then late
        // values still count.
        if (static_cast<double>(start_[series] + width) + grace <= now) {
            close(series);
        }
    }
}

void BucketAccumulator::closeAll() {
    for (std::size_t series = 0; series < start_.size(); ++series) {
        if (start_[series] != noBucket) {
            close(series);
        }
    }
}

void BucketAccumulator::dropOldest(std::size_t n) {
    const auto count = std::min(n, closed.size());
    closed.erase(closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(count));
}

std::optional<ClosedBucket> BucketAccumulator::openBucket(std::size_t series) const {
    if (series >= start_.size() || start_[series] == noBucket) {
        return std::nullopt;
    }
    return ClosedBucket{static_cast<std::int64_t>(series),
                        start_[series],
                        low_[series],
                        high_[series],
                        sum_[series],
                        count_[series]};
}

}  // namespace quillmere
