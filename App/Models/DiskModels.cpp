/*
 * Turns a disk sample into two plotted numbers; their order in the list fixes the ring buffer
 * index.
 */
#include "App/Models/DiskModels.h"

namespace quillmere {

std::vector<FeedModel<DiskProvider>::Extractor> DiskModels::diskExtractors() {
    return {
        [](const DiskSample& s) { return s.io ? static_cast<float>(s.io->readPerSecond) : 0.0f; },
        [](const DiskSample& s) { return s.io ? static_cast<float>(s.io->writePerSecond) : 0.0f; },
    };
}

}  // namespace quillmere
