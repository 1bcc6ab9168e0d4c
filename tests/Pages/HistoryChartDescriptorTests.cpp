/*
 * Checks the description in words and numbers that a history chart is turned into: title, summary
 * sentence, axis ranges and data series. Each test builds chart data with chartOf, wraps it with a
 * time span in a HistoryChartDescriptor and compares what makeChartDescriptor returns. Times are
 * seconds counted from one fixed start, and clock is handed in as the time formatter, so the
 * expected texts depend on no time zone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Pages/HistoryChartDescriptor.h"

namespace quillmere {
namespace {

constexpr double start = 1'700'000'000;

// The chart of group `id` whose lines hold these averages, one point a
// minute from `start`; the bands are wide on purpose, so a descriptor that
// read them instead of the averages would show.
HistoryChartData chartOf(const std::string& id, const std::vector<std::vector<double>>& values) {
    for (const auto& group : HistoryChartGroup::groups(true)) {
        if (group.id != id) {
            continue;
        }
        HistoryChartData chart{group, {}};
        for (std::size_t i = 0; i < group.lines.size(); ++i) {
            HistoryLineData line{group.lines[i], {}};
            // Lines past the end of `values` stay in the chart without points: one list for power
            // gives one filled line and two empty ones.
            if (i < values.size()) {
                for (std::size_t k = 0; k < values[i].size(); ++k) {
                    const double v = values[i][k];
                    line.points.push_back({static_cast<int>(k), dateOfWallSeconds(start + 60.0 * k),
                                           v, v / 4, v * 4, 0});
                }
            }
            chart.lines.push_back(std::move(line));
        }
        return chart;
    }
    throw std::runtime_error("no group " + id);
}

DateSpan span(double from, double to) { return {dateOfWallSeconds(from), dateOfWallSeconds(to)}; }

std::string clock(double seconds) { return "t+" + std::to_string(static_cast<long>(seconds - start)); }

TEST(HistoryChartDescriptorTests, SummariesReadEachLineInTheChartsFormat) {
    struct Case {
        const char* label;
        HistoryChartData chart;
        std::string summary;
    };
    // The means are taken over the points: Total is (0.03 + 0.41 + 0.0) / 3, about 0.147, which
    // reads 15%. The pressure mean, 2 / 3, is nearer to 1 than to 0 and so reads Warning, though
    // no point has that level.
    const Case cases[] = {
        {"CPU: every line with points, means and extremes of the averages",
         chartOf("cpu", {{0.03, 0.41, 0.0}, {0.02, 0.3, 0.12}, {0.01, 0.01}}),
         "Total averaged 15%, from 0% to 41%. User averaged 15%, from 2% to 30%. "
         "System averaged 1%, from 1% to 1%."},
        {"a line without points adds nothing", chartOf("memory", {{2.0 * (1 << 30)}}),
         "Used averaged 2.00 GB, from 2.00 GB to 2.00 GB."},
        {"pressure levels read by name", chartOf("memory-pressure", {{0, 0, 2}}),
         "Pressure averaged Warning, from Normal to Critical."},
        {"no points at all: no summary", chartOf("gpu", {}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const HistoryChartDescriptor descriptor{c.chart, span(start, start + 3600)};
        EXPECT_EQ(descriptor.summary(), c.summary);
        EXPECT_EQ(descriptor.makeChartDescriptor(clock).summary, c.summary);
    }
}

TEST(HistoryChartDescriptorTests, AxesSpanTheDomainAndTheAverages) {
    struct Case {
        const char* label;
        HistoryChartData chart;
        DateSpan domain;
        double xUpper;
        double yLower;
        double yUpper;
    };
    // Reading the bands would give other limits: network's averages run from 3e5 to 5e6, but its
    // bands from 7.5e4 to 2e7. A range without width gets its upper end set to the lower plus one,
    // so a flat 0.25 spans 0.25 to 1.25 and the axis keeps a length.
    const Case cases[] = {
        {"y from the smallest to the largest average, bands ignored",
         chartOf("network", {{2e6, 5e6}, {3e5}}), span(start, start + 3600), start + 3600, 3e5, 5e6},
        {"a flat line still spans one unit", chartOf("cpu", {{0.25, 0.25}}), span(start, start + 3600),
         start + 3600, 0.25, 1.25},
        {"no points: 0 to 1", chartOf("gpu", {}), span(start, start + 3600), start + 3600, 0, 1},
        {"a domain of no length is widened to one second", chartOf("gpu", {}), span(start, start),
         start + 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto d = HistoryChartDescriptor{c.chart, c.domain}.makeChartDescriptor(clock);
        EXPECT_EQ(d.x.title, "Time");
        EXPECT_DOUBLE_EQ(d.x.lower, start);
        EXPECT_DOUBLE_EQ(d.x.upper, c.xUpper);
        EXPECT_EQ(d.y.title, c.chart.group.title);
        EXPECT_DOUBLE_EQ(d.y.lower, c.yLower);
        EXPECT_DOUBLE_EQ(d.y.upper, c.yUpper);
    }
}

TEST(HistoryChartDescriptorTests, SeriesCarryEveryAverageAndValuesReadAsOnTheCard) {
    // The descriptor is a temporary that is gone after this statement, while the value functions
    // of `d` are called further down, so they must not refer back to it.
    const auto d = HistoryChartDescriptor{chartOf("power", {{4.5, 12.25}}), span(start, start + 3600)}
                       .makeChartDescriptor(clock);
    EXPECT_EQ(d.title, "Power");
    // Stops the test on a wrong count, because the checks below index up to series[2].
    ASSERT_EQ(d.series.size(), 3u) << "one series per line, empty ones too";
    EXPECT_EQ(d.series[0].name, "System");
    EXPECT_TRUE(d.series[0].isContinuous);
    EXPECT_EQ(d.series[0].points,
              (std::vector<ChartDataPoint>{{start, 4.5}, {start + 60, 12.25}}));
    EXPECT_TRUE(d.series[2].points.empty());
    EXPECT_EQ(d.x.valueDescription(start + 90), "t+90");
    EXPECT_EQ(d.y.valueDescription(12.25), historyFormatText(HistoryFormat::watts, 12.25));
}

}  // namespace
}  // namespace quillmere
