/*
 * Checks the live chart's layout arithmetic, first through the separate helpers and then through
 * layoutLiveChart, which combines them into a frame. Readings go into a ring buffer, a series
 * points at that buffer, and the settings gather series, scale, style and thresholds. The newest
 * reading sets the time at the plot's right edge, and older ones lie to its left. The y axis
 * points up, so maxY is the top of the plot and minY the bottom. Most expected numbers follow from
 * fixed text metrics and from a dot 5 points wide.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "App/Models/LiveChartGeometry.h"

namespace quillmere {
namespace {

using namespace LiveChart;

// Timestamp units in one second. Origins are given in these units, while window lengths stay in
// plain seconds, as in 120 * second beside 60.
constexpr std::uint64_t second = 1'000'000'000;

// A buffer of (seconds, value) readings.
std::unique_ptr<MetricRingBuffer> bufferOf(const std::vector<std::pair<double, float>>& readings) {
    // The capacity of 300 is far above what a test here appends, so no reading is pushed out.
    auto buffer = std::make_unique<MetricRingBuffer>(300);
    for (const auto& [t, v] : readings) {
        // The product is a double until the cast, so fractions survive: 3.5 becomes 3'500'000'000.
        // The gap test needs that for its 2.5 second case. Times must not be negative, as the
        // timestamp is unsigned.
        buffer->append(static_cast<std::uint64_t>(t * second), v);
    }
    return buffer;
}

// The series borrows the buffer by pointer, so the buffer must outlive the series and the settings
// that hold it.
Series primary(const MetricRingBuffer& history) {
    Series s;
    s.history = &history;
    s.isPrimary = true;
    return s;
}

// Fixed metrics keep the expected frames independent of installed fonts. Width is 7 for each byte,
// so "50%" is 21 wide, and a character of several bytes counts several times.
Metrics metrics() {
    Metrics m;
    m.hintLineHeight = 12;
    m.labelLineHeight = 13;
    m.labelTextWidth = [](const std::string& text) {
        return 7.0 * static_cast<double>(text.size());
    };
    return m;
}

TEST(LiveChartGeometryTests, PlotRectangleByStyle) {
    // The width loses 3.5 in each style. The standard style leaves 4 above and below (72 - 8 =
    // 64), the sparkline 1.5 (72 - 3 = 69). On the page, the bottom 20 is that 4 plus the strip of
    // 16, and 200 - 20 - 4 gives 176.
    EXPECT_EQ(plotRect(300, 72, Style::standard, 12), (LayoutRect{0, 4, 296.5, 64}));
    EXPECT_EQ(plotRect(300, 72, Style::sparkline, 12), (LayoutRect{0, 1.5, 296.5, 69}));
    // The page leaves a strip of the hint height plus 4 at the bottom.
    EXPECT_EQ(plotRect(300, 200, Style::page, 12), (LayoutRect{0, 20, 296.5, 176}));
}

TEST(LiveChartGeometryTests, GridlinesSitOnWholePointsPlusHalfTheirWidth) {
    // A height of 63 puts the lines at 4, 35.5 and 67, so the middle one has to be rounded before
    // half the line width is added.
    const LayoutRect plot{0, 4, 296.5, 63};
    EXPECT_EQ(gridLineYs(plot, 0.5), (std::vector<double>{4.25, 36.25, 67.25}));  // 35.5 -> 36
    EXPECT_EQ(gridLineYs(plot, 1), (std::vector<double>{4.5, 36.5, 67.5}));
}

TEST(LiveChartGeometryTests, NiceMaximum) {
    // A peak that is zero or not finite gives no scale of its own. The result is then the current
    // maximum or 1000, whichever is larger: 5000 stays, 500 becomes 1000.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float peak;
        float current;
        float maximum;
    };
    // The maximum stays put while the peak lies between 0.4 of it and the maximum itself, both
    // ends included: 500 is kept for peaks from 200 to 500. This stops the scale from jumping with
    // small changes. Outside that band the peak is rounded up to 1, 2 or 5 times a power of ten:
    // 199 gives 200, 600 gives 1000 and 0.3 gives 0.5.
    const Case cases[] = {
        {"all zero", 0, 0, 1000},
        {"zero keeps a larger maximum", 0, 5000, 5000},
        {"zero with a smaller maximum", 0, 500, 1000},
        {"peak at the maximum keeps it", 500, 500, 500},
        {"peak falling to 0.4 keeps it", 200, 500, 500},
        {"peak below 0.4 drops", 199, 500, 200},
        {"peak above rises", 600, 500, 1000},
        {"first small peak", 0.3f, 0, 0.5f},
        {"exact power of ten", 100, 0, 100},
        {"step of two", 130, 0, 200},
        {"infinite peak counts as none", inf, 0, 1000},
        {"not a number counts as none", nan, 500, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(niceMaximum(c.peak, c.current), c.maximum);
    }
}

TEST(LiveChartGeometryTests, WindowPeakIgnoresOldAndNonFiniteReadings) {
    const float inf = std::numeric_limits<float>::infinity();
    const auto history = bufferOf({{10, 900}, {100, 20}, {110, inf}, {120, 40}});
    // With the origin at 120 s the window starts at 60 s, so the readings 20 and 40 are the ones
    // that compete for the peak.
    const std::vector<Series> series{primary(*history)};
    EXPECT_EQ(timeOrigin(series), 120 * second);
    // 900 is older than the 60 s window; the infinite reading is no reading.
    EXPECT_FLOAT_EQ(windowPeak(series, 120 * second, 60), 40);
    EXPECT_FLOAT_EQ(windowPeak({}, 0, 60), 0);
}

TEST(LiveChartGeometryTests, OneInfiniteReadingDoesNotFlattenTheChart) {
    const float inf = std::numeric_limits<float>::infinity();
    const auto history = bufferOf({{1, 300}, {2, inf}, {3, 400}});
    Settings settings;
    settings.series = {primary(*history)};
    settings.scale = Scale::automaticScale();
    // Passed by reference: the layout reads the previous maximum from it and writes the new one
    // back, so a caller keeps it between frames. Zero means there is none yet. The finite peak of
    // 400 rounds up to 500.
    float automaticMaximum = 0;
    const Frame frame = layoutLiveChart(settings, 300, 72, 0.5, metrics(), automaticMaximum);
    EXPECT_FLOAT_EQ(frame.maximum, 500);
    EXPECT_FLOAT_EQ(automaticMaximum, 500);
    ASSERT_EQ(frame.lines.size(), 1u);
    // The infinite reading is left out of the path as well as of the scale.
    EXPECT_EQ(frame.lines[0].paths.pointCount, 2);
}

TEST(LiveChartGeometryTests, LineRisesToMidHeightWithItsLabel) {
    const auto history = bufferOf({{1, 0.25f}, {2, 0.5f}});
    Settings settings;
    settings.series = {primary(*history)};
    float automaticMaximum = 0;
    const Frame frame = layoutLiveChart(settings, 300, 72, 0.5, metrics(), automaticMaximum);
    ASSERT_TRUE(frame.hasArea);
    const LayoutRect& plot = frame.plot;
    ASSERT_EQ(frame.lines.size(), 1u);
    const SeriesPaths& paths = frame.lines[0].paths;
    ASSERT_EQ(paths.segments.size(), 1u);
    // The newest reading lies exactly on the right edge. The default scale ends at 1, so 0.5 falls
    // at mid height.
    EXPECT_EQ(paths.segments[0].back(), (LayoutPoint{plot.maxX(), plot.midY()}));
    // One second is a sixtieth of the 60 s window, so the older point lies 296.5 / 60, about 4.94,
    // to the left.
    EXPECT_DOUBLE_EQ(paths.segments[0].front().x, plot.maxX() - plot.width / 60);
    ASSERT_TRUE(frame.dot);
    EXPECT_EQ(*frame.dot, (LayoutRect{plot.maxX() - 2.5, plot.midY() - 2.5, 5, 5}));
    ASSERT_TRUE(frame.valueLabel);
    EXPECT_EQ(frame.valueLabel->text, "50%");
    // Right edge at the dot's right edge, above the dot.
    EXPECT_DOUBLE_EQ(frame.valueLabel->frame.maxX(), plot.maxX() + 2.5);
    // The 4.5 is the dot's radius of 2.5 plus a gap of 2.
    EXPECT_DOUBLE_EQ(frame.valueLabel->frame.y, plot.midY() + 4.5);
    // An index into the frame's lines, not a line itself.
    EXPECT_EQ(frame.fillLine, std::optional<std::size_t>(0));
}

TEST(LiveChartGeometryTests, GapsBreakTheLine) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, float>> readings;
        std::size_t segments;
    };
    // With 1 as the fifth argument of seriesPaths, readings up to 2.5 s apart are joined and 3 s
    // breaks the line. In the last case the dropped reading leaves 2 s between its neighbours at 1
    // and 3, which still joins, so there is one segment.
    const Case cases[] = {
        {"one second apart", {{1, 0.1f}, {2, 0.2f}, {3, 0.3f}}, 1},
        {"three seconds apart breaks", {{1, 0.1f}, {2, 0.2f}, {5, 0.3f}, {6, 0.3f}}, 2},
        {"exactly 2.5 seconds joins", {{1, 0.1f}, {3.5, 0.2f}}, 1},
        {"a reading that is not a number leaves a hole",
         {{1, 0.1f}, {2, std::numeric_limits<float>::quiet_NaN()}, {3, 0.2f}, {4, 0.2f}},
         1},
    };
    const LayoutRect plot{0, 4, 296.5, 64};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto history = bufferOf(c.readings);
        // The newest reading is the origin, so each case needs at least one reading. The last
        // argument is the maximum.
        const auto paths = seriesPaths(*history, plot, history->last()->timestamp, 60, 1, 1);
        EXPECT_EQ(paths.segments.size(), c.segments);
    }
}

TEST(LiveChartGeometryTests, PointsOutsideTheWindowOrAboveTheMaximum) {
    const auto history = bufferOf({{0, 0.9f}, {50, 2}, {100, -1}, {110, 0.5f}});
    const LayoutRect plot{0, 4, 296.5, 64};
    const auto paths = seriesPaths(*history, plot, 110 * second, 60, 5, 1);
    // The window runs from 50 to 110 s and includes its start, so the reading at exactly 50 s is
    // kept.
    ASSERT_EQ(paths.pointCount, 3);  // the reading at 0 s is older than the window
    EXPECT_DOUBLE_EQ(paths.segments[0][0].y, plot.maxY());  // clamped to the top
    // The 50 s between the first two kept readings break the line, so the reading at 100 s opens
    // the second segment.
    EXPECT_DOUBLE_EQ(paths.segments[1][0].y, plot.minY());  // clamped to the bottom
    // A maximum of 0 puts every point on the bottom line.
    const auto flat = seriesPaths(*history, plot, 110 * second, 60, 5, 0);
    EXPECT_DOUBLE_EQ(flat.lastPoint->y, plot.minY());
}

TEST(LiveChartGeometryTests, EmptyChartShowsGridAndThresholdsOnly) {
    // The buffer exists but holds nothing. Gridlines and thresholds depend on the plot and the
    // settings alone, while the dot and its label need a reading.
    const auto empty = bufferOf({});
    Settings settings;
    settings.series = {primary(*empty)};
    settings.thresholds = {{0.8f, StatusLevel::high, "High load"}};
    settings.metricName = "CPU";
    float automaticMaximum = 0;
    const Frame frame = layoutLiveChart(settings, 300, 72, 0.5, metrics(), automaticMaximum);
    EXPECT_EQ(frame.gridYs.size(), 3u);
    EXPECT_EQ(frame.thresholdYs.size(), 1u);
    EXPECT_FALSE(frame.dot);
    EXPECT_FALSE(frame.valueLabel);
    EXPECT_EQ(frame.spokenText, "CPU chart, no data. High load");
}

TEST(LiveChartGeometryTests, ThresholdAboveTheMaximumSitsAtTheTopWithItsCaptionBelow) {
    const auto history = bufferOf({{1, 0.2f}});
    Settings settings;
    settings.series = {primary(*history)};
    settings.style = Style::page;
    settings.thresholds = {{0.7f, StatusLevel::elevated, "Elevated"},
                           {1.5f, StatusLevel::critical, "Critical"}};
    float automaticMaximum = 0;
    const Frame frame = layoutLiveChart(settings, 300, 200, 0.5, metrics(), automaticMaximum);
    const LayoutRect& plot = frame.plot;
    ASSERT_EQ(frame.thresholdYs.size(), 2u);
    // The threshold of 1.5 is held at the maximum of 1 and does not leave the plot.
    EXPECT_EQ(frame.thresholdYs[1], plot.maxY() + 0.5);
    // The reading of 0.2 reaches neither threshold, so level and caption do not depend on one
    // being crossed; the higher threshold supplies both.
    EXPECT_EQ(frame.thresholdLevel, StatusLevel::critical);
    ASSERT_TRUE(frame.thresholdCaption);
    EXPECT_EQ(frame.thresholdCaption->text, "Critical");
    // The caption starts 14 below the top: its line height of 12 plus a gap of 2.
    EXPECT_EQ(frame.thresholdCaption->frame, (LayoutRect{0, plot.maxY() - 14, plot.width / 2, 12}));
    ASSERT_TRUE(frame.startHint && frame.endHint);
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the last escape would swallow the 60.
    EXPECT_EQ(frame.startHintText,
              "\xE2\x88\x92"
              "60 s");
    EXPECT_EQ(frame.endHint->maxX(), plot.maxX());
}

TEST(LiveChartGeometryTests, SparklineDrawsNoFurniture) {
    const auto history = bufferOf({{1, 0.2f}, {2, 0.4f}});
    Settings settings;
    settings.series = {primary(*history)};
    settings.style = Style::sparkline;
    settings.thresholds = {{0.5f, StatusLevel::high, "High"}};
    float automaticMaximum = 0;
    const Frame frame = layoutLiveChart(settings, 100, 28, 0.5, metrics(), automaticMaximum);
    EXPECT_TRUE(frame.gridYs.empty());
    // A threshold is set above, so the empty list comes from the style and not from missing input.
    EXPECT_TRUE(frame.thresholdYs.empty());
    EXPECT_FALSE(frame.thresholdCaption);
    EXPECT_FALSE(frame.valueLabel);
    EXPECT_TRUE(frame.dot);
    EXPECT_TRUE(frame.fillLine);
}

TEST(LiveChartGeometryTests, ValueLabelStaysInsideThePlot) {
    // The label's right edge is the dot's centre plus 2.5, so x is 200 + 2.5 - 30 = 172.5. Above
    // the dot it would reach 66 + 4.5 + 16 = 86.5, past the top at 68, so it goes below, at 66 -
    // 4.5 - 16 = 45.5. The bottom limit is the view's 0, not the plot's 4.
    const LayoutRect plot{0, 4, 296.5, 64};
    // Near the top it goes below the dot.
    EXPECT_EQ(valueLabelFrame({200, 66}, 30, 16, plot), (LayoutRect{172.5, 45.5, 30, 16}));
    // Near the left edge it starts at minX.
    EXPECT_EQ(valueLabelFrame({5, 20}, 30, 16, plot).x, 0);
    // A label pushed below the view rests on the bottom edge.
    EXPECT_EQ(valueLabelFrame({100, 20}, 30, 80, plot).y, 0);
}

TEST(LiveChartGeometryTests, AStalePrimarySeriesHasNoDotButIsStillSpoken) {
    // The newest reading of any series sets the origin, here 100 s. The primary series' reading at
    // 1 s is therefore outside the window, though its history still has a last value to speak.
    const auto stale = bufferOf({{1, 0.3f}});
    const auto current = bufferOf({{100, 0.6f}});
    Settings settings;
    settings.metricName = "Network";
    Series other;
    other.history = current.get();
    other.name = "Upload";
    settings.series = {primary(*stale), other};
    float automaticMaximum = 0;
    const Frame frame = layoutLiveChart(settings, 300, 72, 0.5, metrics(), automaticMaximum);
    EXPECT_FALSE(frame.dot);
    EXPECT_FALSE(frame.valueLabel);
    EXPECT_EQ(frame.spokenText, "Network at 30%. Upload at 60%");
}

TEST(LiveChartGeometryTests, WindowLabels) {
    const std::string minus = "\xE2\x88\x92";
    // Below 120 the seconds are cut to a whole number, so 119.9 shows as 119. From 120 on the
    // label uses minutes, rounded: 150 s is 2.5 minutes and shows as 3.
    EXPECT_EQ(windowLabel(60), minus + "60 s");
    EXPECT_EQ(windowLabel(119), minus + "119 s");
    EXPECT_EQ(windowLabel(119.9), minus + "119 s");
    EXPECT_EQ(windowLabel(120), minus + "2 min");
    EXPECT_EQ(windowLabel(150), minus + "3 min");
    EXPECT_EQ(windowLabel(300), minus + "5 min");
}

TEST(LiveChartGeometryTests, SpokenSummary) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, float>> readings;
        std::string summary;
    };
    // The comparison looks back at most 60 s: with readings at 0, 100 and 160 s it uses the one at
    // 100 and calls it a minute ago. Other distances are rounded to whole seconds, so 29.5 is
    // spoken as 30, and 1 takes the singular.
    const Case cases[] = {
        {"no data", {}, "CPU chart, no data"},
        {"one reading", {{5, 0.42f}}, "CPU at 42%"},
        {"rising", {{10, 0.3f}, {22, 0.42f}}, "CPU at 42%, up from 30% 12 seconds ago"},
        {"falling", {{10, 0.5f}, {20, 0.42f}}, "CPU at 42%, down from 50% 10 seconds ago"},
        {"steady", {{10, 0.42f}, {20, 0.42f}}, "CPU at 42%, steady at 42% 10 seconds ago"},
        {"one second back", {{10, 0.3f}, {11, 0.42f}}, "CPU at 42%, up from 30% 1 second ago"},
        {"a minute back at most",
         {{0, 0.9f}, {100, 0.1f}, {160, 0.2f}},
         "CPU at 20%, up from 10% a minute ago"},
        {"before the first minute",
         {{0.5, 0.1f}, {30, 0.2f}},
         "CPU at 20%, up from 10% 30 seconds ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto history = bufferOf(c.readings);
        Settings settings;
        settings.metricName = "CPU";
        settings.series = {primary(*history)};
        EXPECT_EQ(spokenSummary(settings), c.summary);
    }
    // No series at all is spoken in the same way as a series without readings.
    Settings none;
    none.metricName = "GPU";
    EXPECT_EQ(spokenSummary(none), "GPU chart, no data");
}

TEST(LiveChartGeometryTests, TooSmallToDrawLeavesTheFrameEmpty) {
    Settings settings;
    float automaticMaximum = 0;
    // A height of 8 is used up by the margins of 4 and 4, and a width of 3 is less than the 3.5
    // taken from it, so neither leaves an area to plot.
    EXPECT_FALSE(layoutLiveChart(settings, 300, 8, 0.5, metrics(), automaticMaximum).hasArea);
    EXPECT_FALSE(layoutLiveChart(settings, 3, 72, 0.5, metrics(), automaticMaximum).hasArea);
}

}  // namespace
}  // namespace quillmere
