/*
 * Works out the memory-pressure indicator: segments walks the fixed levels and fills the one equal
 * to the current pressure, with activeFill choosing its colour.
 */
#include "App/Desktop/PressureIndicatorModel.h"

namespace quillmere::PressureIndicatorModel {

namespace {

Fill activeFill(MemoryPressure level) {
    switch (level) {
    case MemoryPressure::normal:
        return Fill::secondary;
    case MemoryPressure::warning:
        return Fill::elevated;
    case MemoryPressure::critical:
        return Fill::critical;
    case MemoryPressure::unknown:
        break;
    }
    return Fill::track;
}

}  // namespace

std::array<Segment, 3> segments(std::optional<MemoryPressure> pressure) {
    std::array<Segment, 3> result;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // An empty optional equals no level, and unknown is not among the levels, so in both cases
        // all three segments stay idle.
        const bool current = pressure == levels[i];
        result[i] = {name(levels[i]), current ? activeFill(levels[i]) : Fill::track, current};
    }
    return result;
}

std::string name(std::optional<MemoryPressure> pressure) {
    return std::string(memoryPressureName(pressure.value_or(MemoryPressure::unknown)));
}

std::string spokenLabel() {
    return "Memory pressure";
}

}  // namespace quillmere::PressureIndicatorModel
