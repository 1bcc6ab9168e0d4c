/*
 * Table-driven checks of the two densities: their stored names, the measures they select, the
 * chart height derived from them, and the defaults of a view environment. Each table row runs
 * under a trace, so a failure names its case. The rows hold literal numbers, so changing a measure
 * in the theme means changing it here too.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "DesignSystem/Density.h"
#include "DesignSystem/ViewEnvironment.h"

namespace quillmere {
namespace {

using Theme::Density;

TEST(DensityRawValues, ExactMatchOnly) {
    struct Case {
        std::string_view raw;
        std::optional<Density> density;
    };
    const Case cases[] = {
        {"comfortable", Density::comfortable},
        {"compact", Density::compact},
        {"Compact", std::nullopt},
        {"COMFORTABLE", std::nullopt},
        {"compact ", std::nullopt},
        {"", std::nullopt},
        {"dense", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Theme::parseDensity(c.raw), c.density);
    }
    // Round trip: whatever rawValue writes, parseDensity must read back, for each density listed
    // in allDensities.
    for (Density d : Theme::allDensities) {
        EXPECT_EQ(Theme::parseDensity(Theme::rawValue(d)), d);
    }
    EXPECT_EQ(Theme::title(Density::comfortable), "Comfortable");
    EXPECT_EQ(Theme::title(Density::compact), "Compact");
}

TEST(DensityMeasures, EachDensity) {
    struct Case {
        Density density;
        Theme::DensityMeasures expected;
    };
    const Case cases[] = {
        {Density::comfortable, {16, 6, 96, 12, 12, 8, 1}},
        {Density::compact, {12, 4, 80, 8, 8, 4, 0.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Theme::rawValue(c.density));
        EXPECT_EQ(Theme::padding(c.density), c.expected.padding);
        EXPECT_EQ(Theme::rowSpacing(c.density), c.expected.rowSpacing);
        EXPECT_EQ(Theme::tileCellHeight(c.density), c.expected.tileCellHeight);
        EXPECT_EQ(Theme::stackSpacing(c.density), c.expected.stackSpacing);
        EXPECT_EQ(Theme::gutter(c.density), c.expected.gutter);
        // The gutter and the stack spacing must stay equal in each density, 12 and 12 or 8 and 8;
        // changing only one of them fails here.
        EXPECT_EQ(Theme::gutter(c.density), Theme::stackSpacing(c.density));
        EXPECT_EQ(Theme::tileSpacing(c.density), c.expected.tileSpacing);
        EXPECT_EQ(Theme::chartHeightFactor(c.density), c.expected.chartHeightFactor);
    }
}

TEST(PageChartHeight, ShareOfTheHeightWithinScaledBounds) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double available;
        Density density;
        double height;
    };
    // The share is 0.32 of the height, so 600 gives 192, inside both ranges. Density scales the
    // bounds and not the share: comfortable keeps 160 to 280, compact has 0.8 of that, 128 to 224,
    // and 600 still gives 192. Zero, negative and NaN heights end at the lower bound, infinity at
    // the upper.
    const Case cases[] = {
        {"share of a middling height", 600, Density::comfortable, 192},
        {"short window takes the lower bound", 100, Density::comfortable, 160},
        {"tall window takes the upper bound", 2000, Density::comfortable, 280},
        {"compact lower bound is 0.8 of it", 100, Density::compact, 128},
        {"compact upper bound is 0.8 of it", 2000, Density::compact, 224},
        {"compact share between the bounds", 600, Density::compact, 192},
        {"nothing available", 0, Density::comfortable, 160},
        {"negative height", -50, Density::compact, 128},
        {"no number", std::nan(""), Density::comfortable, 160},
        {"endless", inf, Density::compact, 224},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared within a few units of the last place, since bounds multiplied by 0.8 need not
        // be exact in binary.
        EXPECT_DOUBLE_EQ(Theme::pageChartHeight(c.available, c.density), c.height);
    }
}

TEST(ViewEnvironmentDefaults, ComfortableStandardAndNoOverride) {
    const ViewEnvironment environment;
    EXPECT_EQ(environment.density, Density::comfortable);
    EXPECT_EQ(environment.chartPalette, Theme::ChartPalette::standard);
    EXPECT_FALSE(environment.reduceTransparencyOverride.has_value());
}

}  // namespace
}  // namespace quillmere
