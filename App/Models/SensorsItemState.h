#pragma once

#include <optional>
#include <string>

#include "Providers/SensorsSample.h"
#include "Providers/ThermalStatus.h"

namespace quillmere {

// The sensors item's view of its two feeds: temperatures and fans, the
// thermal state, and why the sensors are unavailable.
struct SensorsItemState {
    std::optional<SensorsSample> sample;
    std::optional<ThermalStatus> thermal;
    // The sensors feed's last unavailable sentence (the thermal feed's is not
    // shown: without a thermal state only the thermal figures go).
    std::optional<std::string> unavailableReason;

    friend bool operator==(const SensorsItemState&, const SensorsItemState&) = default;
};

}  // namespace quillmere
