#pragma once

#include <cstdint>
#include <optional>

namespace quillmere {

// Cumulative counters of this process.
struct SelfUsageSnapshot {
    std::uint64_t timestamp = 0;  // MonotonicClock nanoseconds
    std::uint64_t cpuNanos = 0;   // user plus system
    std::uint64_t idleWakeups = 0;
    // Absent where the platform keeps no such counter for a process.
    std::optional<std::uint64_t> interruptWakeups;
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
    // Absent unless both reads had the counter.
    std::optional<float> interruptWakeupsPerSecond;

    friend bool operator==(const SelfUsage&, const SelfUsage&) = default;
};

}  // namespace quillmere
