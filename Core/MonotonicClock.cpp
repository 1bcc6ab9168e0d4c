/*
 * Reads the boot-time clock and joins its seconds and nanoseconds into one 64-bit nanosecond
 * count.
 */
#include "Core/MonotonicClock.h"

#include <time.h>

namespace quillmere {

std::uint64_t MonotonicClock::now() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ull +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace quillmere
