#pragma once

#include <cstdint>
#include <optional>

#include "Providers/BatteryState.h"

namespace quillmere {

// The sample of the metric "battery".
struct BatteryStatus {
    float charge = 0;  // 0 to 1
    BatteryState state = BatteryState::discharging;
    // To empty while discharging, to full while charging.
    std::optional<std::int64_t> minutesRemaining;
    bool isEstimating = false;          // the system is still estimating the time
    std::optional<float> batteryWatts;  // voltage × current; negative while discharging
    std::optional<std::int64_t> cycleCount;
    std::optional<float> health;  // full-charge over design capacity, not clamped
    std::optional<std::int64_t> adapterWatts;
    std::optional<double> temperatureCelsius;

    friend bool operator==(const BatteryStatus&, const BatteryStatus&) = default;
};

}  // namespace quillmere
