/*
 * Pins down how recorded history becomes what a chart shows: its groups and lines, the wording of
 * values, the merging of points and the limits of the axes. Raw points go through
 * historyPlotPoints, which merges them into buckets, numbers them and splits them into segments at
 * long gaps; the results become the points of a chart's lines. Several tests pick groups by index
 * and so depend on the order that the first test fixes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "App/Desktop/HistoryChartGroup.h"
#include "App/Desktop/HistoryRange.h"

namespace quillmere {
namespace {

using Date = HistoryPlotPoint::Date;

Date at(double seconds) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}

double seconds(Date date) { return std::chrono::duration<double>(date.time_since_epoch()).count(); }

TEST(HistoryChartGroupTests, GroupsFollowTheBatteryFlagAndKeepTheirOrder) {
    std::vector<std::string> ids;
    for (const auto& group : HistoryChartGroup::groups(true)) {
        ids.push_back(group.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"cpu", "clusters", "gpu", "memory", "memory-pressure",
                                             "network", "disk", "disk-free", "power", "thermal",
                                             "battery"}));
    // Battery comes last, so leaving it out moves no other group and an index means the same with
    // either flag.
    const auto noBattery = HistoryChartGroup::groups(false);
    ASSERT_EQ(noBattery.size(), 10u);
    EXPECT_EQ(noBattery.back().id, "thermal");
}

// An empty chart says why when the machine gives none of its series any
// readings, with the reason of its first; any series that may read leaves
// the plain empty text.
TEST(HistoryChartGroupTests, AnEmptyChartSaysWhyWhenNoneOfItsSeriesCanBeRead) {
    const auto groups = HistoryChartGroup::groups(false);
    const auto power =
        *std::find_if(groups.begin(), groups.end(), [](const auto& g) { return g.id == "power"; });
    ASSERT_GE(power.lines.size(), 2u);
    const auto& first = power.lines[0].key;
    const auto& second = power.lines[1].key;
    const std::string cannot = "Power readings are not available on this computer";
    const struct {
        const char* name;
        std::unordered_map<SeriesKey, std::string> reasons;
        std::string text;
    } cases[] = {
        {"no reasons", {}, "No readings in this range"},
        {"every series", {}, cannot},
        {"one series only", {{first, cannot}}, "No readings in this range"},
        {"another chart's series",
         {{groups[0].lines[0].key, "CPU gone"}},
         "No readings in this range"},
    };
    // Taken by copy, because the cases are const and the every-series row gets its reasons only in
    // this loop.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text == cannot) {
            for (const auto& line : power.lines) {
                // The second line gets a different reason, so a chart that took its text from that
                // line instead of the first would read "other" and fail.
                c.reasons.emplace(line.key, line.key == second ? "other" : cannot);
            }
        }
        HistoryChartData chart{power, {}};
        for (const auto& line : power.lines) {
            chart.lines.push_back({line, {}});
        }
        // An old reason is already set, so explain has to replace or clear it; otherwise the rows
        // that expect the plain text would show "stale".
        chart.unavailableReason = "stale";
        chart.explain(c.reasons);
        EXPECT_EQ(chart.emptyText(), c.text);
    }
}

TEST(HistoryChartGroupTests, LineIdentitiesKeepTheDotOfAnEmptyLabel) {
    // Indexes 0, 1, 7 and 8 are cpu, clusters, disk-free and power. An identity does not start
    // with the group's id: the line from clusters begins with cpu-clusters, the one from disk-free
    // with disk.
    const auto groups = HistoryChartGroup::groups(true);
    const HistoryLineData total{groups[0].lines[0], {}};
    const HistoryLineData performance{groups[1].lines[0], {}};
    const HistoryLineData startup{groups[7].lines[0], {}};
    EXPECT_EQ(total.identity(), "cpu.total.");
    EXPECT_EQ(performance.identity(), "cpu-clusters.active.performance");
    EXPECT_EQ(startup.identity(), "disk.free.startup");
    // The stacked CPU and power lines fade in the stacking order.
    EXPECT_EQ(groups[0].lines[2].opacity, 0.45);
    EXPECT_EQ(groups[8].lines[1].opacity, 0.7);
    EXPECT_EQ(groups[8].lines[0].key.scale, 0.001);
}

TEST(HistoryChartGroupTests, ValueTexts) {
    struct Case {
        HistoryFormat format;
        double value;
        const char* text;
    };
    // Percentages are held between 0 and 1, so 1.7 reads 100%. Memory pressure goes to the nearest
    // level, with 1.5 going up to Critical, and a negative value counts as the lowest; thermal
    // levels 5 and -1 get a fallback text instead. Bytes count in steps of 1024 and storage in
    // steps of 1000, so 1536 * 1024 * 1024 and 1.5e9 both read 1.50 GB.
    const Case cases[] = {
        {HistoryFormat::percent, 0.42, "42%"},
        {HistoryFormat::percent, 1.7, "100%"},
        {HistoryFormat::percent, -0.2, "0%"},
        {HistoryFormat::memoryPressure, 1.5, "Critical"},
        {HistoryFormat::memoryPressure, 0.49, "Normal"},
        {HistoryFormat::memoryPressure, 1.2, "Warning"},
        {HistoryFormat::memoryPressure, -3, "Normal"},
        {HistoryFormat::thermalPressure, 0, "Nominal"},
        {HistoryFormat::thermalPressure, 2.5, "Trapping"},
        {HistoryFormat::thermalPressure, 4, "Sleeping"},
        {HistoryFormat::thermalPressure, 5, "\xE2\x80\x94"},
        {HistoryFormat::thermalPressure, -1, "\xE2\x80\x94"},
        {HistoryFormat::bytes, 1536.0 * 1024 * 1024, "1.50 GB"},
        {HistoryFormat::storage, 1.5e9, "1.50 GB"},
        {HistoryFormat::rate, 50e6, "50.0 MB/s"},
        {HistoryFormat::watts, 12.34, "12.3 W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.format)) + " " + std::to_string(c.value));
        EXPECT_EQ(historyFormatText(c.format, c.value), c.text);
    }
}

TEST(HistoryChartGroupTests, DownsampleMergesIntoWeightedBucketCentres) {
    // Fields are time, minimum, average, maximum and count. The latest point stands first, so the
    // result is in time order only if the merge sorts.
    const std::vector<HistoryPoint> points{
        {105.0, 1, 1, 1, 1}, {100.0, 5, 10, 12, 1}, {103.0, 15, 20, 30, 3}};
    const auto merged = downsampleHistoryPoints(points, 5);
    ASSERT_EQ(merged.size(), 2u);
    // The points at 100 and 103 share the bucket from 100 to 105, centred on 102.5. Their average
    // is weighted by count, (10 * 1 + 20 * 3) / 4 = 17.5, while minimum and maximum take the
    // extremes 5 and 30. The point at 105 lies on the boundary and opens the next bucket.
    EXPECT_EQ(merged[0], (HistoryPoint{102.5, 5, 17.5, 30, 4}));
    EXPECT_EQ(merged[1].time, 107.5);

    // No width: unchanged, not even sorted.
    EXPECT_EQ(downsampleHistoryPoints(points, 0), points);
    // A bucket whose counts are all zero does not divide by zero.
    const auto zero = downsampleHistoryPoints({{1, 2, 3, 4, 0}, {2, 2, 5, 4, 0}}, 5);
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_EQ(zero[0].avg, 0);
}

TEST(HistoryChartGroupTests, SegmentsBreakOnlyAfterStepsLongerThanTheGapLimit) {
    const auto& hour = traits(HistoryRange::hour);
    struct Case {
        const char* label;
        double gap;
        int segments;
    };
    const Case cases[] = {{"50 s step breaks", 50, 2}, {"exactly 45 s joins", 45, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Bucket starts chosen so merging at 5 s keeps each point alone.
        std::vector<HistoryPoint> points;
        double t = 1000;
        for (int i = 0; i < 4; ++i, t += 10) {
            points.push_back(HistoryPoint::single(t, 0.5f));
        }
        // The loop left t at 1040, 10 s past the last point, so taking 10 off makes the step from
        // 1030 exactly the case's gap: 1080 for 50 s, 1075 for 45 s.
        t += c.gap - 10;
        for (int i = 0; i < 3; ++i, t += 10) {
            points.push_back(HistoryPoint::single(t, 0.5f));
        }
        const auto plot = historyPlotPoints(points, hour.plotMergeWidth, hour.gapLimit);
        ASSERT_EQ(plot.size(), 7u);
        EXPECT_EQ(plot.back().segment + 1, c.segments);
        EXPECT_EQ(plot.back().id, 6);
        EXPECT_EQ(seconds(plot.front().date), 1002.5);
    }
}

// A restart leaves no samples for a while (42 s down; the recorded step
// over it is 46 s). Every range that plots the recorder's samples shows it
// as a gap, wherever it falls against the range's merge buckets: merging to
// bucket middles must not pull the two sides within the limit, and no
// bucket may hold samples from both sides.
TEST(HistoryChartGroupTests, ARestartsDowntimeIsAGapInEveryRangeWhateverItsPhase) {
    for (const HistoryRange range : allHistoryRanges) {
        const auto& t = traits(range);
        if (t.readsStoredBuckets) {
            continue;  // stored 10 s buckets, with gap limits of their own
        }
        for (double phase = 0; phase < 5; phase += 0.25) {
            SCOPED_TRACE(std::string(t.title) + ", last sample " + std::to_string(phase) +
                         " s into a 5 s bucket");
            std::vector<HistoryPoint> points;
            const double lastBefore = 1000 + phase;
            for (double time = lastBefore - 30; time <= lastBefore; time += 1) {
                points.push_back(HistoryPoint::single(time, 0.25f));
            }
            // With 5 s buckets and phase 0, the samples at 1000 and 1046 have bucket middles
            // 1002.5 and 1047.5, only 45 s apart, and the hour range joins a step of 45 s. The gap
            // therefore has to be found from the samples' own 46 s step.
            const double firstAfter = lastBefore + 46;
            for (double time = firstAfter; time <= firstAfter + 30; time += 1) {
                points.push_back(HistoryPoint::single(time, 0.75f));
            }
            const auto plot = historyPlotPoints(points, t.plotMergeWidth, t.gapLimit);
            ASSERT_FALSE(plot.empty());
            EXPECT_EQ(plot.back().segment, 1) << "one gap, two segments";
            for (const auto& p : plot) {
                // Both values are exact as floats and an average across the gap would lie between
                // them, so plain equality reveals a mixed bucket.
                EXPECT_EQ(p.value, p.segment == 0 ? 0.25f : 0.75f)
                    << "a point mixes both sides of the gap at " << seconds(p.date);
            }
        }
    }
}

TEST(HistoryChartGroupTests, PointAtATimeFallsBackToTheNearestEarlierOrTheFirst) {
    HistoryLineData line{HistoryChartGroup::groups(false)[0].lines[0], {}};
    // A line with no points has nothing to fall back to, so callers must check the result before
    // using it.
    EXPECT_FALSE(line.point(at(5)));
    line.points = historyPlotPoints(
        {HistoryPoint::single(10, 0.1f), HistoryPoint::single(20, 0.2f), HistoryPoint::single(30, 0.3f)},
        0, 45);
    struct Case {
        const char* label;
        std::optional<Date> date;
        int id;
    };
    const Case cases[] = {
        {"nothing selected: latest", std::nullopt, 2},
        {"before all: first", at(1), 0},
        {"between: earlier", at(25), 1},
        {"exactly on a point", at(20), 1},
        {"after all: last", at(99), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(line.point(c.date));
        EXPECT_EQ(line.point(c.date)->id, c.id);
    }
}

TEST(HistoryChartGroupTests, AxisMarksAndValueDomain) {
    // Marks lie on a round step and stay inside the range: 0 to 80 steps by 50, and the next mark,
    // 100, would lie beyond the end. A range without length gets a single mark.
    EXPECT_EQ(HistoryChartData::axisValues(0, 1), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(HistoryChartData::axisValues(0, 80), (std::vector<double>{0, 50}));
    EXPECT_EQ(HistoryChartData::axisValues(5, 5), (std::vector<double>{5}));
    EXPECT_EQ(HistoryChartData::axisValues(0, 4), (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(HistoryChartData::axisValues(0, 2), (std::vector<double>{0, 1, 2}));

    const auto groups = HistoryChartGroup::groups(false);
    HistoryChartData network{groups[5], {{groups[5].lines[0], {}}, {groups[5].lines[1], {}}}};
    EXPECT_TRUE(network.isEmpty());
    // The bound is the largest value, but at least 1, plus a tenth: no points give 1.1.
    EXPECT_DOUBLE_EQ(network.valueUpperBound(), 1.1);
    // The points' maximum counts here and not their average, so 50e6 leads to 55e6 although the
    // average is only 2e6.
    network.lines[1].points = historyPlotPoints({{0, 1e6, 2e6, 50e6, 3}, {10, 0, 0.1f, 0.2f, 1}}, 0, 45);
    EXPECT_FALSE(network.isEmpty());
    EXPECT_DOUBLE_EQ(network.valueUpperBound(), 55e6);
    network.lines[1].points = historyPlotPoints({{0, 0, 0.1f, 0.2f, 1}}, 0, 45);
    EXPECT_DOUBLE_EQ(network.valueUpperBound(), 1.1);

    // Pressure has the fixed top level 2 without the extra tenth, even when the chart holds no
    // lines.
    const HistoryChartData pressure{groups[4], {}};
    EXPECT_EQ(pressure.valueUpperBound(), 2);
}

TEST(HistoryRangeTests, RawValuesTitlesAndWindows) {
    for (const HistoryRange range : allHistoryRanges) {
        SCOPED_TRACE(std::string(rawValue(range)));
        EXPECT_EQ(historyRangeFromRawValue(rawValue(range)), range);
    }
    // The lookup is strict about case and gives no range for text it does not know, so the result
    // may be empty.
    EXPECT_FALSE(historyRangeFromRawValue("Hour"));
    EXPECT_FALSE(historyRangeFromRawValue(""));
    EXPECT_EQ(title(HistoryRange::day), "24 Hours");
    EXPECT_EQ(traits(HistoryRange::day).timeFocusWindow, 120);
    EXPECT_EQ(traits(HistoryRange::sixHours).gapLimit, 75);
    EXPECT_EQ(traits(HistoryRange::fiveMinutes).plotMergeWidth, 0);
}

}  // namespace
}  // namespace quillmere
