/*
 * Turns two cumulative snapshots into rates per second, while the two memory sizes are copied from
 * the newer one.
 */
#include "Providers/SelfUsageCalculator.h"

#include "Core/MetricError.h"

namespace quillmere {

SelfUsage SelfUsageCalculator::usage(const SelfUsageSnapshot& p, const SelfUsageSnapshot& c) {
    // Keeps the divisor above zero and the unsigned subtraction below from wrapping.
    if (c.timestamp <= p.timestamp) {
        throw MetricError::notReady();
    }
    const double seconds = static_cast<double>(c.timestamp - p.timestamp) / 1e9;
    // A counter that went backwards counts as no change instead of wrapping to a huge number.
    const auto difference = [](std::uint64_t now, std::uint64_t before) {
        return static_cast<double>(now >= before ? now - before : 0);
    };
    SelfUsage usage;
    // 500,000,000 ns of CPU over 2 s give 250,000,000 per second, hence 0.25 of a core.
    usage.cpu = static_cast<float>(difference(c.cpuNanos, p.cpuNanos) / seconds) / 1e9f;
    usage.footprintBytes = c.footprintBytes;
    usage.residentBytes = c.residentBytes;
    usage.idleWakeupsPerSecond =
        static_cast<float>(difference(c.idleWakeups, p.idleWakeups) / seconds);
    if (c.interruptWakeups && p.interruptWakeups) {
        usage.interruptWakeupsPerSecond =
            static_cast<float>(difference(*c.interruptWakeups, *p.interruptWakeups) / seconds);
    }
    return usage;
}

}  // namespace quillmere
