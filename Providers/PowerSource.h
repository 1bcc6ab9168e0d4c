#pragma once

#include <optional>

#include "Providers/PowerRaw.h"

namespace quillmere {

// The raw power readings of one tick. `read` returns nothing while there is
// nothing to report yet (a first sample) and throws only MetricError.
class PowerSource {
public:
    virtual ~PowerSource() = default;
    virtual std::optional<PowerRaw> read() = 0;
    // Stop using the power-management driver's counters and take the GPU's
    // energy from the Energy Model from now on (a source without such
    // counters does nothing).
    virtual void fallBackToEnergyModel() = 0;
    // Restart the energy deltas.
    virtual void rebaseline() = 0;
};

}  // namespace quillmere
