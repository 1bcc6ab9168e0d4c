/*
 * Lays per-core counters end to end in one flat array and sizes that array for a reader.
 */
#include "Providers/CPUTicks.h"

namespace quillmere {

CPUTicks CPUTicks::perCore(std::initializer_list<std::initializer_list<std::uint32_t>> cores) {
    CPUTicks ticks;
    for (const auto& core : cores) {
        ticks.values.insert(ticks.values.end(), core.begin(), core.end());
    }
    return ticks;
}

void CPUTicks::resize(std::size_t cores) {
    const std::size_t count = cores * statesPerCore;
    if (values.size() == count) {
        return;
    }
    // Overwrites the old elements too, so no counter moves to another core's place.
    values.assign(count, 0);
}

}  // namespace quillmere
