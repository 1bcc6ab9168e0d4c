#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "Insights/ProcessesObservation.h"
#include "bench/Support/AllocationCounter.h"

namespace quillmere::bench {

// A reading of `count` processes named "process-<i>", pid 1000 + i with
// start 5000 + i; `figures(i, process)` sets each one's CPU, footprint and
// power. The machine-wide figures are left to the caller.
template <class Figures>
ProcessesObservation processList(int count, double time, Figures&& figures) {
    ProcessesObservation observation;
    observation.time = time;
    observation.processes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ProcessObservation process;
        process.key = {1000 + i, static_cast<std::uint64_t>(5000 + i)};
        process.name = "process-" + std::to_string(i);
        figures(i, process);
        observation.processes.push_back(std::move(process));
    }
    return observation;
}

}  // namespace quillmere::bench
