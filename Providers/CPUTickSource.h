#pragma once

#include "Providers/CPUTicks.h"

namespace quillmere {

// Fills a tick record in place; throws MetricError.
class CPUTickSource {
public:
    virtual ~CPUTickSource() = default;
    virtual void read(CPUTicks& ticks) = 0;
};

}  // namespace quillmere
