#pragma once

#include "Providers/BatteryRaw.h"
#include "Providers/BatteryStatus.h"

namespace quillmere {

// The battery's arithmetic: charge, state, time remaining, power, health and
// the shown adapter rating from one raw read.
struct BatteryCalculator {
    // Charge at or above this on external power counts as charged, even while
    // the power source does not say so (it stops charging just short of full).
    static constexpr float chargedThreshold = 0.995f;
    // Gas-gauge temperatures outside this range are not believed.
    static constexpr double minimumCelsius = 5;
    static constexpr double maximumCelsius = 130;

    // Throws MetricError: "No battery" when none is present, "Battery charge
    // unavailable" without usable capacities.
    static BatteryStatus status(const BatteryRaw& raw);
};

}  // namespace quillmere
