#pragma once

#include <optional>
#include <string>

#include "App/Models/CPUModel.h"
#include "Core/StatusLevel.h"
#include "Providers/CPULoad.h"

namespace quillmere {

// What the CPU page and tile draw, copied from the CPU model on a frame of
// the desktop window's clock.
struct CPUPageState {
    std::optional<CPULoad> load;
    StatusLevel status = StatusLevel::normal;
    std::optional<std::string> unavailableReason;

    CPUPageState() = default;
    explicit CPUPageState(const CPUModel& model)
        : load(model.load()), status(model.status()), unavailableReason(model.unavailableReason()) {}
};

}  // namespace quillmere
