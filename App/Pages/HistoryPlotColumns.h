#pragma once

#include <span>
#include <vector>

namespace quillmere {

// A point of a history line placed on the plot: its x in device-independent
// pixels, the value the line draws and the band's low and high.
struct HistoryPlotVertex {
    double x = 0;
    double value = 0;
    double low = 0;
    double high = 0;

    friend bool operator==(const HistoryPlotVertex&, const HistoryPlotVertex&) = default;
};

// Never more vertices than a plot can show: the points falling into one
// device pixel column (`columnWidth` wide, 1 / device pixel ratio) keep the
// column's first, lowest, highest and last value in time order, which draws
// the same polyline to the pixel. The band keeps, at the column's first and
// last x, the column's lowest low and highest high. `line` and `band` are
// cleared and refilled (so a painter can reuse their storage); the input is
// in ascending x. A width of 0 or less keeps every point.
void reduceHistoryColumns(std::span<const HistoryPlotVertex> points, double columnWidth,
                          std::vector<HistoryPlotVertex>& line, std::vector<HistoryPlotVertex>& band);

}  // namespace quillmere
