#pragma once

#include <memory>
#include <optional>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/SelfUsage.h"
#include "Providers/SelfUsageSource.h"

namespace quillmere {

// The sampler of the metric "self-usage": what the monitor itself costs.
class SelfUsageProvider {
public:
    using Sample = SelfUsage;
    static constexpr MetricID id = MetricID::selfUsage;

    explicit SelfUsageProvider(std::unique_ptr<SelfUsageSource> source);
    static SelfUsageProvider live();

    SelfUsage sample();

private:
    std::unique_ptr<SelfUsageSource> source_;
    std::optional<SelfUsageSnapshot> previous_;
    Signpost signpost_;
};

}  // namespace quillmere
