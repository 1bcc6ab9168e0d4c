/*
 * Between the snapshot file and the drawing stands a step that turns an optional file, a time and
 * a kind or size into texts, statuses and trend series, and these tests check it without any
 * window. Most start from fullFile and take away or add one part. A missing or stale file leads to
 * a notice in place of values, and a fresh file without the wanted section to a different notice.
 * The time is an argument, so age is set by adding seconds to the moment of writing.
 */
#include <gtest/gtest.h>

#include "Widgets/WidgetContent.h"

namespace quillmere {
namespace {

// Moment of writing for the files here; a test states an age as written plus seconds.
constexpr double written = 1'800'000'000;

// Make returns an optional, and these three values under a maximum of 1.0 are ones it accepts.
// Separate calls give equal series, so a result can be compared with a new one.
WidgetTrendSeries series() {
    return *WidgetTrendSeries::make(std::vector<double>{0.1, 0.5, 0.9}, 1.0);
}

// Battery and insights are absent, and only CPU and power have a trend. Tests rely on these gaps:
// a battery widget finds nothing to show, and the network row has no sparkline.
WidgetSnapshotFile fullFile() {
    MetricsSnapshot s;
    // 0.61 + 0.36 = 0.97. The total is high enough to be rated critical and appears as "97%"; the
    // second figure becomes the caption "User 61%".
    s.cpu = MetricsSnapshot::CPU{0.97, 0.61, 0.36, std::nullopt};
    MetricsSnapshot::Memory memory;
    memory.total = 100;
    memory.used = 50;
    // Shown as the status elevated in the memory cell of the grid.
    memory.pressure = "warning";
    s.memory = memory;
    s.network = MetricsSnapshot::Network{1000, 10};
    s.power = MetricsSnapshot::Power{2.0, 0.5, std::nullopt, 9.5};
    s.thermal = MetricsSnapshot::Thermal{"fair", std::nullopt, false, std::nullopt};
    WidgetTrends trends;
    trends.cpu = series();
    trends.power = series();
    return WidgetSnapshotFile(s, written, trends);
}

TEST(MetricWidgetContentTests, NoticesByFreshness) {
    struct Case {
        const char* name;
        WidgetValueKind kind;
        std::optional<WidgetSnapshotFile> file;
        double now;
        WidgetNoticeText notice;
        // True only when the file is fresh, even if the wanted value is absent from it.
        bool showsTime;
    };
    // At 7200 s the file is past the 5401 s limit, so its age decides and its contents do not
    // matter. At 60 s it is fresh, and the notice comes from the missing battery section.
    const Case cases[] = {
        {"no file",
         WidgetValueKind::cpu,
         std::nullopt,
         written,
         {"Open Quillmere", "to show live values here."},
         false},
        {"two hours old",
         WidgetValueKind::cpu,
         fullFile(),
         written + 7200,
         {"Quillmere isn't updating", "Open Quillmere to resume."},
         false},
        {"battery not reported",
         WidgetValueKind::battery,
         fullFile(),
         written + 60,
         {"Not available", "This computer doesn't report it."},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = MetricWidgetContent::make(c.kind, c.file, c.now);
        EXPECT_EQ(content.notice, c.notice);
        // A notice stands alone: no value, status or sparkline may be set beside it.
        EXPECT_FALSE(content.value);
        EXPECT_FALSE(content.headerStatus);
        EXPECT_FALSE(content.sparkline);
        EXPECT_EQ(content.updatedAt.has_value(), c.showsTime);
    }
}

TEST(MetricWidgetContentTests, FreshCriticalCPUShowsStatusHeroCaptionAndTrend) {
    const auto content = MetricWidgetContent::make(WidgetValueKind::cpu, fullFile(), written + 60);
    EXPECT_FALSE(content.notice);
    EXPECT_EQ(content.headerStatus, Theme::Status::critical);
    ASSERT_TRUE(content.value);
    EXPECT_EQ(content.value->hero, "97%");
    EXPECT_EQ(content.value->caption, "User 61%");
    EXPECT_EQ(content.sparkline, series());
    // The moment of writing and not the moment of drawing, which is 60 s later here.
    EXPECT_EQ(content.updatedAt, written);
}

TEST(MetricWidgetContentTests, BatteryHasNoTrendAndBorrowsPower) {
    auto file = fullFile();
    file.snapshot.battery = MetricsSnapshot::Battery{0.8, "charging", std::nullopt};
    // Now equals the time of writing, so an age of zero counts as fresh.
    const auto content = MetricWidgetContent::make(WidgetValueKind::battery, file, written);
    ASSERT_TRUE(content.value);
    // The file does hold a power trend, and it must not pass for the battery's although the theme
    // metric is power.
    EXPECT_FALSE(content.sparkline);
    EXPECT_FALSE(content.headerStatus);
    EXPECT_EQ(content.metric, Theme::Metric::power);
    EXPECT_EQ(content.title, "Battery");
}

TEST(OverviewWidgetContentTests, StaleOrMissingShowOnlyTheNotice) {
    // Both sizes run because they fill different parts, the large one its rows and the medium one
    // its grid; a notice has to leave both empty.
    for (bool isLarge : {false, true}) {
        SCOPED_TRACE(isLarge);
        // An age of exactly 5401 s is already stale.
        const auto stale = OverviewWidgetContent::make(fullFile(), written + 5401, isLarge);
        EXPECT_EQ(stale.notice,
                  (WidgetNoticeText{"Quillmere isn't updating", "Open Quillmere to resume."}));
        EXPECT_FALSE(stale.updatedAt);
        EXPECT_TRUE(stale.rows.empty());
        EXPECT_TRUE(stale.grid.empty());
        const auto missing = OverviewWidgetContent::make(std::nullopt, written, isLarge);
        EXPECT_EQ(missing.notice,
                  (WidgetNoticeText{"Open Quillmere", "to show live values here."}));
    }
}

TEST(OverviewWidgetContentTests, InsightsSummary) {
    // No list and an empty list read the same, and a single insight takes the singular. The flag
    // is true as soon as there is at least one.
    const std::pair<std::optional<std::size_t>, OverviewInsights> cases[] = {
        {std::nullopt, {"Nothing Unusual", false}},
        {0, {"Nothing Unusual", false}},
        {1, {"1 Insight", true}},
        {3, {"3 Insights", true}},
    };
    for (const auto& [count, expected] : cases) {
        // -1 stands for a snapshot without a list, so that its trace differs from that of an empty
        // one.
        SCOPED_TRACE(count ? static_cast<int>(*count) : -1);
        MetricsSnapshot s;
        if (count) {
            // Default-made insights are enough, since only their number enters the summary.
            s.insights = std::vector<MetricsSnapshot::Insight>(*count);
        }
        EXPECT_EQ(insightsSummary(s), expected);
    }
}

TEST(OverviewWidgetContentTests, ThermalText) {
    // Throttling goes before the level: "serious" with the throttling flag reads "Throttling" and
    // sets the flag. Without it the level is shown with a capital, and without a section a dash
    // stands in.
    const std::pair<std::optional<MetricsSnapshot::Thermal>, OverviewThermal> cases[] = {
        {std::nullopt, {"\u2013", false}},
        {MetricsSnapshot::Thermal{"nominal", std::nullopt, false, std::nullopt},
         {"Nominal", false}},
        {MetricsSnapshot::Thermal{"serious", std::nullopt, true, std::nullopt},
         {"Throttling", true}},
    };
    for (const auto& [thermal, expected] : cases) {
        SCOPED_TRACE(expected.text);
        MetricsSnapshot s;
        s.thermal = thermal;
        EXPECT_EQ(thermalSummary(s), expected);
    }
}

TEST(OverviewWidgetContentTests, MediumColumnAndGrid) {
    const auto content = OverviewWidgetContent::make(fullFile(), written, false);
    EXPECT_FALSE(content.notice);
    EXPECT_EQ(content.cpu.hero, "97%");
    EXPECT_EQ(content.cpu.status, Theme::Status::critical);
    EXPECT_TRUE(content.cpu.sparkline);
    // Three cells and not four, because CPU has its own column at this size.
    ASSERT_EQ(content.grid.size(), 3u);
    EXPECT_EQ(content.grid[0].title, "Memory");
    EXPECT_EQ(content.grid[0].status, Theme::Status::elevated);
    EXPECT_EQ(content.grid[1].title, "Power");
    EXPECT_EQ(content.grid[2].title, "Network");
    for (const auto& cell : content.grid) {
        // Cells stay without captions even where one could be made: the large size shows an upload
        // caption for the same network figures.
        EXPECT_FALSE(cell.caption);
    }
    EXPECT_EQ(content.thermal.text, "Fair");
    EXPECT_EQ(content.updatedAt, written);

    // Without a CPU trend the column falls back to the caption, and without a
    // CPU section to "–" alone.
    auto noTrend = fullFile();
    // Safe to dereference, since fullFile sets trends.
    noTrend.trends->cpu.reset();
    const auto fallback = OverviewWidgetContent::make(noTrend, written, false);
    EXPECT_FALSE(fallback.cpu.sparkline);
    EXPECT_EQ(fallback.cpu.caption, "User 61%");
    // Builds on the previous step: the trend is already gone, so nothing is left to show for CPU.
    noTrend.snapshot.cpu.reset();
    const auto empty = OverviewWidgetContent::make(noTrend, written, false);
    EXPECT_EQ(empty.cpu.hero, "\u2013");
    EXPECT_FALSE(empty.cpu.caption);
    EXPECT_FALSE(empty.cpu.status);
}

TEST(OverviewWidgetContentTests, LargeRowsInTheirOwnOrder) {
    // With true for large, the values are listed as rows and CPU becomes the first of them.
    const auto content = OverviewWidgetContent::make(fullFile(), written, true);
    std::vector<std::string> titles;
    for (const auto& row : content.rows) {
        titles.push_back(row.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"CPU", "Memory", "Power", "Network"}));
    // Row 2 is power, which has a trend in the file; row 3 is network, which has none and still
    // keeps its caption, made from the second network figure, 10.
    EXPECT_TRUE(content.rows[2].sparkline);
    EXPECT_FALSE(content.rows[3].sparkline);
    EXPECT_EQ(content.rows[3].caption, "Upload 10 B/s");
}

TEST(OverviewWidgetContentTests, PaletteFollowsTheFile) {
    auto file = fullFile();
    // The palette travels as text in the file and must reach both widgets as the same theme value.
    file.chartPalette = "monochrome";
    EXPECT_EQ(OverviewWidgetContent::make(file, written, true).palette,
              Theme::ChartPalette::monochrome);
    EXPECT_EQ(MetricWidgetContent::make(WidgetValueKind::cpu, file, written).palette,
              Theme::ChartPalette::monochrome);
}

}  // namespace
}  // namespace quillmere
