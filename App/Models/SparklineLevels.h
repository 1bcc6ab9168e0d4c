#pragma once

#include <cstdint>
#include <vector>

#include "Core/MetricRingBuffer.h"

namespace quillmere {

// The thickness of the bar that status items sit in, in points: the panels'
// standard 22, read once for the whole process.
inline constexpr double statusBarThickness = 22;

// How many of the newest readings a sparkline item shows.
inline constexpr int sparklineSampleCount = 14;

// The bar heights of a sparkline item: the newest readings of `history` (at
// most sparklineSampleCount, oldest first), each as v / scale clamped to 0...1
// of the top level (thickness - 8) x 2, rounded. Fewer than two readings, or a
// scale that is not above 0, give none. A reading that is not a finite number
// draws level 0.
std::vector<std::uint8_t> sparklineLevels(const MetricRingBuffer& history, float scale,
                                          double thickness = statusBarThickness);

}  // namespace quillmere
