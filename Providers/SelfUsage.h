#pragma once

#include <cstdint>

namespace quillmere {

// Cumulative counters of this process.
struct SelfUsageSnapshot {
    std::uint64_t timestamp = 0;  // MonotonicClock nanoseconds
    std::uint64_t cpuNanos = 0;   // user plus system
    std::uint64_t idleWakeups = 0;
    std::uint64_t interruptWakeups = 0;
    std::uint64_t footprintBytes = 0;
    std::uint64_t residentBytes = 0;

    friend bool operator==(const SelfUsageSnapshot&, const SelfUsageSnapshot&) = default;
};

// The sample of the metric "self-usage".
struct SelfUsage {
    float cpu = 0;  // CPU time per wall time; 1.0 is one core fully busy
    std::uint64_t footprintBytes = 0;
    std::uint64_t residentBytes = 0;
    float idleWakeupsPerSecond = 0;
    float interruptWakeupsPerSecond = 0;

    friend bool operator==(const SelfUsage&, const SelfUsage&) = default;
};

}  // namespace quillmere
