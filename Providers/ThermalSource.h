#pragma once

#include <optional>

#include "Providers/ThermalLevel.h"
#include "Providers/ThermalPressure.h"

namespace quillmere {

// Reads the thermal level and, where the system has one, the thermal pressure.
// A source that has nothing to read from fails with MetricError::unavailable
// rather than invent a nominal level.
class ThermalSource {
public:
    struct Reading {
        ThermalLevel level = ThermalLevel::nominal;
        std::optional<ThermalPressure> pressure;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    virtual ~ThermalSource() = default;
    virtual Reading read() = 0;
};

}  // namespace quillmere
