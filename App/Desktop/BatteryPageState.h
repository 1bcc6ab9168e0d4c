#pragma once

#include <optional>
#include <string>

#include "App/Models/BatteryModel.h"
#include "Core/StatusLevel.h"

namespace quillmere {

// What the battery tile and the Battery & Power page draw, copied from the
// battery model on a frame of the desktop window's clock.
struct BatteryPageState {
    std::optional<BatteryStatus> battery;
    StatusLevel status = StatusLevel::normal;
    std::optional<std::string> unavailableReason;

    BatteryPageState() = default;
    explicit BatteryPageState(const BatteryModel& model)
        : battery(model.battery()),
          status(model.status()),
          unavailableReason(model.unavailableReason()) {}
};

}  // namespace quillmere
