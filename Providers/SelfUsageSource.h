#pragma once

#include "Providers/SelfUsage.h"

namespace quillmere {

// Reads this process's counters; throws MetricError.
class SelfUsageSource {
public:
    virtual ~SelfUsageSource() = default;
    virtual SelfUsageSnapshot read() = 0;
};

}  // namespace quillmere
