/*
 * Produces the thermal sample by reading the source, stamping the reading with the clock and
 * feeding it to the throttle detector, whose state carries over between samples.
 */
#include "Providers/ThermalProvider.h"

#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MonotonicClock.h"
#include "Providers/LinuxThermalSource.h"

namespace quillmere {

ThermalProvider::ThermalProvider(std::unique_ptr<ThermalSource> source, Clock clock)
    : source_(std::move(source)),
      clock_(std::move(clock)),
      signpost_(LogSubsystem::providers, "thermal") {}

ThermalProvider ThermalProvider::live() {
    return ThermalProvider(std::make_unique<LinuxThermalSource>(), &MonotonicClock::now);
}

ThermalStatus ThermalProvider::sample() {
    return signpost_.interval("thermal.sample", [&] {
        const ThermalSource::Reading reading = source_->read();
        // Taken after the read, so a source that throws leaves the detector untouched.
        const std::uint64_t now = clock_();
        const bool limited = ThrottleDetector::isLimited(reading.level, reading.pressure);
        // Must run before the return reads isThrottling, which this call may change.
        const auto seconds = detector_.update(limited, now);
        return ThermalStatus{reading.level, reading.pressure, detector_.isThrottling, seconds};
    });
}

}  // namespace quillmere
