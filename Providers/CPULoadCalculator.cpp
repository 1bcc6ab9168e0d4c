/*
 * Computes busy shares from the growth of cumulative counters between two readings. One pass over
 * the cores fills perCore and adds up the sums from which the overall shares are then taken.
 */
#include "Providers/CPULoadCalculator.h"

#include <cstdint>

#include "Core/MetricError.h"

namespace quillmere {

CPULoad CPULoadCalculator::load(const CPUTicks& previous, const CPUTicks& current) {
    const std::size_t n = current.coreCount();
    // Both readings are indexed with the same base, so their core counts must match; the size test
    // also turns away an empty reading.
    if (current.values.size() < CPUTicks::statesPerCore || previous.coreCount() != n) {
        throw MetricError::notReady();
    }
    CPULoad load;
    load.perCore.assign(n, 0.0f);
    std::uint64_t userSum = 0, systemSum = 0, totalSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t base = i * CPUTicks::statesPerCore;
        // 32-bit differences wrap, so a counter that passed 2^32 still gives its true increase.
        const auto delta = [&](std::size_t state) -> std::uint64_t {
            return static_cast<std::uint32_t>(current.values[base + state] -
                                              previous.values[base + state]);
        };
        const std::uint64_t dUser = delta(0), dSystem = delta(1), dIdle = delta(2),
                            dNice = delta(3);
        const std::uint64_t busy = dUser + dNice + dSystem;
        const std::uint64_t coreTotal = busy + dIdle;
        // Increases of 30 user, 10 system, 50 idle and 10 nice give 50 / 100 = 0.5. A core without
        // ticks reads 0 instead of dividing by zero.
        load.perCore[i] =
            coreTotal == 0
                ? 0.0f
                : static_cast<float>(static_cast<double>(busy) / static_cast<double>(coreTotal));
        userSum += dUser + dNice;
        systemSum += dSystem;
        totalSum += coreTotal;
    }
    if (totalSum == 0) {
        throw MetricError::notReady();
    }
    // Dividing by the ticks of all cores weights each core by its ticks: 10 busy of 10 and 0 of 30
    // give 0.25, not the mean 0.5.
    load.user = static_cast<float>(static_cast<double>(userSum) / static_cast<double>(totalSum));
    load.system =
        static_cast<float>(static_cast<double>(systemSum) / static_cast<double>(totalSum));
    load.total = load.system + load.user;
    return load;
}

}  // namespace quillmere
