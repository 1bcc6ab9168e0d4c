/*
 * Declares the stateless conversion from raw memory counters to byte figures.
 */
#pragma once

#include "Providers/MemorySnapshot.h"
#include "Providers/MemoryUsage.h"

namespace quillmere {

struct MemoryCalculator {
    static MemoryUsage usage(const MemorySnapshot& snapshot);
};

}  // namespace quillmere
