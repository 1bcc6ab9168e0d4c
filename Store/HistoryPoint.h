#pragma once

#include <cstdint>

namespace quillmere {

// One chart bucket: its start in wall seconds, the smallest, mean and largest
// value in the series' unit, and how many samples it holds.
struct HistoryPoint {
    double time = 0;
    float min = 0;
    float avg = 0;
    float max = 0;
    std::int64_t count = 0;

    // A point of one sample.
    static HistoryPoint single(double time, float value) { return {time, value, value, value, 1}; }

    friend bool operator==(const HistoryPoint&, const HistoryPoint&) = default;
};

}  // namespace quillmere
