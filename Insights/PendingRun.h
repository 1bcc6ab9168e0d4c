#pragma once

#include <optional>

namespace quillmere {

// A run of qualifying samples that is still building towards a finding.
struct PendingRun {
    // The first qualifying sample of the run; absent when nothing builds.
    std::optional<double> since;
    // The first non-qualifying sample after the run's last qualifying one;
    // absent while the run is unbroken.
    std::optional<double> breakSince;

    friend bool operator==(const PendingRun&, const PendingRun&) = default;
};

}  // namespace quillmere
