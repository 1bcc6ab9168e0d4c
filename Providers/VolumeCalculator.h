#pragma once

#include <vector>

#include "Providers/Volume.h"
#include "Providers/VolumeInfo.h"

namespace quillmere {

// Turns listed file systems into the sorted volumes the user sees: the
// startup volume first, then internal ones, then by name and mount point.
struct VolumeCalculator {
    static std::vector<Volume> volumes(const std::vector<VolumeInfo>& infos);
};

}  // namespace quillmere
