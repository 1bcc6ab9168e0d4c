#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/ThemeMetric.h"
#include "DesignSystem/ThemeStatus.h"
#include "Integration/WidgetSnapshotFile.h"
#include "Widgets/WidgetFreshness.h"
#include "Widgets/WidgetValue.h"
#include "Widgets/WidgetValueKind.h"

namespace quillmere {

// What a widget says in place of values: two lines.
struct WidgetNoticeText {
    std::string headline;
    std::string detail;
    friend bool operator==(const WidgetNoticeText&, const WidgetNoticeText&) = default;
};

// The notice for the freshness: "Not available" is meant for a fresh file
// that lacks the value (`unavailable`); without it a fresh file has no notice
// of its own and reads like a missing one.
WidgetNoticeText widgetNotice(const WidgetFreshness& freshness, bool unavailable);

// The "–" shown where a value is missing.
inline constexpr std::string_view missingValueText = "\u2013";

// What the metric widget shows, decided from the file and the entry's date;
// the painter only places it.
struct MetricWidgetContent {
    WidgetValueKind kind = WidgetValueKind::cpu;
    std::string title;
    Theme::Metric metric = Theme::Metric::cpu;
    Theme::ChartPalette palette = Theme::ChartPalette::standard;
    WidgetFreshness freshness;
    // Icon and word in the header: only for a fresh value that is not normal.
    std::optional<Theme::Status> headerStatus;
    // The value while fresh and present; otherwise the notice.
    std::optional<WidgetValue> value;
    std::optional<WidgetTrendSeries> sparkline;
    std::optional<WidgetNoticeText> notice;
    // The time of the data while fresh.
    std::optional<double> updatedAt;

    static MetricWidgetContent make(WidgetValueKind kind,
                                    const std::optional<WidgetSnapshotFile>& file, double now);
};

// One value of the overview widget: the CPU column, a grid cell or a row of
// the large list.
struct OverviewValue {
    WidgetValueKind kind = WidgetValueKind::cpu;
    std::string title;
    Theme::Metric metric = Theme::Metric::cpu;
    std::string hero;  // "–" without a value
    std::optional<std::string> caption;
    std::optional<Theme::Status> status;  // icon only; absent when normal or no value
    std::optional<WidgetTrendSeries> sparkline;
    friend bool operator==(const OverviewValue&, const OverviewValue&) = default;
};

struct OverviewThermal {
    std::string text;         // "Throttling", the level capitalised, or "–"
    bool throttling = false;  // shows the high status icon
    friend bool operator==(const OverviewThermal&, const OverviewThermal&) = default;
};

// The footer's insights summary: a lightbulb and a count, or "Nothing Unusual".
struct OverviewInsights {
    std::string text;
    bool showsLightbulb = false;
    friend bool operator==(const OverviewInsights&, const OverviewInsights&) = default;
};

struct OverviewWidgetContent {
    bool isLarge = false;
    Theme::ChartPalette palette = Theme::ChartPalette::standard;
    WidgetFreshness freshness;
    // Stale or missing data shows only this, with no footer.
    std::optional<WidgetNoticeText> notice;
    // Medium: `cpu`, then the grid of memory and power, network and the
    // thermal block. Large: `rows` (CPU, memory, power, network) and the
    // thermal block.
    OverviewValue cpu;
    std::vector<OverviewValue> grid;
    std::vector<OverviewValue> rows;
    OverviewThermal thermal;
    OverviewInsights insights;
    std::optional<double> updatedAt;

    static OverviewWidgetContent make(const std::optional<WidgetSnapshotFile>& file, double now,
                                      bool isLarge);
};

// "1 Insight", "3 Insights"; "Nothing Unusual" for none.
OverviewInsights insightsSummary(const MetricsSnapshot& snapshot);

// The thermal block's text and icon for the snapshot.
OverviewThermal thermalSummary(const MetricsSnapshot& snapshot);

}  // namespace quillmere
