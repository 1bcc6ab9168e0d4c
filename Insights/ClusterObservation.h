#pragma once

#include <algorithm>
#include <optional>

namespace quillmere {

// The performance CPU cluster at one moment.
struct ClusterObservation {
    std::optional<double> performanceMHz;
    std::optional<double> performanceMaxMHz;
    std::optional<double> performanceActive;  // active fraction

    // Current over highest frequency, capped at 1 from above only; absent
    // unless both are known and the highest is above 0.
    std::optional<double> performanceFrequencyRatio() const {
        if (!performanceMHz || !performanceMaxMHz || !(*performanceMaxMHz > 0)) {
            return std::nullopt;
        }
        return std::min(*performanceMHz / *performanceMaxMHz, 1.0);
    }

    friend bool operator==(const ClusterObservation&, const ClusterObservation&) = default;
};

}  // namespace quillmere
