#pragma once

#include "Providers/BatteryRaw.h"

namespace quillmere {

// Reads the battery; may throw MetricError. Each read may refresh details it
// caches between reads.
class BatterySource {
public:
    virtual ~BatterySource() = default;
    virtual BatteryRaw read() = 0;
};

}  // namespace quillmere
