#pragma once

#include "Providers/GPUAcceleratorStatistics.h"

namespace quillmere {

// The accelerator driver's statistics; throws MetricError when there are none.
class GPUAcceleratorSource {
public:
    virtual ~GPUAcceleratorSource() = default;
    virtual GPUAcceleratorStatistics statistics() = 0;
};

}  // namespace quillmere
