#pragma once

#include <optional>
#include <string>

#include "Insights/ProcessKey.h"

namespace quillmere {

// A process to blame for a finding.
struct Culprit {
    ProcessKey key;
    std::string name;  // untrusted text from the process
    double cpu = 0;    // share of one core (1.0 is 100 %), smoothed when tracked
    std::optional<double> watts;
    double footprint = 0;  // bytes
    // Since when the process has been busy; absent when not busy or not tracked.
    std::optional<double> busySince;

    friend bool operator==(const Culprit&, const Culprit&) = default;
};

}  // namespace quillmere
