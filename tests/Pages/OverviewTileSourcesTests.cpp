/*
 * Checks that a tile's spoken text, title, chart and revision come from the state it shows. The
 * first test works on a hand-filled summary. The second builds a session from a fixture, reads it
 * through the tile sources, then sends one CPU notice and compares revisions from before and after
 * it. That order matters, since a revision tells something only next to an earlier one of the same
 * session.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Pages/DashboardChartSpec.h"
#include "App/Pages/OverviewTileSources.h"
#include "tests/Desktop/SessionFixture.h"

namespace quillmere {
namespace {

using M = DashboardModule;

TEST(OverviewTileSourcesTests, SpokenTextJoinsWhatTheTileShows) {
    ModuleSummary summary;
    summary.title = "Memory";
    summary.hero = DisplayValue::fromFraction(0.5f);
    summary.caption = "of 16.0 GB used";
    summary.status = StatusLevel::high;
    summary.stats = {{"App", "6.00 GB"}};
    struct Case {
        const char* name;
        std::vector<StatPair> stats;
        bool withStatus;
        std::optional<std::string> statusText;
        std::string expected;
    };
    // Parts are joined by commas in the order title, hero, caption, status, stats, with a mere
    // space between a stat's label and value. An absent part leaves no empty slot: without stats
    // the text ends at the status, and without a status at the caption.
    const Case cases[] = {
        {"status by its level's name", summary.stats, true, std::nullopt,
         "Memory, 50%, of 16.0 GB used, High, App 6.00 GB"},
        {"status by its own words",
         {},
         true,
         "Pressure Warning",
         "Memory, 50%, of 16.0 GB used, Pressure Warning"},
        {"no status shown", {}, false, "Pressure Warning", "Memory, 50%, of 16.0 GB used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so one case's status text does not carry over into the next.
        ModuleSummary s = summary;
        s.statusText = c.statusText;
        EXPECT_EQ(OverviewTileSources::spokenText(s, c.stats, c.withStatus), c.expected);
    }
}

TEST(OverviewTileSourcesTests, EachTileFollowsTheStateItReads) {
    testing::SessionFixture f;
    auto session = f.makeSession();
    struct Case {
        M module;
        std::string title;
        std::string metricName;
    };
    // The title and the chart's metric name are separate: the cores tile is titled "Cores" but
    // charts "CPU".
    const Case cases[] = {
        {M::cpu, "CPU", "CPU"},
        {M::memory, "Memory", "Memory used"},
        {M::network, "Network", "Download"},
        {M::battery, "Battery", "Battery"},
        {M::gpu, "GPU", "GPU active"},
        {M::sensors, "Sensors", "Hottest temperature"},
        {M::power, "Power", "Power"},
        {M::cores, "Cores", "CPU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(OverviewTileSources::summary(c.module, *session).title, c.title);
        const ChartSpec chart =
            chartSpec(c.module, *session, false, Theme::ChartPalette::standard);
        EXPECT_EQ(chart.metricName, c.metricName);
        EXPECT_TRUE(chart.thresholds.empty());
    }
    // A reading moves the revision of the tiles that read it, and only those.
    const auto cpuBefore = OverviewTileSources::revision(M::cores, *session);
    const auto memoryBefore = OverviewTileSources::revision(M::memory, *session);
    f.notify(*f.models.cpu);
    session->refreshFrame();
    // The baseline from the cores tile serves for the cpu tile too, as the same CPU notice moves
    // both. Memory got no notice and acts as the control.
    EXPECT_GT(OverviewTileSources::revision(M::cpu, *session), cpuBefore);
    EXPECT_GT(OverviewTileSources::revision(M::cores, *session), cpuBefore);
    EXPECT_EQ(OverviewTileSources::revision(M::memory, *session), memoryBefore);
    // Without insights control the insights tile reads nothing.
    EXPECT_EQ(OverviewTileSources::revision(M::insights, *session), 0);
    session->tearDown();
}

}  // namespace
}  // namespace quillmere
