#pragma once

#include <optional>
#include <vector>

#include "Insights/ProcessObservation.h"

namespace quillmere {

// One reading of the process list.
struct ProcessesObservation {
    double time = 0;
    // The readable processes, in the list's order.
    std::vector<ProcessObservation> processes;
    // CPU of the processes that cannot be read, a fraction.
    double unreadableCPU = 0;
    double endedPerMinute = 0;
    // The whole machine's CPU according to the list, when it gives a finite one.
    std::optional<double> machineCPU;
    // Some processes are hidden from the reader (hidepid, a PID namespace of
    // its own), so part of unreadableCPU may be theirs.
    bool hidesProcesses = false;

    friend bool operator==(const ProcessesObservation&, const ProcessesObservation&) = default;
};

}  // namespace quillmere
