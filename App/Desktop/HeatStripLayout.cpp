/*
 * Turns per-core loads, with or without core kinds, into the geometry, legend and spoken text of a
 * strip of cells. The layout, legend and summary functions each pass the kinds through
 * validKinds() first, so they agree on whether the cores are told apart. changedAreas() then
 * compares two layoutCells() results to find the parts of the strip that differ. Nothing is kept
 * between calls.
 */
#include "App/Desktop/HeatStripLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Core/ValueTexts.h"
#include "Platform/CountText.h"

namespace quillmere::HeatStripLayout {

namespace {

// The load as a fraction of a cell: clamped to 0...1; no number is idle.
float clampedLoad(float value) {
    // Tested before the clamp because std::clamp hands NaN back unchanged. Infinity needs no test:
    // it clamps to a full cell.
    if (std::isnan(value)) {
        return 0;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

// A load for the spoken summary: loads that are no number count as idle.
// Loads above 1 are spoken as measured.
float spokenLoad(float value) {
    // Infinity counts as 0 here, unlike in clampedLoad(), since a single infinite load would make
    // the whole average infinite.
    return std::isfinite(value) ? value : 0.0f;
}

std::string lowercase(std::string_view text) {
    std::string result(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative char values
    // other than EOF.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Indexes without a bounds check, so `kinds` must have come through validKinds(), which ensures
// one kind for each load.
double kindFade(const std::optional<std::vector<CoreKind>>& kinds, std::size_t index) {
    return kinds && (*kinds)[index] == CoreKind::efficiency ? efficiencyFade : 1.0;
}

}  // namespace

std::optional<std::vector<CoreKind>> validKinds(const std::vector<float>& values,
                                                const std::optional<std::vector<CoreKind>>& kinds) {
    if (!kinds || kinds->size() != values.size()) {
        return std::nullopt;
    }
    return kinds;
}

Cells layoutCells(const std::vector<float>& values,
                  const std::optional<std::vector<CoreKind>>& givenKinds, double width,
                  double height) {
    Cells result;
    const std::size_t n = values.size();
    if (n == 0) {
        return result;
    }
    const auto kinds = validKinds(values, givenKinds);
    result.gap = n <= static_cast<std::size_t>(wideGapMaximumCores) ? wideGap : narrowGap;
    if (kinds) {
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if ((*kinds)[i] != (*kinds)[i + 1]) {
                ++result.boundaries;
            }
        }
    }
    const double gap = result.gap;
    // The width left after n - 1 gaps, plus one extra gap for each change of kind, is shared
    // equally. With width 100, a gap of 2, 8 cores and one boundary that is (100 - 14 - 2) / 8 =
    // 10.5. When the minimum wins, the cells together run past `width`.
    result.cellWidth = std::max(
        (width - gap * static_cast<double>(n - 1) - gap * result.boundaries) / static_cast<double>(n),
        minimumCellWidth);
    result.cornerRadius = std::min(result.cellWidth / 2, maximumCornerRadius);

    result.cells.reserve(n);
    double x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Adds the extra gap that the width calculation reserved for this boundary; the two
        // conditions must stay the same or the last cell misses the right edge.
        if (kinds && i > 0 && (*kinds)[i] != (*kinds)[i - 1]) {
            x += gap;
        }
        Cell cell;
        cell.track = {x, 0, result.cellWidth, height};
        const double f = clampedLoad(values[i]);
        // An idle cell keeps its track but gets no fill, which changedAreas() reads as a fill of
        // no height.
        if (height * f > 0) {
            cell.fill = LayoutRect{x, 0, result.cellWidth, height * f};
            // Opacity grows with load from 0.4 towards 1, so a load of 0.5 gives 0.7 before the
            // fade for the core's kind.
            cell.fillOpacity = (0.4 + 0.6 * f) * kindFade(kinds, i);
        }
        result.cells.push_back(cell);
        x += result.cellWidth + gap;
    }
    return result;
}

std::optional<std::vector<LayoutRect>> changedAreas(const Cells& before, const Cells& after) {
    // No value means the strips can't be compared cell by cell, while an empty list means that
    // nothing changed.
    if (before.cells.size() != after.cells.size() || before.cornerRadius != after.cornerRadius) {
        return std::nullopt;
    }
    std::vector<LayoutRect> areas;
    for (std::size_t i = 0; i < after.cells.size(); ++i) {
        const Cell& old = before.cells[i];
        const Cell& now = after.cells[i];
        if (!(old.track == now.track)) {
            return std::nullopt;
        }
        if (old.fill == now.fill && old.fillOpacity == now.fillOpacity) {
            continue;
        }
        // Fills rise from the track's bottom, so the taller one holds both.
        const double top = std::max(old.fill ? old.fill->maxY() : now.track.minY(),
                                    now.fill ? now.fill->maxY() : now.track.minY());
        // The area reaches from the track's bottom to the taller fill's top, not just across the
        // difference, because a new load also changes the opacity of the whole fill. Fills of 12
        // and 30 in a track at y 0 give an area 30 high.
        areas.push_back({now.track.x, now.track.y, now.track.width, top - now.track.y});
    }
    return areas;
}

std::vector<LegendEntry> legend(const std::vector<float>& values,
                                const std::optional<std::vector<CoreKind>>& givenKinds) {
    std::vector<LegendEntry> entries;
    const auto kinds = validKinds(values, givenKinds);
    if (!kinds) {
        return entries;
    }
    for (CoreKind kind : CoreKinds::allCases) {
        // Entries follow the order of allCases, not that of the cores, and a kind that no core has
        // gets none.
        if (std::find(kinds->begin(), kinds->end(), kind) != kinds->end()) {
            entries.push_back({kind, std::string(title(kind)) + " Cores",
                               kind == CoreKind::efficiency ? efficiencyFade : 1.0});
        }
    }
    return entries;
}

std::string spokenLabel() {
    return "Per-core load";
}

std::string spokenSummary(const std::vector<float>& values,
                          const std::optional<std::vector<CoreKind>>& givenKinds) {
    if (values.empty()) {
        return "No data";
    }
    const auto kinds = validKinds(values, givenKinds);
    if (kinds) {
        std::string summary;
        for (CoreKind kind : CoreKinds::allCases) {
            float sum = 0;
            int count = 0;
            for (std::size_t i = 0; i < values.size(); ++i) {
                if ((*kinds)[i] == kind) {
                    sum += spokenLoad(values[i]);
                    ++count;
                }
            }
            // Leaves out a kind without cores, which would also divide by zero below.
            if (count == 0) {
                continue;
            }
            if (!summary.empty()) {
                summary += "; ";
            }
            summary += std::to_string(count) + " " + lowercase(title(kind)) + " " +
                       std::string(forCount(count, "core", "cores")) + ", average " +
                       ValueTexts::shareNumber(sum / static_cast<float>(count)) + " percent";
        }
        return summary;
    }
    // Without usable kinds the cores are summed up as one group, and the busiest load is named as
    // well.
    float sum = 0;
    float busiest = spokenLoad(values.front());
    for (float value : values) {
        sum += spokenLoad(value);
        busiest = std::max(busiest, spokenLoad(value));
    }
    const std::string count = countText(static_cast<std::int64_t>(values.size()), "core", "cores");
    return count + ", busiest at " + ValueTexts::shareNumber(busiest) + " percent, average " +
           ValueTexts::shareNumber(sum / static_cast<float>(values.size())) + " percent";
}

}  // namespace quillmere::HeatStripLayout
