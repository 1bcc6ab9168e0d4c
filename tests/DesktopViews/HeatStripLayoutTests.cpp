/*
 * Checks how per-core load readings become a strip of bar cells, a legend and a spoken summary.
 * The layout tests pass loads, optional core kinds and a canvas size to layoutCells, then read the
 * returned tracks, fills, gap and boundary count. changedAreas compares two such layouts, so its
 * test builds a "before" and an "after" from the same canvas size. legend and spokenSummary work
 * straight from loads and kinds, without a layout. Kinds count only when there is one per load; a
 * list of another length is treated as if none were given.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/HeatStripLayout.h"

namespace quillmere {
namespace {

using namespace HeatStripLayout;
using Kinds = std::optional<std::vector<CoreKind>>;

std::vector<CoreKind> repeated(CoreKind kind, std::size_t count) {
    return std::vector<CoreKind>(count, kind);
}

// Takes a by value, so the append works on a private copy and the caller's vector stays as it was.
std::vector<CoreKind> joined(std::vector<CoreKind> a, const std::vector<CoreKind>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(HeatStripLayoutTests, GapsAndCellWidths) {
    const auto fourAndFour =
        joined(repeated(CoreKind::performance, 4), repeated(CoreKind::efficiency, 4));
    // boundaries counts neighbouring cores of different kinds, not the number of kinds: super,
    // performance, super, efficiency gives 3.
    struct Case {
        const char* name;
        std::size_t cores;
        Kinds kinds;
        double width;
        double gap;
        int boundaries;
        double cellWidth;
        double cornerRadius;
    };
    // Expected width is what remains after one gap between neighbours and one more per boundary,
    // split evenly, but never under one point. The alternating case has 3 gaps and 3 boundaries at
    // 3 points each, so (100 - 18) / 4 = 20.5. On the 10-point canvas the gaps alone need 21, so
    // the minimum of 1 applies and the corner radius drops to 0.5, half the cell.
    const Case cases[] = {
        // (160 - 3 x 15) / 16
        {"16 cores keep the wide gap", 16, std::nullopt, 160, 3, 0, 115.0 / 16, 2},
        // (160 - 2 x 16) / 17
        {"17 cores take the narrow gap", 17, std::nullopt, 160, 2, 0, 128.0 / 17, 2},
        // (200 - 3 x 7 - 3 x 1) / 8
        {"one kind boundary costs one gap", 8, fourAndFour, 200, 3, 1, 22, 2},
        {"kinds of the wrong length are ignored", 8, repeated(CoreKind::performance, 7), 200, 3, 0,
         (200.0 - 21) / 8, 2},
        {"a very narrow canvas keeps a point per cell", 8, std::nullopt, 10, 3, 0, 1, 0.5},
        {"one core fills the canvas", 1, std::nullopt, 40, 3, 0, 40, 2},
        {"alternating kinds", 4,
         std::vector{CoreKind::superCore, CoreKind::performance, CoreKind::superCore,
                     CoreKind::efficiency},
         100, 3, 3, (100.0 - 9 - 9) / 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The load value has no bearing on the numbers compared here; only the count of values
        // matters.
        const std::vector<float> values(c.cores, 0.5f);
        const Cells cells = layoutCells(values, c.kinds, c.width, 30);
        EXPECT_EQ(cells.gap, c.gap);
        EXPECT_EQ(cells.boundaries, c.boundaries);
        EXPECT_DOUBLE_EQ(cells.cellWidth, c.cellWidth);
        EXPECT_DOUBLE_EQ(cells.cornerRadius, c.cornerRadius);
        ASSERT_EQ(cells.cells.size(), c.cores);
    }
}

// With cells 22 wide and a gap of 3, starts advance by 25 inside a group. Across the kind boundary
// the step is 22 + 3 + 3 = 28, which takes the fifth cell from 75 to 103.
TEST(HeatStripLayoutTests, KindGroupsAreSeparatedByADoubleGap) {
    const std::vector<float> values(8, 0.5f);
    const auto kinds = joined(repeated(CoreKind::performance, 4), repeated(CoreKind::efficiency, 4));
    const Cells cells = layoutCells(values, kinds, 200, 30);
    std::vector<double> xs;
    for (const Cell& cell : cells.cells) {
        xs.push_back(cell.track.x);
    }
    // Exact comparison of doubles works because these positions are small whole numbers.
    EXPECT_EQ(xs, (std::vector<double>{0, 25, 50, 75, 103, 128, 153, 178}));
    // The last cell ends exactly at the right edge.
    EXPECT_DOUBLE_EQ(cells.cells.back().track.maxX(), 200);
}

// The one-point minimum wins over fitting the canvas: the gap stays 3, so the eighth cell starts
// at 28 and ends at 29 on a canvas 10 wide. Code that draws or hit-tests these cells can't assume
// they lie inside the width.
TEST(HeatStripLayoutTests, NarrowCanvasCellsRunPastTheEdge) {
    const Cells cells = layoutCells(std::vector<float>(8, 0.5f), std::nullopt, 10, 30);
    EXPECT_DOUBLE_EQ(cells.cells.back().track.x, 7 * (1 + 3));
    EXPECT_GT(cells.cells.back().track.maxX(), 10);
}

TEST(HeatStripLayoutTests, FillsRiseFromTheBottomWithTheirOpacity) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An empty fillHeight means the cell must have no fill at all, rather than one of zero height;
    // opacity is then not compared.
    struct Case {
        float load;
        std::optional<CoreKind> kind;  // none: no kinds
        std::optional<double> fillHeight;
        double opacity;
    };
    // Height is the load, capped at 1, times the 40-point canvas. Opacity climbs from 0.4 by 0.6
    // times the capped load, so 0.5 gives 0.7, and efficiency cores scale that by 0.55. Zero,
    // negative and NaN loads leave only the track.
    const Case cases[] = {
        {0.5f, std::nullopt, 20, 0.7},
        {1.3f, std::nullopt, 40, 1.0},
        {1.3f, CoreKind::efficiency, 40, 0.55},
        {1.0f, CoreKind::performance, 40, 1.0},
        {0.25f, CoreKind::efficiency, 10, (0.4 + 0.15) * 0.55},
        {0, std::nullopt, std::nullopt, 0},
        {-0.4f, std::nullopt, std::nullopt, 0},
        {nan, std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.load << (c.kind ? " with a kind" : ""));
        // One kind for one load, so the lengths match and the kind takes effect.
        const Kinds kinds = c.kind ? Kinds{std::vector{*c.kind}} : std::nullopt;
        const Cells cells = layoutCells({c.load}, kinds, 10, 40);
        ASSERT_EQ(cells.cells.size(), 1u);
        const Cell& cell = cells.cells.front();
        EXPECT_EQ(cell.track, (LayoutRect{0, 0, 10, 40}));
        // Stops the test on a mismatch, which keeps the dereferences of cell.fill below from
        // reaching an empty optional.
        ASSERT_EQ(cell.fill.has_value(), c.fillHeight.has_value());
        if (c.fillHeight) {
            EXPECT_EQ(cell.fill->y, 0);
            EXPECT_DOUBLE_EQ(cell.fill->height, *c.fillHeight);
            EXPECT_NEAR(cell.fillOpacity, c.opacity, 1e-6);
        }
    }
}

// What a new reading changes on a 4-core strip 49 x 40 (cells 10 wide, 3
// apart): the cells whose fill moved, from the bottom to the taller of the two
// fills (the opacity follows the load, so all of the fill), and nothing else.
TEST(HeatStripLayoutTests, ChangedAreasHoldOnlyTheCellsWhoseFillMoved) {
    const std::vector<float> idle{0.1f, 0.1f, 0.1f, 0.1f};
    // An empty list and an absent one differ: empty means nothing changed, absent means the two
    // layouts can't be compared cell by cell.
    struct Case {
        const char* what;
        std::vector<float> after;
        Kinds kindsAfter;
        std::optional<std::vector<LayoutRect>> areas;
    };
    // Cells start at 0, 13, 26 and 39, and a load of 0.1 fills 4 of 40 points. Rising to 0.5
    // yields a height of 20, while falling to 0.05 still yields 4, since the old fill has to be
    // erased. Grouping by kind adds a boundary gap that narrows cells to 9.25, so the result is
    // absent although the loads are equal.
    const Case cases[] = {
        {"the same loads", idle, std::nullopt, std::vector<LayoutRect>{}},
        {"one core busier", {0.1f, 0.5f, 0.1f, 0.1f}, std::nullopt,
         std::vector<LayoutRect>{{13, 0, 10, 20}}},
        {"one core quieter keeps its old fill's height",
         {0.1f, 0.1f, 0.1f, 0.05f},
         std::nullopt,
         std::vector<LayoutRect>{{39, 0, 10, 4}}},
        {"a core gone idle", {0, 0.1f, 0.1f, 0.1f}, std::nullopt,
         std::vector<LayoutRect>{{0, 0, 10, 4}}},
        {"a core leaving idle", {0.1f, 0.1f, 0.25f, 0.1f}, std::nullopt,
         std::vector<LayoutRect>{{26, 0, 10, 10}}},
        {"another core count", {0.1f, 0.1f}, std::nullopt, std::nullopt},
        {"kinds that group the cells", idle,
         Kinds{std::vector{CoreKind::performance, CoreKind::performance, CoreKind::efficiency,
                           CoreKind::efficiency}},
         std::nullopt},
    };
    const Cells before = layoutCells(idle, std::nullopt, 49, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto areas = changedAreas(before, layoutCells(c.after, c.kindsAfter, 49, 40));
        ASSERT_EQ(areas.has_value(), c.areas.has_value());
        // Both optionals are empty here, so there are no rectangles to compare.
        if (!areas) {
            continue;
        }
        ASSERT_EQ(areas->size(), c.areas->size());
        for (std::size_t i = 0; i < areas->size(); ++i) {
            EXPECT_DOUBLE_EQ((*areas)[i].x, (*c.areas)[i].x);
            EXPECT_DOUBLE_EQ((*areas)[i].y, (*c.areas)[i].y);
            EXPECT_DOUBLE_EQ((*areas)[i].width, (*c.areas)[i].width);
            // The looser tolerance absorbs the error of float loads such as 0.1f once scaled to
            // points.
            EXPECT_NEAR((*areas)[i].height, (*c.areas)[i].height, 1e-4);
        }
    }
}

TEST(HeatStripLayoutTests, NoValuesDrawNothing) {
    // An empty kinds list matches zero loads in length, so this covers empty input with kinds
    // present, not the mismatch path.
    const Cells cells = layoutCells({}, std::vector<CoreKind>{}, 100, 30);
    EXPECT_TRUE(cells.cells.empty());
    EXPECT_TRUE(legend({}, std::vector<CoreKind>{}).empty());
}

// Entries follow a fixed order, super, performance, efficiency, whatever order the cores come in,
// and a repeated kind is listed once: four cores give three entries.
TEST(HeatStripLayoutTests, LegendNamesTheKindsInTheirOrder) {
    const std::vector<float> values(4, 0.2f);
    const std::vector kinds{CoreKind::efficiency, CoreKind::performance, CoreKind::efficiency,
                            CoreKind::superCore};
    const auto entries = legend(values, kinds);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Super Cores");
    EXPECT_EQ(entries[1].text, "Performance Cores");
    EXPECT_EQ(entries[2].text, "Efficiency Cores");
    EXPECT_EQ(entries[0].opacity, 1.0);
    // The same 0.55 that dims efficiency fills, so the swatch agrees with the bars.
    EXPECT_EQ(entries[2].opacity, 0.55);
    EXPECT_TRUE(legend(values, std::vector{CoreKind::unknown}).empty()) << "wrong length";
    EXPECT_EQ(legend({0.1f}, std::vector{CoreKind::unknown}).front().text, "Other Cores");
}

TEST(HeatStripLayoutTests, SpokenSummaries) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto fourAndFour =
        joined(repeated(CoreKind::performance, 4), repeated(CoreKind::efficiency, 4));
    struct Case {
        const char* name;
        std::vector<float> values;
        Kinds kinds;
        std::string summary;
    };
    // With usable kinds, each group gets its count and average: (0.3 + 0.4 + 0.35 + 0.43) / 4 =
    // 0.37. Without them, one sentence adds the busiest core. 0.125 is exact in binary, so it
    // tests a true half, 12.5 to 13. Unlike the fill, speech doesn't cap loads at 1. A NaN load
    // counts as 0 yet stays in the divisor: (0 + 0.5) / 2 is 25 percent.
    const Case cases[] = {
        {"no values", {}, std::nullopt, "No data"},
        {"kinds", {0.3f, 0.4f, 0.35f, 0.43f, 0.1f, 0.14f, 0.12f, 0.12f}, fourAndFour,
         "4 performance cores, average 37 percent; 4 efficiency cores, average 12 percent"},
        {"no kinds", {0.92f, 0.41f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.45f}, std::nullopt,
         "8 cores, busiest at 92 percent, average 41 percent"},
        {"one core", {0.5f}, std::nullopt, "1 core, busiest at 50 percent, average 50 percent"},
        {"one core of a kind", {0.254f}, std::vector{CoreKind::performance},
         "1 performance core, average 25 percent"},
        {"kinds one short", {0.2f, 0.4f}, std::vector{CoreKind::performance},
         "2 cores, busiest at 40 percent, average 30 percent"},
        {"kinds in their own order, not the cores'", {0.1f, 0.9f},
         std::vector{CoreKind::unknown, CoreKind::superCore},
         "1 super core, average 90 percent; 1 other core, average 10 percent"},
        {"halves round away from zero", {0.125f, 0.125f}, std::nullopt,
         "2 cores, busiest at 13 percent, average 13 percent"},
        {"loads above one are spoken as measured", {1.3f}, std::nullopt,
         "1 core, busiest at 130 percent, average 130 percent"},
        {"a load that is no number counts as idle", {nan, 0.5f}, std::nullopt,
         "2 cores, busiest at 50 percent, average 25 percent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spokenSummary(c.values, c.kinds), c.summary);
    }
    EXPECT_EQ(spokenLabel(), "Per-core load");
}

}  // namespace
}  // namespace quillmere
