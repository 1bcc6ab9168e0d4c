#pragma once

#include <string_view>
#include <vector>

#include "Providers/Volume.h"
#include "Providers/VolumeInfo.h"

namespace quillmere {

// Turns listed file systems into the sorted volumes the user sees: the
// startup volume first, then internal ones, then by name and mount point.
struct VolumeCalculator {
    // The volume mounted at "/" when its file system has no label: Linux
    // users know it as the root file system, by its mount point.
    static constexpr std::string_view systemVolumeName = "Root (/)";

    static std::vector<Volume> volumes(const std::vector<VolumeInfo>& infos);
};

}  // namespace quillmere
