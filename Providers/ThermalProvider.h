#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/ThermalSource.h"
#include "Providers/ThermalStatus.h"
#include "Providers/ThrottleDetector.h"

namespace quillmere {

// The sampler of the metric "thermal": the source's level and pressure, and
// the throttle detector's verdict on how long the machine has been limited.
class ThermalProvider {
public:
    using Sample = ThermalStatus;
    using Clock = std::function<std::uint64_t()>;  // monotonic nanoseconds
    static constexpr MetricID id = MetricID::thermal;

    ThermalProvider(std::unique_ptr<ThermalSource> source, Clock clock);
    static ThermalProvider live();

    // Fails only when the source does (on Linux: nothing thermal to read).
    ThermalStatus sample();
    // No rebaseline of its own: the default takes a sample, which also
    // updates the detector.

    const ThrottleDetector& detector() const { return detector_; }

private:
    std::unique_ptr<ThermalSource> source_;
    ThrottleDetector detector_;
    Clock clock_;
    Signpost signpost_;
};

}  // namespace quillmere
