#pragma once

namespace quillmere {

// What the battery is doing: running the machine, being charged, full on
// external power, or on external power without charging (held below full).
enum class BatteryState { discharging, charging, charged, acNotCharging };

}  // namespace quillmere
