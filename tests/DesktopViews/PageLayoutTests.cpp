/*
 * Checks the page rules that need no widgets: when a content width counts as wide for a density,
 * and how that flag and the cards' own wishes decide title rows and the arrangement of card rows.
 */
#include <gtest/gtest.h>

#include "App/Desktop/PageLayout.h"

namespace quillmere {
namespace {

using namespace PageLayout;
using Theme::Density;

TEST(PageLayoutTests, WideFromTheContentWidth) {
    struct Case {
        double width;
        Density density;
        bool wide;
    };
    // The limit is inclusive and depends on the density: comfortable pages turn wide at 792 and
    // compact ones at 784, so a width of 784 gives both answers.
    const Case cases[] = {
        {792, Density::comfortable, true}, {791, Density::comfortable, false},
        {784, Density::compact, true},     {783.5, Density::compact, false},
        {784, Density::comfortable, false}, {0, Density::comfortable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << Theme::rawValue(c.density));
        const PageEnvironment environment = pageEnvironment(c.width, 600, c.density);
        EXPECT_EQ(environment.isWide, c.wide);
        EXPECT_EQ(environment.viewportHeight, 600);
    }
}

TEST(PageLayoutTests, BeforeTheFirstMeasurementAPageIsNarrowAndFlat) {
    EXPECT_EQ(PageEnvironment{}, (PageEnvironment{false, 0}));
}

TEST(PageLayoutTests, CardTitleRowsAndRows) {
    EXPECT_FALSE(cardHasTitleRow(false, false));
    EXPECT_TRUE(cardHasTitleRow(false, true));
    EXPECT_TRUE(cardHasTitleRow(true, false));
    // The first argument is the wide flag; a narrow page stacks its cards whether or not equal
    // heights are asked for.
    EXPECT_EQ(cardRowArrangement(false, true), CardRowArrangement::stacked);
    EXPECT_EQ(cardRowArrangement(false, false), CardRowArrangement::stacked);
    EXPECT_EQ(cardRowArrangement(true, true), CardRowArrangement::sideBySideEqualHeights);
    EXPECT_EQ(cardRowArrangement(true, false), CardRowArrangement::sideBySide);
}

}  // namespace
}  // namespace quillmere
