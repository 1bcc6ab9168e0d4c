/*
 * Supplies the functions that reduce each GPU, power and sensors sample to the floats kept as
 * history; a missing figure becomes 0, so the history alone cannot tell it from a true zero.
 */
#include "App/Models/SiliconModels.h"

#include "App/Models/SensorsModuleModel.h"

namespace quillmere {

std::vector<FeedModel<GPUProvider>::Extractor> SiliconModels::gpuExtractors() {
    return {
        [](const GPUSample& s) { return static_cast<float>(s.utilization().value_or(0)); },
        [](const GPUSample& s) { return static_cast<float>(s.neuralEngineActive.value_or(0)); },
    };
}

std::vector<FeedModel<PowerProvider>::Extractor> SiliconModels::powerExtractors() {
    return {
        [](const PowerSample& s) {
            // Tests presence, not size: a system reading of 0 watts is kept and does not fall back
            // to the chip.
            if (s.system) {
                return static_cast<float>(*s.system);
            }
            return static_cast<float>(s.chip().value_or(0));
        },
    };
}

std::vector<FeedModel<SensorsProvider>::Extractor> SiliconModels::sensorsExtractors() {
    return {
        [](const SensorsSample& s) {
            const auto hottest = s.hottest();
            return hottest ? static_cast<float>(hottest->maximum) : 0.0f;
        },
        [](const SensorsSample& s) {
            // The sample is copied into a temporary optional for this call.
            const auto headline = SensorsModuleModel::headline(s);
            return headline ? static_cast<float>(headline->maximum) : 0.0f;
        },
    };
}

}  // namespace quillmere
