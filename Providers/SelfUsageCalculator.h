#pragma once

#include "Providers/SelfUsage.h"

namespace quillmere {

struct SelfUsageCalculator {
    // Throws MetricError::notReady when `current` is not newer.
    static SelfUsage usage(const SelfUsageSnapshot& previous, const SelfUsageSnapshot& current);
};

}  // namespace quillmere
