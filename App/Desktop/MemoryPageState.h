#pragma once

#include <optional>
#include <string>

#include "App/Models/MemoryModel.h"
#include "Core/StatusLevel.h"
#include "Providers/MemoryUsage.h"

namespace quillmere {

// What the Memory page and tile draw, copied from the memory model on a
// frame of the desktop window's clock.
struct MemoryPageState {
    std::optional<MemoryUsage> usage;
    StatusLevel status = StatusLevel::normal;
    std::optional<std::string> unavailableReason;

    MemoryPageState() = default;
    explicit MemoryPageState(const MemoryModel& model)
        : usage(model.usage()), status(model.status()), unavailableReason(model.unavailableReason()) {}
};

}  // namespace quillmere
