#pragma once

#include "Insights/MemoryPressureLevel.h"

namespace quillmere {

// The machine's memory at one moment, in bytes.
struct MemoryObservation {
    double used = 0;
    double total = 0;
    double compressed = 0;
    double swapUsed = 0;
    MemoryPressureLevel pressure = MemoryPressureLevel::normal;

    friend bool operator==(const MemoryObservation&, const MemoryObservation&) = default;
};

}  // namespace quillmere
