#pragma once

#include <optional>
#include <string>

#include "App/MenuBar/BatteryModel.h"
#include "App/MenuBar/CPUModel.h"
#include "App/MenuBar/DiskModels.h"
#include "App/MenuBar/FeedModel.h"
#include "App/MenuBar/MemoryModel.h"
#include "App/MenuBar/NetworkModel.h"
#include "App/Pages/BatteryPageState.h"
#include "App/Pages/CPUPageState.h"
#include "App/Pages/DiskPageState.h"
#include "App/Pages/FeedState.h"
#include "App/Pages/MemoryPageState.h"
#include "App/Pages/NetworkPageState.h"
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

struct GPUPageState {
    FeedState<GPUSample> gpu;
    FeedState<PowerSample> power;
};

struct SensorsPageState {
    FeedState<SensorsSample> sensors;
    FeedState<ThermalStatus> thermal;
};

struct PowerPageState {
    FeedState<PowerSample> power;
    BatteryPageState battery;
};

}  // namespace quillmere
