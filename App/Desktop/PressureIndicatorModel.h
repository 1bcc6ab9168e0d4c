#pragma once

#include <array>
#include <optional>
#include <string>

#include "Providers/MemoryUsage.h"

namespace quillmere {

// What the memory-pressure indicator shows: three segments, Normal, Warning
// and Critical, the one of the current level filled and its name emphasised.
namespace PressureIndicatorModel {

inline constexpr std::array<MemoryPressure, 3> levels{
    MemoryPressure::normal, MemoryPressure::warning, MemoryPressure::critical};

inline constexpr double segmentHeight = 8;
inline constexpr double segmentRadius = 2;
inline constexpr double segmentSpacing = 2;
inline constexpr double rowSpacing = 8;  // between the segments and the names

// The colour a segment is filled with.
enum class Fill {
    track,      // idle
    secondary,  // normal pressure: the secondary text colour, not a warning colour
    elevated,   // the elevated status colour
    critical,   // the critical status colour
};

struct Segment {
    std::string name;  // "Normal", "Warning", "Critical"
    Fill fill = Fill::track;
    bool emphasised = false;  // the name in the primary text colour
};

// The three segments for a pressure; with no reading, or an unknown one, all
// are idle and none is emphasised.
std::array<Segment, 3> segments(std::optional<MemoryPressure> pressure);

// "Normal", "Warning", "Critical"; "Unknown" for unknown and for no reading.
std::string name(std::optional<MemoryPressure> pressure);

// "Memory pressure", the accessible name; the value is name(pressure).
std::string spokenLabel();

}  // namespace PressureIndicatorModel

}  // namespace quillmere
