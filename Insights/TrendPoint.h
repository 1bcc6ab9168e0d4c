#pragma once

namespace quillmere {

// One timed value of a trend: seconds on the insights clock and the value.
struct TrendPoint {
    double time = 0;
    double value = 0;

    friend bool operator==(const TrendPoint&, const TrendPoint&) = default;
};

}  // namespace quillmere
