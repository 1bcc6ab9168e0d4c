#pragma once

#include <cstdint>

#include "Providers/TemperatureGroup.h"

namespace quillmere {

// The readings of one temperature group that were believed, in °C.
struct TemperatureSummary {
    TemperatureGroup group = TemperatureGroup::cpuSuper;
    double average = 0;
    double maximum = 0;
    std::int64_t sensorCount = 0;  // at least 1

    friend bool operator==(const TemperatureSummary&, const TemperatureSummary&) = default;
};

}  // namespace quillmere
