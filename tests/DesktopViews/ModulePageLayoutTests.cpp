/*
 * Checks the rules behind a module page as plain function calls, without a widget: which blocks it
 * shows, how large they get and what is spoken for them. An unavailable reason overrides the other
 * inputs to the block choice. The sizes, texts, symbols and buttons are each worked out from their
 * arguments, and the tests share no state.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/ModulePageLayout.h"

namespace quillmere {
namespace {

using namespace ModulePageLayout;
using Theme::Density;

ModuleSummary cpuSummary() {
    ModuleSummary summary;
    summary.title = "CPU";
    summary.hero = DisplayValue::fromFraction(0.42f);
    summary.caption = "8 cores";
    return summary;
}

TEST(ModulePageLayoutTests, UnavailableShowsOnlyTheReason) {
    ModuleSummary summary = cpuSummary();
    summary.unavailableReason = "No CPU statistics";
    // Own heroes, key figures and a chart are all asked for here, so their absence below can only
    // come from the reason.
    const Blocks page = blocks(summary, std::vector<HeroItem>{{"Load", DisplayValue::fromFraction(0.5f), {}}},
                               true, true);
    EXPECT_EQ(page.unavailableReason, "No CPU statistics");
    EXPECT_TRUE(page.heroes.empty());
    EXPECT_FALSE(page.keyFigures);
    EXPECT_FALSE(page.chart);
    EXPECT_FALSE(page.detail);
}

TEST(ModulePageLayoutTests, HeroesFromTheSummaryOrTheirOwn) {
    // With no hero list given, the summary's value and caption become a single hero without a
    // label.
    const Blocks fromSummary = blocks(cpuSummary(), std::nullopt, false, true);
    ASSERT_EQ(fromSummary.heroes.size(), 1u);
    EXPECT_EQ(fromSummary.heroes[0].label, std::nullopt);
    EXPECT_EQ(fromSummary.heroes[0].value, DisplayValue::fromFraction(0.42f));
    EXPECT_EQ(fromSummary.heroes[0].caption, "8 cores");
    EXPECT_FALSE(fromSummary.keyFigures);
    EXPECT_TRUE(fromSummary.chart);
    EXPECT_TRUE(fromSummary.detail);

    // An empty list is not the same as a missing one: it means no heroes, and the summary's hero
    // does not step in.
    const Blocks none = blocks(cpuSummary(), std::vector<HeroItem>{}, true, false);
    EXPECT_TRUE(none.heroes.empty());
    EXPECT_TRUE(none.keyFigures);
    EXPECT_FALSE(none.chart);
}

TEST(ModulePageLayoutTests, HeroRowFitsOrStacks) {
    // 300 of heroes + 24 + 24 + 24 + 200 of key figures = 572.
    EXPECT_TRUE(heroRowIsWide(572, 300, 200));
    EXPECT_FALSE(heroRowIsWide(571, 300, 200));
    // Without key figures only the spacer follows the heroes.
    EXPECT_TRUE(heroRowIsWide(348, 300, std::nullopt));
    EXPECT_FALSE(heroRowIsWide(347, 300, std::nullopt));
    // The gaps are 24 each, so 100 + 120 + 80 + 2 × 24 = 348.
    EXPECT_EQ(heroesWidth({100, 120, 80}), 348);
    EXPECT_EQ(heroesWidth({}), 0);
}

TEST(ModulePageLayoutTests, MainChartHeight) {
    struct Case {
        double viewport;
        Density density;
        double height;
    };
    // At 700 the height fits 0.32 of the viewport, 224. The same share of 1000 would be 320 and is
    // held at 280, and of 300 it would be 96 and is raised to 160. The compact limits are 0.8 of
    // these, 224 and 128.
    const Case cases[] = {
        {1000, Density::comfortable, 280}, {300, Density::comfortable, 160},
        {700, Density::comfortable, 224},  {1000, Density::compact, 224},
        {300, Density::compact, 128},      {0, Density::comfortable, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewport << " " << Theme::rawValue(c.density));
        EXPECT_DOUBLE_EQ(mainChartHeight(c.viewport, c.density), c.height);
    }
}

TEST(ModulePageLayoutTests, MetersAndRingsClampTheirFractions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(meterFillWidth(200, 1.4f), 200);
    EXPECT_EQ(meterFillWidth(200, -0.2f), 0);
    EXPECT_EQ(meterFillWidth(200, 0.25f), 50);
    // Comparisons with a NaN are false, so a simple clamp could pass it on as a width; the meter
    // has to come out empty instead.
    EXPECT_EQ(meterFillWidth(200, nan), 0);
    EXPECT_EQ(ringTrim(std::nullopt), 0);
    EXPECT_EQ(ringTrim(1.4f), 1);
    EXPECT_EQ(ringTrim(-1.0f), 0);
    EXPECT_EQ(ringTrim(0.5f), 0.5);
}

TEST(ModulePageLayoutTests, SpokenTexts) {
    EXPECT_EQ(meterRowSpoken("Used", "5.1 GB", "64%", std::nullopt, std::nullopt),
              (Spoken{"Used", "5.1 GB, 64%"}));
    EXPECT_EQ(meterRowSpoken("Used", "5.1 GB", std::nullopt, std::nullopt, std::nullopt),
              (Spoken{"Used", "5.1 GB"}));
    EXPECT_EQ(meterRowSpoken("Used", "5.1 GB", "64%", "Memory used", "5.1 gigabytes"),
              (Spoken{"Memory used", "5.1 gigabytes"}));
    // Without a title the value text moves into the label, so the gauge still has a name to speak.
    EXPECT_EQ(ringGaugeSpoken("42%", ""), (Spoken{"42%", ""}));
    EXPECT_EQ(ringGaugeSpoken("42%", "Battery"), (Spoken{"Battery", "42%"}));
}

TEST(ModulePageLayoutTests, HeaderSymbolsAndNoticeButtons) {
    EXPECT_EQ(headerSymbol(std::nullopt, Theme::Metric::sensors), "thermometer.medium");
    EXPECT_EQ(headerSymbol(std::nullopt, Theme::Metric::power), "battery.100percent");
    EXPECT_EQ(headerSymbol("bolt", Theme::Metric::power), "bolt");
    EXPECT_FALSE(inlineNoticeHasButton(true, false));
    EXPECT_FALSE(inlineNoticeHasButton(false, true));
    EXPECT_TRUE(inlineNoticeHasButton(true, true));
}

}  // namespace
}  // namespace quillmere
