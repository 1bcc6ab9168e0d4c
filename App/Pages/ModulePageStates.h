#pragma once

#include <optional>
#include <string>

#include "App/MenuBar/BatteryModel.h"
#include "App/MenuBar/CPUModel.h"
#include "App/MenuBar/DiskModels.h"
#include "App/MenuBar/FeedModel.h"
#include "App/MenuBar/MemoryModel.h"
#include "App/MenuBar/NetworkModel.h"
#include "App/Pages/DiskPageState.h"
#include "App/Pages/FeedState.h"
#include "Core/StatusLevel.h"
#include "Providers/CPUClusterProvider.h"
#include "Providers/GPUProvider.h"
#include "Providers/PowerProvider.h"
#include "Providers/SensorsProvider.h"
#include "Providers/ThermalProvider.h"

namespace quillmere {

// The plain values the module pages draw, copied from the models on a frame
// of the desktop window's clock (the pages never read a model directly, so a
// reading between two frames costs nothing).

struct CPUPageState {
    std::optional<CPULoad> load;
    StatusLevel status = StatusLevel::normal;
    std::optional<std::string> unavailableReason;

    CPUPageState() = default;
    explicit CPUPageState(const CPUModel& model)
        : load(model.load()), status(model.status()), unavailableReason(model.unavailableReason()) {}
};

struct MemoryPageState {
    std::optional<MemoryUsage> usage;
    StatusLevel status = StatusLevel::normal;
    std::optional<std::string> unavailableReason;

    MemoryPageState() = default;
    explicit MemoryPageState(const MemoryModel& model)
        : usage(model.usage()), status(model.status()), unavailableReason(model.unavailableReason()) {}
};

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

struct NetworkPageState {
    std::optional<NetworkRates> rates;
    std::optional<std::string> unavailableReason;
};

}  // namespace quillmere
