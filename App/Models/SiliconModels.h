#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "App/Models/FeedModel.h"
#include "Core/Scheduler.h"
#include "Platform/MainExecutor.h"
#include "Providers/CPUClusterProvider.h"
#include "Providers/CPUTopology.h"
#include "Providers/GPUProvider.h"
#include "Providers/PowerProvider.h"
#include "Providers/SensorsProvider.h"
#include "Providers/ThermalProvider.h"

namespace quillmere {

// The feed models of the chip: clusters, GPU, power, thermal state and
// temperatures, and the kind of each logical CPU. A value: copies share the
// same models. Each feed samples only while leased.
//
// Ring buffers, in extractor order:
//   gpu      0 busy fraction (residency, else the driver's figure, else 0)
//            1 Neural Engine active fraction (0 when unknown)
//   power    0 system watts, else the chip's watts, else 0
//   sensors  0 hottest maximum (0 when none)
//            1 headline maximum: the hottest of the CPU, GPU and SoC groups,
//              else the hottest of all, else 0
//   clusters, thermal: none
struct SiliconModels {
    std::shared_ptr<FeedModel<CPUClusterProvider>> clusters;
    std::shared_ptr<FeedModel<GPUProvider>> gpu;
    std::shared_ptr<FeedModel<PowerProvider>> power;
    std::shared_ptr<FeedModel<ThermalProvider>> thermal;
    std::shared_ptr<FeedModel<SensorsProvider>> sensors;
    // Read once when the registry is built; none when it cannot be read.
    std::optional<CPUTopology> topology;

    static std::vector<FeedModel<GPUProvider>::Extractor> gpuExtractors();
    static std::vector<FeedModel<PowerProvider>::Extractor> powerExtractors();
    static std::vector<FeedModel<SensorsProvider>::Extractor> sensorsExtractors();
};

}  // namespace quillmere
