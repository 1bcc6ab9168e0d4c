#pragma once

#include <memory>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/PowerCalculator.h"
#include "Providers/PowerSample.h"
#include "Providers/PowerSource.h"

namespace quillmere {

// The sampler of the metric "power": energy deltas and the system power,
// turned into watts by the calculator, which keeps its state between ticks.
class PowerProvider {
public:
    using Sample = PowerSample;
    static constexpr MetricID id = MetricID::power;

    static constexpr const char* unavailableReason =
        "Power readings are not available on this computer";

    explicit PowerProvider(std::unique_ptr<PowerSource> source);
    // The Linux source on this machine, primed so that the first tick can
    // already report.
    static PowerProvider live();

    PowerSample sample();
    void rebaseline();

    const PowerCalculator& calculator() const { return calculator_; }

private:
    std::unique_ptr<PowerSource> source_;
    PowerCalculator calculator_;
    Signpost signpost_;
};

}  // namespace quillmere
