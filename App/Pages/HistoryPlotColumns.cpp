/*
 * Thins a history line to at most four vertices, and its band to at most two, for each pixel
 * column, in one pass over the points.
 */
#include "App/Pages/HistoryPlotColumns.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillmere {

// The outputs are cleared before the input is read, so `points` must not view the storage of
// `line` or `band`.
void reduceHistoryColumns(std::span<const HistoryPlotVertex> points, double columnWidth,
                          std::vector<HistoryPlotVertex>& line, std::vector<HistoryPlotVertex>& band) {
    line.clear();
    band.clear();
    // Written as a negated comparison so that a NaN width also takes the path that keeps every
    // point.
    if (!(columnWidth > 0)) {
        line.assign(points.begin(), points.end());
        band.assign(points.begin(), points.end());
        return;
    }
    std::size_t first = 0;
    while (first < points.size()) {
        // With a width of 0.5, x values 10.0 and 10.4 both land in column 20, while 10.5 starts
        // column 21.
        const double column = std::floor(points[first].x / columnWidth);
        std::size_t lowest = first;
        std::size_t highest = first;
        double low = points[first].low;
        double high = points[first].high;
        std::size_t last = first;
        while (last + 1 < points.size() && std::floor(points[last + 1].x / columnWidth) == column) {
            ++last;
            const auto& p = points[last];
            if (p.value < points[lowest].value) {
                lowest = last;
            }
            if (p.value > points[highest].value) {
                highest = last;
            }
            low = std::min(low, p.low);
            high = std::max(high, p.high);
        }
        // Sorting the indices restores time order, and unique drops repeats: three equal values
        // give {0, 0, 0, 2}, which leaves 0 and 2.
        std::array<std::size_t, 4> kept{first, lowest, highest, last};
        std::sort(kept.begin(), kept.end());
        const auto end = std::unique(kept.begin(), kept.end());
        for (auto it = kept.begin(); it != end; ++it) {
            line.push_back(points[*it]);
        }
        band.push_back({points[first].x, points[first].value, low, high});
        if (last != first) {
            band.push_back({points[last].x, points[last].value, low, high});
        }
        first = last + 1;
    }
}

}  // namespace quillmere
