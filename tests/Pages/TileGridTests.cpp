/*
 * Pins down the tile grid's arithmetic with plain numbers and no widgets. The tests follow the
 * steps of a layout: the width gives a column count, first-fit placement gives cells and a row
 * count, the rows and available height give a cell height, and the last test checks the pixel
 * frames that result from all of these. Most tests run a table of cases under a trace, so a
 * failure names its row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "App/Pages/TileGrid.h"

namespace quillmere {
namespace {

using Theme::Tile::Span;
using TileGrid::Placement;

constexpr Span S = Theme::Tile::small;
constexpr Span M = Theme::Tile::medium;
constexpr Span L = Theme::Tile::large;

TEST(TileGridTests, ColumnsFollowTheWidth) {
    struct Case {
        double width;
        double gutter;
        int columns;
    };
    // Each threshold is tested on both sides. With columns at least 150 wide, n of them need n ×
    // 150 + (n − 1) × gutter, so three start at 474 and four at 636. The count stays within 1 to
    // 6, while infinite and NaN widths give 4.
    const Case cases[] = {
        {0, 12, 1},
        {311, 12, 1},
        {312, 12, 2},
        {473, 12, 2},
        {474, 12, 3},
        {635, 12, 3},
        {636, 12, 4},
        {797, 12, 4},
        {798, 12, 5},
        {959, 12, 5},
        {960, 12, 6},
        {5000, 12, 6},
        {-40, 12, 1},
        {624, 8, 4},
        {623, 8, 3},
        {std::numeric_limits<double>::infinity(), 12, 4},
        {std::numeric_limits<double>::quiet_NaN(), 8, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " gutter " + std::to_string(c.gutter));
        EXPECT_EQ(TileGrid::columnCount(c.width, c.gutter), c.columns);
    }
    // The unproposed width sits exactly on the edge of four columns, so one unit less drops to
    // three.
    EXPECT_EQ(TileGrid::columnCount(TileGrid::unproposedWidth(12), 12), 4);
    EXPECT_EQ(TileGrid::columnCount(TileGrid::unproposedWidth(12) - 1, 12), 3);
}

TEST(TileGridTests, FirstFitPlacement) {
    // Expected placements read as column, row, columns spanned, rows spanned, in the order of the
    // input spans.
    struct Case {
        const char* label;
        std::vector<Span> spans;
        int columns;
        std::vector<Placement> expected;
        int rows;
    };
    const Case cases[] = {
        {"nothing", {}, 4, {}, 0},
        {"one column narrows a medium and keeps its rows",
         {M, S},
         1,
         {{0, 0, 1, 2}, {0, 2, 1, 1}},
         3},
        {"zero columns count as one", {M}, 0, {{0, 0, 1, 2}}, 2},
        {"two mediums then smalls below them",
         {M, M, S, S},
         4,
         {{0, 0, 2, 2}, {2, 0, 2, 2}, {0, 2, 1, 1}, {1, 2, 1, 1}},
         3},
        {"a later small fills the hole a medium left",
         {S, M, S},
         2,
         {{0, 0, 1, 1}, {0, 1, 2, 2}, {1, 0, 1, 1}},
         3},
        {"smalls fill the column beside a large first",
         {L, S, S, S, S},
         3,
         {{0, 0, 2, 3}, {2, 0, 1, 1}, {2, 1, 1, 1}, {2, 2, 1, 1}, {0, 3, 1, 1}},
         4},
        {"a span with no rows takes one", {Span{1, 0}}, 3, {{0, 0, 1, 1}}, 1},
        {"an earlier tile never moves",
         {S, S, S, L},
         4,
         {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {0, 1, 2, 3}},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each tile takes the first free spot that fits, scanning rows from the top. In the last
        // case three smalls leave only column 3 free in row 0, so the two-wide large goes to row 1
        // and ends the grid at 4 rows.
        const auto placed = TileGrid::placements(c.spans, c.columns);
        EXPECT_EQ(placed, c.expected);
        EXPECT_EQ(TileGrid::rowCount(placed), c.rows);
    }
}

TEST(TileGridTests, RowsStretchToFillButStayWithinBounds) {
    struct Case {
        const char* label;
        std::optional<double> available;
        int rows;
        double cell;
    };
    // Gutters come off the available height before it is shared out. For 500 and 3 rows, (500 −
    // 24) ÷ 3 = 158.67 exceeds the cap of 96 × 1.6 = 153.6, which floors to 153.
    const Case cases[] = {
        {"no available height", std::nullopt, 3, 96},       {"no rows", 500.0, 0, 96},
        {"capped at 1.6 times and floored", 500.0, 3, 153}, {"never below nominal", 200.0, 3, 96},
        {"stretched within the cap", 350.0, 3, 108},  // (350 − 24) ÷ 3 = 108.67
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TileGrid::cellHeight(96, 12, c.available, c.rows), c.cell);
    }
}

TEST(TileGridTests, LayoutFramesFollowCellsAndGutters) {
    // Four columns of (636 − 36) ÷ 4 = 150 at width 636.
    const auto layout = TileGrid::layout({M, S, S, L}, 636, 96, 12, 500.0);
    EXPECT_EQ(layout.columns, 4);
    // medium (0,0), small (2,0), small (3,0), large (2,1)… rows 0–3 ⇒ 4 rows
    const double cell = std::floor(std::min(96 * 1.6, (500.0 - 36) / 4));
    // Here the share wins over the cap: 464 ÷ 4 = 116 is below 153.6, so the rows and gutters fill
    // the 500 exactly. Flooring keeps the cell whole, which lets the doubles be compared for
    // equality.
    EXPECT_EQ(layout.cell, cell);
    EXPECT_EQ(layout.height, cell * 4 + 36);
    const std::vector<TileGrid::Rect> frames = {
        {0, 0, 312, cell * 2 + 12},
        {324, 0, 150, cell},
        {486, 0, 150, cell},
        {324, cell + 12, 312, cell * 3 + 24},
    };
    EXPECT_EQ(layout.frames, frames);

    // With no tiles the height is 0 even though 500 is available, so neither a row nor a gutter is
    // counted.
    const auto empty = TileGrid::layout({}, 636, 96, 12, 500.0);
    EXPECT_EQ(empty.height, 0);
    EXPECT_TRUE(empty.frames.empty());
}

}  // namespace
}  // namespace quillmere
