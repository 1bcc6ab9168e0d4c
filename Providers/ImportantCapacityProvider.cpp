/*
 * Limits how often volume capacities are measured by comparing the clock with the time of the last
 * attempt, and throws notReady for calls that come too early.
 */
#include "Providers/ImportantCapacityProvider.h"

#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Providers/LinuxImportantCapacitySource.h"
#include "Providers/LinuxMountedVolumeSource.h"

namespace quillmere {

ImportantCapacityProvider::ImportantCapacityProvider(
    std::unique_ptr<ImportantCapacitySource> source, Clock clock)
    : source_(std::move(source)),
      clock_(std::move(clock)),
      signpost_(LogSubsystem::providers, "disk") {}

ImportantCapacityProvider ImportantCapacityProvider::live() {
    return ImportantCapacityProvider(std::make_unique<LinuxImportantCapacitySource>(
                                         std::make_unique<LinuxMountedVolumeSource>()),
                                     [] { return MonotonicClock::now(); });
}

ImportantCapacitySample ImportantCapacityProvider::sample() {
    return signpost_.interval("disk-available.sample", [&] {
        const std::uint64_t now = clock_();
        // The first call has no earlier time and measures at once. After that, a call at 59 s is
        // refused and one at exactly 60 s measures.
        if (measuredAt_ && now - *measuredAt_ < measurementInterval) {
            throw MetricError::notReady();
        }
        // Set before the read, so an attempt that throws also starts a new interval.
        measuredAt_ = now;
        return ImportantCapacitySample{source_->read()};
    });
}

}  // namespace quillmere
