/*
 * Checks the design constants and the two rules beside them, one picking a slot width for a
 * menu-bar glyph and one picking the surface behind window chrome. The rules run through tables of
 * cases, each under its own trace so that a failure tells which row broke. The constants are
 * compared with plain literals, so changing a value means changing it here too.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "DesignSystem/ChromeSurface.h"
#include "DesignSystem/Theme.h"

namespace quillmere {
namespace {

TEST(GlyphSlot, NarrowWideOrMeasured) {
    struct Case {
        const char* name;
        double measured;
        double pointSize;
        double slot;
    };
    // At point size 13 the slots are 18 and 24: 18.5 is past the first and takes 24, while 30.2 is
    // past both and rounds up to 31.
    const Case cases[] = {
        {"fits the narrow slot", 15, 13, 18},
        {"exactly narrow", 18, 13, 18},
        {"just past narrow takes the wide slot", 18.5, 13, 24},
        {"exactly wide", 24, 13, 24},
        {"past wide is its own ceiling", 30.2, 13, 31},
        {"menu-bar symbol of 17.2", 17.2, 13, 18},
        {"menu-bar symbol of 21", 21, 13, 24},
        {"menu-bar symbol of 25.3", 25.3, 13, 26},
        {"fractional point size rounds the slot up", 10, 13.5, 19},
        {"nothing drawn", 0, 13, 18},
        {"a width that is no number measures as narrow", std::nan(""), 13, 18},
        {"an endless width measures as narrow", std::numeric_limits<double>::infinity(), 13, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // NaN equals nothing, itself included, so a NaN that leaked through into the slot would
        // fail here.
        EXPECT_EQ(Theme::MenuBar::glyphSlot(c.measured, c.pointSize), c.slot);
    }
}

TEST(ThemeConstants, EdgeFollowsContrast) {
    EXPECT_EQ(Theme::Stroke::edge(true), Theme::Stroke::increasedContrastHairline);
    EXPECT_EQ(Theme::Stroke::edge(false), Theme::Stroke::hairline);
    // The names above would still match if a constant changed; these literals hold the widths
    // themselves.
    EXPECT_EQ(Theme::Stroke::edge(true), 1);
    EXPECT_EQ(Theme::Stroke::edge(false), 0.5);
}

TEST(ThemeConstants, ShapesThatAreEasyToTranspose) {
    // A large tile is two columns and three rows, not the other way round.
    EXPECT_EQ(Theme::Tile::large.columns, 2);
    EXPECT_EQ(Theme::Tile::large.rows, 3);
    EXPECT_NE(Theme::Tile::large, (Theme::Tile::Span{3, 2}));
    EXPECT_EQ(Theme::Tile::medium, (Theme::Tile::Span{2, 2}));

    ASSERT_EQ(Theme::Chart::segmentOpacities.size(), 4u);
    EXPECT_EQ(Theme::Chart::segmentOpacities.front(), 1);
    // Strictly falling from 1: two equal neighbours fail as well.
    for (std::size_t i = 1; i < Theme::Chart::segmentOpacities.size(); ++i) {
        EXPECT_LT(Theme::Chart::segmentOpacities[i], Theme::Chart::segmentOpacities[i - 1]);
    }
    EXPECT_EQ(Theme::Stroke::dash, (std::array<double, 2>{3, 2.5}));
    EXPECT_EQ(Theme::Chart::thresholdDash, (std::array<double, 2>{4, 3}));
}

TEST(ChromeSurfaceRule, VersionAndReducedTransparency) {
    struct Case {
        int version;
        bool reduce;
        ChromeSurface surface;
    };
    // Glass starts at version 26, but reduced transparency wins over any version listed here.
    const Case cases[] = {
        {25, false, ChromeSurface::material}, {26, false, ChromeSurface::glass},
        {30, false, ChromeSurface::glass},    {0, false, ChromeSurface::material},
        {25, true, ChromeSurface::solid},     {26, true, ChromeSurface::solid},
        {30, true, ChromeSurface::solid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " reduce " << c.reduce);
        EXPECT_EQ(ChromeSurfaces::resolve(c.version, c.reduce), c.surface);
    }
}

TEST(ChromeSurfaceRule, ThisDesktopHasNoGlass) {
    EXPECT_EQ(ChromeSurfaces::current(false), ChromeSurface::material);
    EXPECT_EQ(ChromeSurfaces::current(true), ChromeSurface::solid);
}

}  // namespace
}  // namespace quillmere
