#pragma once

#include <vector>

#include "Providers/VolumeInfo.h"

namespace quillmere {

// Lists the volumes to show, in the system's listing order, with names and
// internal flags filled in. Throws MetricError.
class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    virtual std::vector<VolumeInfo> read() = 0;
};

}  // namespace quillmere
