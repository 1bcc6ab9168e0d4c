#pragma once

#include <string_view>

namespace quillmere {

// What the battery is doing: running the machine, being charged, full on
// external power, or on external power without charging (held below full).
enum class BatteryState { discharging, charging, charged, acNotCharging };

// The state as the user reads it: "On Battery", "Charging", "Charged",
// "Not Charging".
constexpr std::string_view batteryStateName(BatteryState state) {
    switch (state) {
        case BatteryState::discharging:
            return "On Battery";
        case BatteryState::charging:
            return "Charging";
        case BatteryState::charged:
            return "Charged";
        case BatteryState::acNotCharging:
            break;
    }
    return "Not Charging";
}

}  // namespace quillmere
