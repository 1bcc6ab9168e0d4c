/*
 * Passes each source reading through the calculator and decides when to leave the driver's
 * counters or report power as unavailable.
 */
#include "Providers/PowerProvider.h"

#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Providers/LinuxPowerSource.h"

namespace quillmere {

PowerProvider::PowerProvider(std::unique_ptr<PowerSource> source)
    : source_(std::move(source)), signpost_(LogSubsystem::providers, "power") {}

PowerProvider PowerProvider::live() {
    PowerProvider provider(std::make_unique<LinuxPowerSource>());
    // Reads the source directly, so this baseline does not touch the calculator's zero streak.
    try {
        (void)provider.source_->read();
    } catch (const MetricError&) {
        // Only the baseline matters here; the first tick reports the failure.
    }
    return provider;
}

PowerSample PowerProvider::sample() {
    return signpost_.interval("power.sample", [&] {
        auto raw = source_->read();
        if (!raw) {
            throw MetricError::notReady();
        }
        PowerSample sample = calculator_.calculate(*raw);
        // Must follow calculate, which updates the streak. A driver counter that has ever moved
        // keeps its role even if it stalls later.
        if (sample.source == PowerSample::Source::clpc &&
            calculator_.cpuZeroStreak() >= PowerCalculator::stuckStreak &&
            !calculator_.clpcCPUMoved()) {
            source_->fallBackToEnergyModel();
        }
        // Checked after the fallback request, so throwing here cannot skip the switch.
        if (sample.isEmpty()) {
            throw MetricError::unavailable(sample.note ? *sample.note
                                                       : std::string(unavailableReason));
        }
        return sample;
    });
}

// Only the source starts afresh; the calculator keeps its streak and moved flag.
void PowerProvider::rebaseline() {
    source_->rebaseline();
}

}  // namespace quillmere
