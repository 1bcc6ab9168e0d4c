#pragma once

#include <memory>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/BatterySource.h"
#include "Providers/BatteryStatus.h"

namespace quillmere {

// The sampler of the metric "battery". Nothing depends on an earlier
// sample; the source keeps its own schedules for slow details.
class BatteryProvider {
public:
    using Sample = BatteryStatus;
    static constexpr MetricID id = MetricID::battery;

    explicit BatteryProvider(std::unique_ptr<BatterySource> source);
    // The machine's own power supplies on the monotonic clock.
    static BatteryProvider live();

    BatteryStatus sample();
    void rebaseline() {}

private:
    std::unique_ptr<BatterySource> source_;
    Signpost signpost_;
};

}  // namespace quillmere
