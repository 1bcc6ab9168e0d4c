#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace quillmere {

// One finished ten-second bucket of one series.
struct ClosedBucket {
    std::int64_t series = 0;
    std::int64_t start = 0;  // wall seconds, a multiple of 10
    float min = 0;
    float max = 0;
    double sum = 0;  // of the values, each widened before adding
    std::int32_t count = 0;

    friend bool operator==(const ClosedBucket&, const ClosedBucket&) = default;
};

// Rolls the values of every series into ten-second buckets, one open bucket
// per series, and keeps the closed ones until they are written. A series is
// known only by its index. A bucket closes when a value for a later bucket
// arrives, when it expired (its end plus ten seconds of grace has passed), or
// when everything is closed at once.
class BucketAccumulator {
public:
    static constexpr std::int64_t noBucket = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t width = 10;
    static constexpr double grace = 10.0;

    // `reserve` closed buckets are allocated up front (nothing when negative).
    BucketAccumulator(std::size_t seriesCount, std::int64_t reserve);

    // The caller passes an index in range and a finite value. A value late for
    // a closed bucket, or earlier than the open one, is dropped; so is one at
    // a wall time whose bucket cannot be represented.
    void add(std::size_t series, float value, double wallTime);
    void closeExpired(double now);
    void closeAll();
    void dropOldest(std::size_t n);
    // The series' open bucket read as a closed one, without changing anything.
    std::optional<ClosedBucket> openBucket(std::size_t series) const;

    // Oldest first; the recorder reads it and empties it after a write.
    std::vector<ClosedBucket> closed;

private:
    void open(std::size_t series, std::int64_t start, float value);
    void close(std::size_t series);

    std::vector<std::int64_t> start_;
    std::vector<float> low_;
    std::vector<float> high_;
    std::vector<double> sum_;
    std::vector<std::int32_t> count_;
    std::vector<std::int64_t> newestClosed_;
};

}  // namespace quillmere
