#pragma once

#include "Providers/MemorySnapshot.h"

namespace quillmere {

// Reads the memory counters; throws MetricError.
class MemorySource {
public:
    virtual ~MemorySource() = default;
    virtual MemorySnapshot read() = 0;
};

}  // namespace quillmere
