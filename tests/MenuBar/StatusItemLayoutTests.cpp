/*
 * Checks the arithmetic that places a tray item's graphic, text and badge, by giving the layout
 * functions plain numbers and comparing what they return with worked-out widths, points and
 * rectangles. The earlier tests follow how one result feeds the next: graphicWidth into
 * composedWidth, twoLineTextWidth into twoLineWidth, glyphBox into glyphOrigin and badgeRect. The
 * later ones cover the square cell, split into a caption band and a content area that holds the
 * lines or a graphic. The y axis grows upwards, so a larger y is nearer the top. Expected
 * coordinates are whole or half points, which a double holds exactly, so EXPECT_EQ can compare
 * them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "App/MenuBar/StatusItemLayout.h"

namespace quillmere {
namespace {

namespace L = StatusItemLayout;

TEST(StatusItemLayoutTests, ItemWidthsFromMeasuredTextsAndGraphics) {
    struct Case {
        const char* name;
        L::Graphic graphic;
        double glyphSlot;
        double textWidth;
        double width;
    };
    // The 4-point gap counts only between two parts that both have a width: 18 + 4 + 37 = 59, but
    // 28 or 37 alone when the other part is 0. The slot matters to the glyph only; sparkline, bar
    // and pie bring their own widths of 28, 5 and 13, so 28 + 4 + 37 = 69.
    const Case cases[] = {
        {"glyph and value, 4 points apart", L::Graphic::glyph, 18, 37, 59},
        {"no widest texts: the graphic alone", L::Graphic::sparkline, 0, 0, 28},
        {"every symbol failed: the text alone", L::Graphic::glyph, 0, 37, 37},
        {"sparkline", L::Graphic::sparkline, 18, 37, 69},
        {"bar", L::Graphic::tinyBar, 18, 37, 46},
        {"pie", L::Graphic::pie, 18, 37, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(L::composedWidth(c.textWidth, L::graphicWidth(c.graphic, c.glyphSlot)), c.width);
    }
}

TEST(StatusItemLayoutTests, GlyphSlotsComeInThreeSizes) {
    struct Case {
        std::optional<double> widest;
        double slot;
    };
    // A width moves up to the next slot, so 21 takes 24 and 25.3 takes 26. No width at all gives
    // 0, which drops the graphic from the item, while a NaN width still gets the smallest slot.
    const Case cases[] = {
        {std::nullopt, 0},  // nothing loaded
        {12, 18},
        {17.2, 18},
        {21, 24},
        {25.3, 26},
        {std::numeric_limits<double>::quiet_NaN(), 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widest ? *c.widest : -1);
        EXPECT_EQ(L::glyphSlotWidth(c.widest, 13), c.slot);
    }
}

TEST(StatusItemLayoutTests, TwoLineWidths) {
    struct Case {
        const char* name;
        double stacked, single, glyph, prefix;
        double width;
    };
    // Without a glyph the stacked width alone counts, even when the single line is wider; with
    // one, the wider of the two does. A prefix adds its width and 2 points, a glyph its width and
    // 4: 40 + 8 + 2 = 50, 18 + 4 + 55 = 77, and 18 + 4 + 8 + 2 + 60 = 92.
    const Case cases[] = {
        {"prefixes and two lines", 40, 55, 0, 8, 50},
        {"a glyph lets the single line set the width", 40, 55, 18, 0, 77},
        {"stacked wider than the single line", 60, 55, 18, 8, 92},
        {"nothing but text", 40, 55, 0, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            L::twoLineWidth(L::twoLineTextWidth(c.stacked, c.single, c.glyph), c.glyph, c.prefix),
            c.width);
    }
}

TEST(StatusItemLayoutTests, GlyphBoxBadgeAndText) {
    const LayoutRect graphic{0, 0, 18, 22};
    const LayoutRect box = L::glyphBox(graphic, 13.5);
    EXPECT_EQ(box, (LayoutRect{2, 0, 13.5, 22}));             // round(9 - 6.75) = 2
    EXPECT_EQ(L::glyphOrigin(box, 13), (LayoutPoint{2, 5}));  // round(11 - 6.5) = 5 (half away)
    // The badge overhangs the box by one point: the box ends at 2 + 13.5 = 15.5, the badge at 11.5
    // + 5 = 16.5.
    EXPECT_EQ(L::badgeRect(box), (LayoutRect{11.5, 14, 5, 5}));
    // Right-aligned in the whole image, vertically centred.
    EXPECT_EQ(L::rightAlignedText(59, 22, 33.1, 15.1), (LayoutPoint{25, 3}));
}

TEST(StatusItemLayoutTests, SparklinePointsSpanTheSlot) {
    const LayoutRect graphic{0, 0, 28, 22};
    EXPECT_TRUE(L::sparklinePoints({}, graphic).empty());
    // A line needs two points, so a single level gives nothing to draw, just like none.
    EXPECT_TRUE(L::sparklinePoints({14}, graphic).empty());
    const auto points = L::sparklinePoints({0, 14, 28}, graphic);
    ASSERT_EQ(points.size(), 3u);
    // Levels map onto the height between insets of 4 points: 0 lands at 4, 14 halfway at 11, and
    // 28 at 22 - 4 = 18.
    EXPECT_EQ(points[0], (LayoutPoint{0, 4}));
    EXPECT_EQ(points[1], (LayoutPoint{14, 11}));
    EXPECT_EQ(points[2], (LayoutPoint{28, 18}));  // the top level reaches the inset top
}

TEST(StatusItemLayoutTests, BarFillsFromTheBottom) {
    const LayoutRect graphic{0, 0, 5, 22};
    // NaN needs its own check in the code under test: it compares false with both 0 and 1, so
    // limiting the range by comparisons alone would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<float> fraction;
        std::optional<double> fillHeight;
    };
    const Case cases[] = {
        {"none: the outline alone", std::nullopt, std::nullopt},
        {"not a number counts as none", nan, std::nullopt},
        {"0: an empty fill", 0.0f, 0},
        {"half", 0.5f, 6},  // round(11 x 0.5) = 5.5 -> 6
        {"above 1: full", 1.2f, 11},
        {"below 0: empty", -0.3f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bar = L::tinyBar(c.fraction, graphic);
        EXPECT_EQ(bar.outline, (LayoutRect{0.5, 4.5, 4, 13}));
        // Has to stop the test on a mismatch, since the fill is dereferenced below.
        ASSERT_EQ(bar.fill.has_value(), c.fillHeight.has_value());
        if (c.fillHeight) {
            // The fill keeps one point inside the outline on each side, which leaves 4 - 2 = 2 for
            // its width and 13 - 2 = 11 for its full height. Its bottom edge stays at 5.5 whatever
            // the fraction.
            EXPECT_EQ(*bar.fill, (LayoutRect{1.5, 5.5, 2, *c.fillHeight}));
        }
    }
}

TEST(StatusItemLayoutTests, PieWedgeSweepsClockwiseFromTheTop) {
    const LayoutRect graphic{0, 0, 13, 22};
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::optional<float> fraction;
        std::optional<double> sweep;
    };
    // Unlike the bar, where 0 gives a fill of no height, a fraction of 0 gives no wedge here.
    // Other values scale to 360 degrees and stop there: 0.25 gives 90, 1.5 gives 360.
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt},
        {"0 draws the circle alone", 0.0f, std::nullopt},
        {"a quarter", 0.25f, 90},
        {"above 1 is a full disc", 1.5f, 360},
        {"infinite counts as none", inf, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = L::pie(c.fraction, graphic);
        EXPECT_EQ(p.circle, (LayoutRect{0.5, 5.5, 12, 12}));  // round(11 - 6.5) = 5 (half away)
        // Follows the rounded circle, 5.5 + 6 = 11.5, and not the slot's exact middle at 11; a
        // wedge centred on 11 would sit off its circle.
        EXPECT_EQ(p.centre, (LayoutPoint{6.5, 11.5}));
        EXPECT_EQ(p.sweepDegrees, c.sweep);
    }
}

TEST(StatusItemLayoutTests, TwoStackedLines) {
    // The 9-point stacked font measures 11 points high.
    const double l = L::twoLineLineHeight(8.4, 2.2);
    // The sum is brought to a whole point: 8.4 + 2.2 = 10.6 becomes 11, so two lines fill a height
    // of 22.
    EXPECT_EQ(l, 11);
    EXPECT_EQ(L::twoLineBaselineY(22, l, 0), 10);
    // One line height below the first: 10 - 11 = -1.
    EXPECT_EQ(L::twoLineBaselineY(22, l, 1), -1);
    EXPECT_EQ(L::twoLinePrefixX(0), 0);
    // Behind a glyph the prefix starts after the same 4-point gap: 18 + 4 = 22.
    EXPECT_EQ(L::twoLinePrefixX(18), 22);
}

// A square cell splits into a caption band and the content below, with air
// at every edge and between them, at each size a tray gives.
TEST(StatusItemLayoutTests, SquareCellsKeepACaptionBandOverTheirContent) {
    struct Case {
        double side;
        L::SquareCell cell;
    };
    // Heights add up to the side: for 20, margins of 1 + 1, content 12, air 1 and caption 5. At 22
    // and 24 the caption is 6 and the air 2.
    const Case cases[] = {
        {20, {{1, 14, 18, 5}, {1, 1, 18, 12}}},
        {22, {{1, 15, 20, 6}, {1, 1, 20, 12}}},
        {24, {{1, 17, 22, 6}, {1, 1, 22, 14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const L::SquareCell cell = L::captionedSquare(c.side);
        EXPECT_EQ(cell, c.cell);
        EXPECT_GE(cell.caption.minY() - cell.content.maxY(), 1) << "air between caption and value";
        EXPECT_EQ(cell.caption.maxY(), c.side - 1);
    }
    // Two stacked lines share the room under the caption; the upper one is
    // the first.
    EXPECT_EQ(L::squareLine(22, 0), (LayoutRect{1, 7, 20, 6}));
    // Two lines of 6 fill the 12 points of content that a side of 22 leaves.
    EXPECT_EQ(L::squareLine(22, 1), (LayoutRect{1, 1, 20, 6}));
    EXPECT_EQ(L::squareLine(23, 0), (LayoutRect{1, 8, 21, 6}));
    // The badge stands at the caption band's right end, else at the corner.
    EXPECT_EQ(L::squareBadge(22, true), (LayoutRect{16, 16, 5, 5}));
    // Both badges end one point short of the cell's top and right edges: 16 + 5 = 21 for a side of
    // 22, 10 + 5 = 15 for 16.
    EXPECT_EQ(L::squareBadge(16, false), (LayoutRect{10, 10, 5, 5}));
}

TEST(StatusItemLayoutTests, SquareGraphicsFillTheContent) {
    // The content area that captionedSquare gives for a side of 22.
    const LayoutRect area{1, 1, 20, 12};
    struct BarCase {
        const char* name;
        std::optional<float> fraction;
        std::optional<double> fillWidth;
    };
    const BarCase bars[] = {
        {"none: the outline alone", std::nullopt, std::nullopt},
        {"empty", 0.0f, 0},
        {"half, from the left", 0.5f, 9},
        {"above full", 1.2f, 17},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), std::nullopt},
    };
    for (const BarCase& c : bars) {
        SCOPED_TRACE(c.name);
        const L::TinyBar bar = L::squareBar(c.fraction, area);
        EXPECT_EQ(bar.outline, (LayoutRect{1.5, 3.5, 19, 7}));
        ASSERT_EQ(bar.fill.has_value(), c.fillWidth.has_value());
        if (bar.fill) {
            // This bar fills along its width, which has 19 - 2 = 17 points inside the outline:
            // half is 8.5, rounded to 9.
            EXPECT_EQ(bar.fill->width, *c.fillWidth);
            EXPECT_EQ(bar.fill->minX(), 2.5);
        }
    }
    const L::Pie pie = L::squarePie(0.25f, area);
    // The area's height sets the size, 12 less half a point at each edge, and the circle is
    // centred across the width.
    EXPECT_EQ(pie.circle, (LayoutRect{5.5, 1.5, 11, 11}));
    EXPECT_EQ(pie.centre, (LayoutPoint{11, 7}));
    EXPECT_EQ(pie.sweepDegrees, 90);
    // Tests that no sweep is held; an optional holding 0 would convert to true and fail here.
    EXPECT_FALSE(L::squarePie(0.0f, area).sweepDegrees);
    EXPECT_EQ(L::squarePie(3.0f, area).sweepDegrees, 360);

    // A sparkline's top level reaches the content's top; higher levels stay.
    const auto points = L::squareSparklinePoints({0, 14, 28, 60}, area, 28);
    ASSERT_EQ(points.size(), 4U);
    // Level 14 of 28 rises half of the 12 points, 1 + 6 = 7; 60 is held at the top, 13, so a spike
    // cannot leave the area.
    EXPECT_EQ(points[0], (LayoutPoint{1, 1}));
    EXPECT_EQ(points[1].y, 7);
    EXPECT_EQ(points[2].y, 13);
    EXPECT_EQ(points[3], (LayoutPoint{21, 13}));
    EXPECT_TRUE(L::squareSparklinePoints({5}, area, 28).empty());
    // A top level of 0 leaves no scale to divide by, so there are no points.
    EXPECT_TRUE(L::squareSparklinePoints({5, 6}, area, 0).empty());
}

}  // namespace
}  // namespace quillmere
