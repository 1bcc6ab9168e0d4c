/*
 * Pins down which texts, figures and layout a dashboard tile picks for its module and size. The
 * functions under test get small hand-filled summaries and CPU states, so no session or sampling
 * is involved. Apart from the table of kinds, a test changes one state step by step, and later
 * expectations rest on fields set earlier, so moving its lines changes what is checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Pages/OverviewTileContent.h"

namespace quillmere {
namespace {

namespace Content = OverviewTileContent;
using M = DashboardModule;
using S = TileSize;

// Stands where the percentage would be while no core has been measured.
const std::string dash = "\xE2\x80\x93";

TEST(OverviewTileContentTests, ContentFollowsModuleThenSize) {
    struct Case {
        M module;
        S size;
        Content::Kind kind;
    };
    // The module decides first: cores stays cores at small and medium alike. For cpu, disk and
    // battery the size decides, giving the small kind or the summary.
    const Case cases[] = {
        {M::cores, S::small, Content::Kind::cores},
        {M::cores, S::medium, Content::Kind::cores},
        {M::processes, S::large, Content::Kind::processes},
        {M::insights, S::medium, Content::Kind::insights},
        {M::cpu, S::small, Content::Kind::small},
        {M::disk, S::medium, Content::Kind::summary},
        {M::battery, S::large, Content::Kind::summary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.module)) + " " + std::string(rawValue(c.size)));
        EXPECT_EQ(Content::kind(c.module, c.size), c.kind);
    }
}

TEST(OverviewTileContentTests, StatsSplitBetweenHeaderAndBlocksBySize) {
    ModuleSummary summary;
    summary.stats = {
        {"App", "1"}, {"Wired", "2"}, {"Compressed", "3"}, {"Swap Used", "4"}, {"X", "5"}};
    // Medium takes the first two of the five stats, in their order, and has no footer. Large
    // leaves the header empty and puts four in the footer, so one of the five is not shown.
    EXPECT_EQ(Content::headerStats(summary, S::medium),
              (std::vector<StatPair>{{"App", "1"}, {"Wired", "2"}}));
    EXPECT_TRUE(Content::footerStats(summary, S::medium).empty());
    EXPECT_TRUE(Content::headerStats(summary, S::large).empty());
    EXPECT_EQ(Content::footerStats(summary, S::large).size(), 4u);
    summary.stats = {{"Download", "1 KB/s"}};
    EXPECT_EQ(Content::headerStats(summary, S::medium).size(), 1u);
    summary.stats.clear();
    EXPECT_TRUE(Content::headerStats(summary, S::medium).empty());
}

TEST(OverviewTileContentTests, SmallTileStatusAndLastLine) {
    ModuleSummary summary;
    EXPECT_FALSE(Content::isAlerting(std::nullopt));
    EXPECT_FALSE(Content::isAlerting(StatusLevel::normal));
    EXPECT_TRUE(Content::isAlerting(StatusLevel::elevated));
    summary.status = StatusLevel::high;
    EXPECT_EQ(Content::spokenStatus(summary), "High");
    // The summary's own words win over the level's name, though the level is still high.
    summary.statusText = "Pressure Warning";
    EXPECT_EQ(Content::spokenStatus(summary), "Pressure Warning");

    EXPECT_EQ(Content::smallTileLastLine(summary), std::nullopt);
    summary.unavailableReason = "Memory statistics cannot be read.";
    EXPECT_EQ(Content::smallTileLastLine(summary), "Memory statistics cannot be read.");
    // The caption wins although the unavailable reason is still set; the reason is just the
    // fallback.
    summary.caption = "of 16 GB used";
    EXPECT_EQ(Content::smallTileLastLine(summary), "of 16 GB used");
}

TEST(OverviewTileContentTests, CoresAndInsightsTexts) {
    CPUPageState state;
    EXPECT_EQ(Content::busiestText(state), "Busiest " + dash);
    state.load = CPULoad{0.5f, 0.3f, 0.2f, {}};
    EXPECT_EQ(Content::busiestText(state), "Busiest " + dash);
    // The highest core is shown, here 0.87 as 87%, and not the overall load set above.
    state.load->perCore = {0.12f, 0.87f, 0.40f};
    EXPECT_EQ(Content::busiestText(state), "Busiest 87%");

    EXPECT_EQ(Content::insightRows(S::medium), 2u);
    EXPECT_EQ(Content::insightRows(S::large), 3u);
    EXPECT_EQ(Content::recentCaption(0), "Quillmere explains spikes, throttling, and leaks here.");
    EXPECT_EQ(Content::recentCaption(1), "1 finding ended recently.");
    EXPECT_EQ(Content::recentCaption(2), "2 findings ended recently.");
}

}  // namespace
}  // namespace quillmere
