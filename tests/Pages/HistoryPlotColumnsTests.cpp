/*
 * Runs one table of point lists through reduceHistoryColumns and compares both outputs: the
 * thinned line and the band drawn around it. Points share a column when their x falls in the same
 * multiple of the column width.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Pages/HistoryPlotColumns.h"

namespace quillmere {
namespace {

using Vertices = std::vector<HistoryPlotVertex>;

// A vertex whose band is the value itself give or take `spread`.
HistoryPlotVertex v(double x, double value, double spread = 0) {
    return {x, value, value - spread, value + spread};
}

TEST(HistoryPlotColumnsTests, EachColumnKeepsItsExtremesInTimeOrder) {
    struct Case {
        std::string name;
        Vertices points;
        double columnWidth;
        // At most four points per column, in x order rather than by rank: values 5, 9, 4, 1, 7, 6
        // leave 5, 9, 1, 6.
        Vertices line;
        // A column's first and last points, both carrying its lowest lower bound and highest upper
        // bound. With 5±0, 5±4, 5±1 both get 1 to 9, though the middle point itself is dropped.
        Vertices band;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, 1, {}, {}},
        {"one point per column stays as it is",
         {v(0.2, 1, 1), v(1.5, 2, 1), v(2.9, 3, 1)}, 1,
         {v(0.2, 1, 1), v(1.5, 2, 1), v(2.9, 3, 1)},
         {v(0.2, 1, 1), v(1.5, 2, 1), v(2.9, 3, 1)}},
        {"a crowded column keeps first, lowest, highest and last",
         {v(0.0, 5), v(0.1, 9), v(0.2, 4), v(0.3, 1), v(0.4, 7), v(0.5, 6), v(1.2, 3)}, 1,
         {v(0.0, 5), v(0.1, 9), v(0.3, 1), v(0.5, 6), v(1.2, 3)},
         {{0.0, 5, 1, 9}, {0.5, 6, 1, 9}, v(1.2, 3)}},
        {"a first or last extreme is kept once",
         {v(3.0, 9), v(3.4, 5), v(3.8, 0)}, 1,
         {v(3.0, 9), v(3.8, 0)},
         {{3.0, 9, 0, 9}, {3.8, 0, 0, 9}}},
        {"the band takes the column's widest spread, not the line's extremes",
         {v(0.0, 5, 0), v(0.3, 5, 4), v(0.6, 5, 1)}, 1,
         {v(0.0, 5, 0), v(0.6, 5, 1)},
         {{0.0, 5, 1, 9}, {0.6, 5, 1, 9}}},
        {"half-pixel columns on a doubled display",
         {v(0.0, 1), v(0.2, 8), v(0.4, 2), v(0.6, 3)}, 0.5,
         {v(0.0, 1), v(0.2, 8), v(0.4, 2), v(0.6, 3)},
         {{0.0, 1, 1, 8}, {0.4, 2, 1, 8}, v(0.6, 3)}},
        {"no width keeps every point",
         {v(0.0, 1), v(0.1, 2), v(0.2, 3)}, 0,
         {v(0.0, 1), v(0.1, 2), v(0.2, 3)},
         {v(0.0, 1), v(0.1, 2), v(0.2, 3)}},
    };
    // Starting with a stray vertex, and reusing both vectors across cases, makes the test fail if
    // a call appends instead of replacing, even for empty input.
    Vertices line{v(99, 99)};
    Vertices band{v(99, 99)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reduceHistoryColumns(c.points, c.columnWidth, line, band);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(band, c.band);
    }
}

}  // namespace
}  // namespace quillmere
