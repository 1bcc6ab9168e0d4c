#pragma once

#include <cstdint>

namespace quillmere {

// The time base of every reading: nanoseconds of a clock that never goes
// back and keeps counting while the machine sleeps (CLOCK_BOOTTIME; Linux's
// CLOCK_MONOTONIC stops during suspend). Wall-clock time is never used for
// readings.
struct MonotonicClock {
    static std::uint64_t now() noexcept;
};

}  // namespace quillmere
