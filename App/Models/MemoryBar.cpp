/*
 * Turns one memory reading into the data of a stacked breakdown bar: coloured segments, a text
 * legend, a spoken sentence and widths. The legend is derived from the same segment list as the
 * bar, so order, labels and colours agree. The spoken text and the widths work on a list passed in
 * and keep its order.
 */
#include "App/Models/MemoryBar.h"

#include <algorithm>

#include "Core/ValueTexts.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Theme.h"

namespace quillmere::MemoryBar {

std::vector<PopoverSpec::Segment> segments(const MemoryUsage& usage, Theme::ChartPalette palette) {
    const DynamicColor hue = Theme::hue(palette, Theme::Metric::memory);
    const auto& opacities = Theme::Chart::segmentOpacities;
    return {
        {"App", usage.app, withOpacity(hue, opacities[0])},
        {"Wired", usage.wired, withOpacity(hue, opacities[1])},
        {"Compressed", usage.compressed, withOpacity(hue, opacities[2])},
        {"Cached", usage.cached, withOpacity(hue, opacities[3])},
        {"Free", usage.free, Theme::Chart::freeSegmentColor()},
    };
}

std::vector<PopoverSpec::StatItem> legendItems(const MemoryUsage& usage,
                                               Theme::ChartPalette palette) {
    std::vector<PopoverSpec::StatItem> items;
    for (auto& segment : segments(usage, palette)) {
        // The colour can be moved out because the segment belongs to the temporary list this loop
        // walks.
        items.push_back({segment.label,
                         ValueTexts::bytes(static_cast<double>(segment.bytes), ByteScale::binary),
                         std::move(segment.color)});
    }
    return items;
}

std::string accessibilityValue(const std::vector<PopoverSpec::Segment>& segments) {
    std::string text;
    for (const auto& segment : segments) {
        if (!text.empty()) {
            text += ", ";
        }
        text += segment.label + " " +
                ValueTexts::bytes(static_cast<double>(segment.bytes), ByteScale::binary);
    }
    return text;
}

std::vector<double> segmentWidths(const std::vector<PopoverSpec::Segment>& segments,
                                  std::uint64_t total, double width) {
    // Raising a zero total to 1 keeps the division below defined.
    const double whole = static_cast<double>(std::max<std::uint64_t>(total, 1));
    std::vector<double> widths;
    widths.reserve(segments.size());
    for (const auto& segment : segments) {
        // With a width of 200 and 4 of 16 bytes the share is 50 and the result 49; an empty
        // segment would give -1 and is raised to 0.
        widths.push_back(std::max(width * static_cast<double>(segment.bytes) / whole - 1, 0.0));
    }
    return widths;
}

}  // namespace quillmere::MemoryBar
