#pragma once

#include <memory>

#include "App/Models/BatteryModel.h"
#include "App/Models/CPUModel.h"
#include "App/Models/DiskModels.h"
#include "App/Models/MemoryModel.h"
#include "App/Models/NetworkModel.h"
#include "App/Models/ProcessListModel.h"
#include "App/Models/ProcessesModel.h"
#include "App/Models/RunningApplications.h"
#include "App/Models/SensorsModuleModel.h"
#include "App/Models/SiliconModels.h"
#include "Core/Scheduler.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

// Every live model of the app, built once at launch over the one scheduler
// and shared by the status bar, the desktop window, the insights controller
// and the snapshot service. A value: copies share the same models.
//
// Building it samples nothing: each of its thirteen feeds (CPU, memory,
// network, battery, the two process feeds, the five silicon and two disk feed
// models) makes its provider and starts sampling only at its first lease. The
// sensors module model observes silicon.sensors and silicon.thermal and has no
// feed of its own. The two process models feed from the same metric, so the
// scheduler samples them in one job at the shorter of their intervals.
//
//   ModuleModels models(scheduler, mainExecutor);
//   auto lease = models.cpu->lease(std::chrono::seconds(2));
//
// Main thread only.
struct ModuleModels {
    std::shared_ptr<CPUModel> cpu;
    std::shared_ptr<MemoryModel> memory;
    std::shared_ptr<NetworkModel> network;
    std::shared_ptr<BatteryModel> battery;
    std::shared_ptr<SensorsModuleModel> sensors;
    std::shared_ptr<ProcessesModel> processes;
    std::shared_ptr<ProcessListModel> processList;
    SiliconModels silicon;
    DiskModels disk;

    // The live machine: one desktop-entry table shared by both process models,
    // so the entries are read once.
    ModuleModels(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main);

    // The same over a given table of running applications.
    ModuleModels(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
                 std::shared_ptr<RunningApplications> applications);
};

}  // namespace quillmere
