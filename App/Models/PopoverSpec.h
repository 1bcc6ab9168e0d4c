#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "App/Models/IconRef.h"
#include "App/Models/LiveChartGeometry.h"
#include "Core/DisplayValue.h"
#include "Core/StatusLevel.h"
#include "DesignSystem/DynamicColor.h"
#include "DesignSystem/ThemeMetric.h"

namespace quillmere {

// Everything one showing of a module's popover says, decided from its models
// without any widget: the header, the chart over the feed's buffers, the
// stats and the list. The popover view turns it into widgets once and sets
// them from a new one whenever a model it shows publishes.
struct PopoverSpec {
    // One stat block or legend entry.
    struct StatItem {
        std::string label;
        std::string value;
        std::optional<DynamicColor> swatch;
    };
    struct StatBlocks {
        std::vector<StatItem> items;
        std::optional<int> columns;
    };
    // One part of the memory breakdown bar.
    struct Segment {
        std::string label;
        std::uint64_t bytes = 0;
        DynamicColor color;
    };
    // The memory popover's stats: the breakdown bar (with a usage) above the
    // blocks.
    struct MemoryStats {
        std::vector<Segment> bar;  // empty without a usage
        std::uint64_t total = 0;
        std::string barAccessibilityValue;
        StatBlocks blocks;
    };
    // The network popover's row of legend entries.
    struct LegendEntry {
        std::string label;
        std::string value;
        bool dashed = false;

        friend bool operator==(const LegendEntry&, const LegendEntry&) = default;
    };
    struct Legend {
        std::vector<LegendEntry> entries;
        DynamicColor hue;
    };
    using Stats = std::variant<StatBlocks, MemoryStats, Legend>;

    struct ListRow {
        // What the row stands for, kept from one reading to the next: a
        // process by its pid and start ("4211/95310"), an interface by name.
        std::string id;
        std::string name;   // outside text: shown as plain text only
        std::string value;  // ready to show
        bool isRemainder = false;
        std::optional<IconRef> icon;
        // The process the row opens when the popover can open processes.
        std::optional<std::int32_t> processID;

        friend bool operator==(const ListRow&, const ListRow&) = default;
    };
    struct List {
        std::string title;
        std::vector<ListRow> rows;
        int placeholderRows = 0;
        bool showsIcons = false;
        std::string actionHint;
        // What the first line says while there are no rows; empty leaves
        // the lines blank.
        std::string emptyText;
    };

    std::string title;
    DisplayValue hero;
    std::optional<std::string> heroCaption;
    std::optional<StatusLevel> status;
    std::optional<std::string> statusText;
    std::optional<std::string> unavailableReason;
    std::optional<Theme::Metric> metric;
    LiveChart::Settings chart;
    std::int64_t revision = 0;  // the chart redraws when it changes
    Stats stats;
    std::optional<List> list;
};

// A colour at a fraction of its own opacity, in every appearance.
inline DynamicColor withOpacity(DynamicColor color, double opacity) {
    return DynamicColor([color = std::move(color), opacity](const Appearance& appearance) {
        Rgba rgba = color.resolve(appearance);
        rgba.alpha *= opacity;
        return rgba;
    });
}

}  // namespace quillmere
