#pragma once

#include "Providers/DiskIOSnapshot.h"

namespace quillmere {

// Fills a disk snapshot in place; throws MetricError.
class DiskIOSource {
public:
    virtual ~DiskIOSource() = default;
    virtual void read(DiskIOSnapshot& snapshot) = 0;
};

}  // namespace quillmere
