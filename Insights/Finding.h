#pragma once

#include <optional>

#include "Core/StatusLevel.h"
#include "Insights/FindingEvidence.h"
#include "Insights/FindingID.h"

namespace quillmere {

// One unusual condition with its identity, severity, span and evidence.
struct Finding {
    FindingID id;
    StatusLevel severity = StatusLevel::elevated;
    // When the condition began as its detector dates it (before the moment
    // the finding was raised when the detector has a sustain time).
    double start = 0;
    // Absent while the finding is active; set once when it ends.
    std::optional<double> end;
    FindingEvidence evidence;

    friend bool operator==(const Finding&, const Finding&) = default;
};

}  // namespace quillmere
