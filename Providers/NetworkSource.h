#pragma once

#include "Providers/NetworkSnapshot.h"

namespace quillmere {

// Refills a network snapshot in place; throws MetricError.
class NetworkSource {
public:
    virtual ~NetworkSource() = default;
    virtual void read(NetworkSnapshot& snapshot) = 0;
};

}  // namespace quillmere
