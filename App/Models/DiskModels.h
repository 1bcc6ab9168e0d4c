#pragma once

#include <memory>
#include <vector>

#include "App/Models/FeedModel.h"
#include "Providers/DiskProvider.h"
#include "Providers/ImportantCapacityProvider.h"

namespace quillmere {

// The feed models of the disks: I/O rates with the mounted volumes, and the
// capacity available for important use. A value: copies share the same
// models. Each feed samples only while leased.
//
// Ring buffers of `disk`: 0 read and 1 write bytes per second, both 0 when
// the sample has no rates. `available` keeps none.
struct DiskModels {
    std::shared_ptr<FeedModel<DiskProvider>> disk;
    std::shared_ptr<FeedModel<ImportantCapacityProvider>> available;

    static std::vector<FeedModel<DiskProvider>::Extractor> diskExtractors();
};

}  // namespace quillmere
