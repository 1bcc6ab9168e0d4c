#pragma once

#include <string>
#include <vector>

#include "App/Models/PopoverSpec.h"
#include "DesignSystem/ChartPalette.h"
#include "Providers/MemoryUsage.h"

namespace quillmere {

// The memory breakdown bar: App, Wired, Compressed and Cached in the memory
// hue at falling opacities, then Free in the track colour.
namespace MemoryBar {

inline constexpr const char* accessibilityLabel = "Memory breakdown";

std::vector<PopoverSpec::Segment> segments(const MemoryUsage& usage, Theme::ChartPalette palette);
std::vector<PopoverSpec::StatItem> legendItems(const MemoryUsage& usage,
                                               Theme::ChartPalette palette);

// "App 4.2 GB, Wired 1.1 GB, ..."
std::string accessibilityValue(const std::vector<PopoverSpec::Segment>& segments);

// Each segment's width in a bar `width` wide: its share of `total` (at least
// 1), less the 1-point gap, never negative.
std::vector<double> segmentWidths(const std::vector<PopoverSpec::Segment>& segments,
                                  std::uint64_t total, double width);

}  // namespace MemoryBar

}  // namespace quillmere
