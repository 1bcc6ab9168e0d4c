#pragma once

#include "Providers/NetworkRates.h"
#include "Providers/NetworkSnapshot.h"

namespace quillmere {

struct NetworkCalculator {
    // Throws MetricError::notReady when `current` is not newer.
    static NetworkRates rates(const NetworkSnapshot& previous, const NetworkSnapshot& current);
};

}  // namespace quillmere
