#pragma once

#include "Core/MetricFeed.h"
#include "Providers/BatteryProvider.h"
#include "Providers/CPUClusterProvider.h"
#include "Providers/CPUProvider.h"
#include "Providers/GPUProvider.h"
#include "Providers/MemoryProvider.h"
#include "Providers/PowerProvider.h"
#include "Providers/ProcessProvider.h"
#include "Providers/SensorsProvider.h"
#include "Providers/ThermalProvider.h"

namespace quillmere {

struct ModuleModels;

// The feeds the insights controller listens to and leases: those of the
// app's module models (cpu, memory, battery, the process list, and the
// silicon models' thermal, clusters, GPU, power and sensors). The feeds are
// owned by the models, which outlive the controller. `battery` may be null
// on a machine without one.
struct InsightsFeeds {
    MetricFeed<CPUProvider>* cpu = nullptr;
    MetricFeed<MemoryProvider>* memory = nullptr;
    MetricFeed<ThermalProvider>* thermal = nullptr;
    MetricFeed<CPUClusterProvider>* clusters = nullptr;
    MetricFeed<GPUProvider>* gpu = nullptr;
    MetricFeed<PowerProvider>* power = nullptr;
    MetricFeed<SensorsProvider>* sensors = nullptr;
    MetricFeed<ProcessProvider>* processList = nullptr;
    MetricFeed<BatteryProvider>* battery = nullptr;

    // The feeds of the app's module models; the battery's only when the
    // machine has one.
    static InsightsFeeds from(const ModuleModels& models, bool hasBattery);
};

}  // namespace quillmere
