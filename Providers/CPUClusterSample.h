#pragma once

#include <vector>

#include "Providers/CPUCluster.h"

namespace quillmere {

// The sample of the metric "cpu-clusters": super, performance, efficiency
// and other clusters, in that order, by name within a kind.
struct CPUClusterSample {
    std::vector<CPUCluster> clusters;

    friend bool operator==(const CPUClusterSample&, const CPUClusterSample&) = default;
};

}  // namespace quillmere
