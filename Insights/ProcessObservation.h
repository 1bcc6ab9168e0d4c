#pragma once

#include <optional>
#include <string>

#include "Insights/ProcessKey.h"

namespace quillmere {

// One process in one reading of the process list. The name is untrusted
// text from the process itself.
struct ProcessObservation {
    ProcessKey key;
    std::string name;
    double cpu = 0;        // fraction of one core
    double footprint = 0;  // bytes
    std::optional<double> watts;

    friend bool operator==(const ProcessObservation&, const ProcessObservation&) = default;
};

}  // namespace quillmere
