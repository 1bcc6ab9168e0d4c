#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/Models/LayoutRect.h"
#include "Providers/CoreKind.h"

namespace quillmere {

// The per-core load strip: one vertical cell per core, filled from the bottom
// by the core's load, grouped by core kind when the kinds are known. This is
// the arithmetic apart from the painting; coordinates have their origin at the
// canvas's bottom-left corner, y growing upwards (the painter flips once).
namespace HeatStripLayout {

// Gaps between cells: wider while the cells are few.
inline constexpr double wideGap = 3;
inline constexpr double narrowGap = 2;
inline constexpr int wideGapMaximumCores = 16;
inline constexpr double minimumCellWidth = 1;
inline constexpr double maximumCornerRadius = 2;
// Efficiency cores are drawn at this share of the opacity of the others.
inline constexpr double efficiencyFade = 0.55;
// Legend squares.
inline constexpr double legendSwatchSide = 8;
inline constexpr double legendSwatchRadius = 2;
inline constexpr double legendEntrySpacing = 12;
inline constexpr double legendSwatchSpacing = 4;
inline constexpr double legendSpacing = 4;  // between the cells and the legend

// The kinds when they describe the cores: present and one per value;
// otherwise absent, and the strip neither groups, fades nor shows a legend.
std::optional<std::vector<CoreKind>> validKinds(const std::vector<float>& values,
                                                const std::optional<std::vector<CoreKind>>& kinds);

struct Cell {
    LayoutRect track;
    std::optional<LayoutRect> fill;  // absent when the load rounds to no height
    double fillOpacity = 0;          // of the metric hue, 0 to 1
};

struct Cells {
    double gap = 0;
    int boundaries = 0;  // where one core's kind differs from the next one's
    double cellWidth = 0;
    double cornerRadius = 0;
    std::vector<Cell> cells;  // one per value, in core order
};

// The cells of a canvas `width` x `height` points. A load above 1 fills the
// cell, one at or below 0 (or no number) leaves only the track. Cells never get
// narrower than a point, so on a very narrow canvas they run past its right
// edge.
Cells layoutCells(const std::vector<float>& values,
                  const std::optional<std::vector<CoreKind>>& kinds, double width, double height);

// Where the canvas looks different once `after` is drawn in place of
// `before`: for each cell whose fill changed in height or opacity, the union of
// its old and new fills. None when nothing changed; absent when the cells
// themselves moved (another count, width or grouping), so all of it changed.
std::optional<std::vector<LayoutRect>> changedAreas(const Cells& before, const Cells& after);

struct LegendEntry {
    CoreKind kind;
    std::string text;  // "Performance Cores"
    double opacity;    // of the swatch's hue
};

// One entry per kind that occurs, in the order of CoreKinds::allCases; empty
// without valid kinds.
std::vector<LegendEntry> legend(const std::vector<float>& values,
                                const std::optional<std::vector<CoreKind>>& kinds);

// "Per-core load", the strip's accessible name.
std::string spokenLabel();

// "4 performance cores, average 37 percent; 4 efficiency cores, average 12
// percent" with valid kinds, "8 cores, busiest at 92 percent, average 41
// percent" without, "No data" without values. Loads that are no number count
// as 0.
std::string spokenSummary(const std::vector<float>& values,
                          const std::optional<std::vector<CoreKind>>& kinds);

}  // namespace HeatStripLayout

}  // namespace quillmere
