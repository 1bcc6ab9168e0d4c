#pragma once

#include <cstdint>
#include <optional>

#include "Providers/ThermalLevel.h"
#include "Providers/ThermalPressure.h"

namespace quillmere {

// Decides from successive limited/clear observations whether the machine is
// throttling: 30 s limited without a break turns it on, 10 s clear turns it
// off, and a gap of more than 180 s between observations starts afresh.
// Times are monotonic nanoseconds.
struct ThrottleDetector {
    static constexpr double sustain = 30;      // seconds
    static constexpr double clear = 10;        // seconds
    static constexpr double maximumGap = 180;  // seconds

    std::optional<std::uint64_t> limitedSince;
    std::optional<std::uint64_t> clearSince;
    std::optional<std::uint64_t> lastObserved;
    bool isThrottling = false;

    static bool isLimited(ThermalLevel level, std::optional<ThermalPressure> pressure);

    // Applies one observation; gives the seconds limited so far while
    // limited, else nothing.
    std::optional<double> update(bool limited, std::uint64_t now);

    // Seconds from `from` to `to`; 0 when `to` is earlier. The clock never
    // goes back, but a time before a stretch's start must not read as the
    // ~584 years an unsigned difference would wrap to.
    static double elapsedSeconds(std::uint64_t from, std::uint64_t to) {
        return to > from ? static_cast<double>(to - from) / 1e9 : 0.0;
    }

    friend bool operator==(const ThrottleDetector&, const ThrottleDetector&) = default;
};

}  // namespace quillmere
