#pragma once

#include "Providers/CPULoad.h"
#include "Providers/CPUTicks.h"

namespace quillmere {

// Turns two tick readings into a load. Throws MetricError::notReady when the
// readings cannot be compared or no time passed.
struct CPULoadCalculator {
    static CPULoad load(const CPUTicks& previous, const CPUTicks& current);
};

}  // namespace quillmere
