#pragma once

#include <optional>
#include <string>

#include "Providers/CoreKind.h"

namespace quillmere {

// One CPU cluster in one sample: how busy it was since the previous sample
// and at what average frequency it ran.
struct CPUCluster {
    std::string name;  // the cluster's channel name, such as "ECPU" or "PCPU1"
    CoreKind kind = CoreKind::unknown;
    // Residency-weighted mean over the active states of known frequency;
    // none when no such state had residency.
    std::optional<double> frequencyMHz;
    // The largest entry of the cluster's table; none without a positive one.
    std::optional<double> maxFrequencyMHz;
    double activeResidency = 0;  // 0...1 of the interval; 0 when nothing was counted

    friend bool operator==(const CPUCluster&, const CPUCluster&) = default;
};

}  // namespace quillmere
