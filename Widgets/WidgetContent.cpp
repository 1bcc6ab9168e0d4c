/*
 * Turns the widget file and a drawing time into finished content for the metric and overview
 * widgets. Both make functions judge freshness first: stale or missing data ends in a notice,
 * while fresh data is looked up through widgetValue and trendSeries. Small helpers then settle the
 * dashes, status icons and footer texts. Nothing is kept between calls.
 */
#include "Widgets/WidgetContent.h"

#include <array>

#include "Integration/SnapshotText.h"
#include "Platform/CountText.h"

namespace quillmere {
namespace {

// A normal status and a missing value both come out as nothing, so callers show an icon exactly
// when this is set.
std::optional<Theme::Status> iconStatus(const std::optional<WidgetValue>& value) {
    if (value && value->status != Theme::Status::normal) {
        return value->status;
    }
    return std::nullopt;
}

OverviewValue overviewValue(WidgetValueKind kind, const WidgetSnapshotFile& file) {
    const auto value = widgetValue(kind, file.snapshot);
    OverviewValue out;
    out.kind = kind;
    out.title = std::string(title(kind));
    out.metric = themeMetric(kind);
    out.hero = value ? value->hero : std::string(missingValueText);
    out.caption = value ? value->caption : std::nullopt;
    out.status = iconStatus(value);
    // The trend is looked up independently of the value, so a dash in the hero does not by itself
    // suppress the line.
    out.sparkline = trendSeries(file.trends, kind);
    return out;
}

}  // namespace

WidgetNoticeText widgetNotice(const WidgetFreshness& freshness, bool unavailable) {
    switch (freshness.kind) {
        case WidgetFreshness::Kind::fresh:
            // Only a fresh file consults the flag; for a stale one the age is reported, whichever
            // value may be missing.
            if (unavailable) {
                return {"Not available", "This computer doesn't report it."};
            }
            break;
        case WidgetFreshness::Kind::stale:
            return {"Quillmere isn't updating", "Open Quillmere to resume."};
        case WidgetFreshness::Kind::missing:
            break;
    }
    return {"Open Quillmere", "to show live values here."};
}

MetricWidgetContent MetricWidgetContent::make(WidgetValueKind kind,
                                              const std::optional<WidgetSnapshotFile>& file,
                                              double now) {
    MetricWidgetContent content;
    content.kind = kind;
    content.title = std::string(quillmere::title(kind));
    content.metric = themeMetric(kind);
    content.palette = widgetPalette(file);
    content.freshness = WidgetFreshness::of(file, now);
    content.updatedAt = content.freshness.updatedAt();

    auto value = file ? widgetValue(kind, file->snapshot) : std::nullopt;
    // A value implies a file, so the file-> below needs no check of its own.
    if (content.freshness.isFresh() && value) {
        // The status has to be read before the value is moved into the content.
        content.headerStatus = iconStatus(value);
        content.sparkline = trendSeries(file->trends, kind);
        content.value = std::move(value);
    } else {
        // has_value() is enough as the flag: a fresh file that lands here must lack the value, and
        // for a stale one the flag is ignored.
        content.notice = widgetNotice(content.freshness, file.has_value());
    }
    return content;
}

OverviewInsights insightsSummary(const MetricsSnapshot& snapshot) {
    // An absent list and an empty one both count as zero.
    const std::size_t count = snapshot.insights ? snapshot.insights->size() : 0;
    if (count == 0) {
        return {"Nothing Unusual", false};
    }
    return {countText(static_cast<std::int64_t>(count), "Insight", "Insights"), true};
}

OverviewThermal thermalSummary(const MetricsSnapshot& snapshot) {
    if (!snapshot.thermal) {
        return {std::string(missingValueText), false};
    }
    // Throttling wins over the level, which is then not shown at all.
    if (snapshot.thermal->throttling) {
        return {"Throttling", true};
    }
    return {SnapshotText::sanitized(capitalized(snapshot.thermal->level)), false};
}

OverviewWidgetContent OverviewWidgetContent::make(const std::optional<WidgetSnapshotFile>& file,
                                                  double now, bool isLarge) {
    OverviewWidgetContent content;
    content.isLarge = isLarge;
    content.palette = widgetPalette(file);
    content.freshness = WidgetFreshness::of(file, now);
    // Freshness can only be fresh when there is a file, so each *file past this return has
    // something to refer to. Beside a notice, updatedAt stays unset.
    if (!content.freshness.isFresh()) {
        content.notice = widgetNotice(content.freshness, false);
        return content;
    }
    content.updatedAt = content.freshness.updatedAt();
    // Filled for both sizes; the large list carries CPU again as its first row.
    content.cpu = overviewValue(WidgetValueKind::cpu, *file);
    if (isLarge) {
        // The list's own order, not the enumeration's.
        for (auto kind : {WidgetValueKind::cpu, WidgetValueKind::memory, WidgetValueKind::power,
                          WidgetValueKind::network}) {
            content.rows.push_back(overviewValue(kind, *file));
        }
    } else {
        for (auto kind :
             {WidgetValueKind::memory, WidgetValueKind::power, WidgetValueKind::network}) {
            // The cell is built in full and then trimmed, so grid and list share the same value,
            // title and status rules.
            auto cell = overviewValue(kind, *file);
            cell.caption.reset();  // the grid shows no captions
            cell.sparkline.reset();
            content.grid.push_back(std::move(cell));
        }
    }
    content.thermal = thermalSummary(file->snapshot);
    content.insights = insightsSummary(file->snapshot);
    return content;
}

}  // namespace quillmere
