/*
 * Checks the contrast arithmetic and the search that makes a colour readable. Relative luminance
 * feeds the contrast ratio, and contrastAdjusted uses the ratio to blend a colour towards black or
 * white in steps of 0.08 until its worst ratio over the backgrounds reaches a minimum. The tests
 * recover the number of steps from the result by repeating the blends, then confirm that the step
 * before was not enough. Others cover a minimum out of reach, the choice between black and white,
 * alpha, and colours that are not finite.
 */
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "DesignSystem/ColorContrast.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere {
namespace {

const std::array<Rgba, 2> lightBackgrounds{Rgba::fromHex(0xECECEC), Rgba::fromHex(0xFFFFFF)};
const std::array<Rgba, 2> darkBackgrounds{Rgba::fromHex(0x323232), Rgba::fromHex(0x1E1E1E)};

// The lowest ratio counts, since a colour must read on all its backgrounds. With no backgrounds
// the result stays infinite and would pass any minimum.
double worstRatio(const Rgba& color, std::span<const Rgba> backgrounds) {
    double worst = INFINITY;
    for (const Rgba& b : backgrounds) {
        worst = std::min(worst, contrastRatio(color, b));
    }
    return worst;
}

TEST(RelativeLuminance, KnownColours) {
    struct Case {
        const char* name;
        Rgba color;
        double luminance;
    };
    // The grey of 0.5 gives ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.214. The 0.03 grey lies on the
    // straight part of the sRGB curve and is simply divided by 12.92.
    const Case cases[] = {
        {"black", Rgba::black(), 0},
        {"white", Rgba::white(), 1},
        {"pure green weighs most", Rgba{0, 1, 0, 1}, 0.7152},
        {"pure blue weighs least", Rgba{0, 0, 1, 1}, 0.0722},
        {"mid grey is linearised", Rgba{0.5, 0.5, 0.5, 1}, 0.21404},
        {"below the knee is linear", Rgba{0.03, 0.03, 0.03, 1}, 0.03 / 12.92},
        {"alpha plays no part", Rgba::white(0.1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(relativeLuminance(c.color), c.luminance, 1e-5);
    }
}

TEST(ContrastRatio, SymmetricFromOneToTwentyOne) {
    // White over black is (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is; a colour
    // against itself gives 1. The order of the arguments does not matter.
    EXPECT_DOUBLE_EQ(contrastRatio(Rgba::black(), Rgba::white()), 21);
    EXPECT_DOUBLE_EQ(contrastRatio(Rgba::white(), Rgba::black()), 21);
    EXPECT_DOUBLE_EQ(contrastRatio(Rgba::fromHex(0x777777), Rgba::fromHex(0x777777)), 1);
}

// The fraction by which `adjusted` was blended from `base` towards `target`,
// when it is one of the 0.08 steps; -1 otherwise.
int stepOf(const Rgba& base, const Rgba& adjusted, const Rgba& target) {
    // Compares exactly, so it relies on the same product, step * 0.08, as the blend under test.
    // Step 10 is the last, a blend of 0.8.
    for (int step = 0; step <= 10; ++step) {
        if (base.blended(target, step * 0.08) == adjusted) {
            return step;
        }
    }
    return -1;
}

TEST(ContrastAdjusted, StepsTowardsTheFarEnd) {
    const SystemColors light = SystemColors::of(Appearance::light());
    const SystemColors dark = SystemColors::of(Appearance::dark());
    struct Case {
        const char* name;
        Rgba base;
        bool onDark;
        int step;  // 0: unchanged
    };
    const Case cases[] = {
        {"blue already reads on light", light.blue, false, 0},
        {"red already reads on dark", dark.red, true, 0},
        {"yellow on light darkens five steps", light.yellow, false, 5},
        {"orange on light darkens three steps", light.orange, false, 3},
        {"brown on light darkens one step", light.brown, false, 1},
        {"indigo on dark lightens two steps", dark.indigo, true, 2},
        {"translucent black label already reads", light.label, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto backgrounds = c.onDark ? darkBackgrounds : lightBackgrounds;
        const Rgba target = c.onDark ? Rgba::white() : Rgba::black();
        const Rgba adjusted = contrastAdjusted(c.base, backgrounds, 3);
        // Each step is blended from the base itself: compounded steps would
        // match none of these.
        EXPECT_EQ(stepOf(c.base, adjusted, target), c.step);
        EXPECT_GE(worstRatio(adjusted, backgrounds), 3);
        if (c.step > 0) {
            // The step before must fall short, which proves that the search stopped at the first
            // step that was enough and did not darken or lighten further than needed.
            EXPECT_LT(worstRatio(c.base.blended(target, (c.step - 1) * 0.08), backgrounds), 3)
                << "the step before already reached the minimum";
        }
    }
}

TEST(ContrastAdjusted, UnreachableMinimumEndsAtTheUncheckedLastBlend) {
    const Rgba base = Rgba::fromHex(0xFFCC00);
    // No pair of colours exceeds 21, so 25 fails at each step and the search runs out at 10 * 0.08
    // = 0.8.
    const Rgba adjusted = contrastAdjusted(base, lightBackgrounds, 25);
    EXPECT_EQ(adjusted, base.blended(Rgba::black(), 0.8));
    EXPECT_LT(worstRatio(adjusted, lightBackgrounds), 25);

    // Grey against grey cannot reach 3 either way; the blend still ends at 0.8.
    const Rgba grey = Rgba::fromHex(0x808080);
    const std::array<Rgba, 1> greyBackground{Rgba::fromHex(0x909090)};
    EXPECT_EQ(contrastAdjusted(grey, greyBackground, 21), grey.blended(Rgba::black(), 0.8));
}

TEST(ContrastAdjusted, TargetFollowsTheMeanBackgroundLuminance) {
    // A grey of luminance 0.2 sits at the boundary; just above counts as a
    // light background (blend towards black), just below as dark.
    const double boundary = 1.055 * std::pow(0.2, 1 / 2.4) - 0.055;
    const Rgba grey = Rgba::fromHex(0x7F7F7F);
    struct Case {
        const char* name;
        Rgba base;
        std::vector<Rgba> backgrounds;
        Rgba target;
    };
    const Case cases[] = {
        {"just above",
         grey,
         {Rgba{boundary + 0.002, boundary + 0.002, boundary + 0.002, 1}},
         Rgba::black()},
        {"just below",
         grey,
         {Rgba{boundary - 0.002, boundary - 0.002, boundary - 0.002, 1}},
         Rgba::white()},
        // The dark background comes first, but the mean of the two is light.
        {"mean of a dark and a light one",
         Rgba::fromHex(0xB0B0B0),
         {Rgba::fromHex(0x202020), Rgba::white()},
         Rgba::black()},
    };
    // For the pair, 0x202020 has a luminance of about 0.014 and white has 1: their mean, about
    // 0.51, is well above 0.2, so the target is black.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rgba adjusted = contrastAdjusted(c.base, c.backgrounds, 3);
        // Has to be above 0: a blend of 0 equals the base for either target and would not show the
        // direction, while a blend towards the wrong target gives -1.
        EXPECT_GT(stepOf(c.base, adjusted, c.target), 0);
    }
}

TEST(ContrastAdjusted, AlphaBlendsTowardsOpaque) {
    const Rgba faint{1, 0.8, 0, 0.5};
    const Rgba adjusted = contrastAdjusted(faint, lightBackgrounds, 3);
    EXPECT_EQ(adjusted, faint.blended(Rgba::black(), 5 * 0.08));
    // Five steps are a blend of 0.4, and alpha moves with the channels towards the target's 1: 0.5
    // + 0.5 * 0.4 = 0.7.
    EXPECT_DOUBLE_EQ(adjusted.alpha, 0.5 + 0.5 * 0.4);
}

TEST(ContrastAdjusted, ColoursThatCannotBeMeasured) {
    const Rgba yellow = Rgba::fromHex(0xFFCC00);
    const Rgba broken{NAN, 0, 0, 1};
    const std::array<Rgba, 2> oneBroken{Rgba{0, INFINITY, 0, 1}, Rgba::fromHex(0xFFFFFF)};
    const std::array<Rgba, 1> allBroken{broken};

    const Rgba unchanged = contrastAdjusted(broken, lightBackgrounds, 3);
    // Looked at with isnan, because not-a-number never equals itself and a comparison with
    // `broken` would fail even for an untouched colour.
    EXPECT_TRUE(std::isnan(unchanged.red));
    // With no background, or none that can be measured, there is nothing to adjust against and the
    // colour comes back as it was.
    EXPECT_EQ(contrastAdjusted(yellow, {}, 3), yellow);
    EXPECT_EQ(contrastAdjusted(yellow, allBroken, 3), yellow);
    // The broken background is left out; white alone decides.
    const std::array<Rgba, 1> whiteOnly{Rgba::fromHex(0xFFFFFF)};
    EXPECT_EQ(contrastAdjusted(yellow, oneBroken, 3), contrastAdjusted(yellow, whiteOnly, 3));
    // Rules out that the two calls above agree only because both gave the yellow back unchanged.
    EXPECT_NE(contrastAdjusted(yellow, oneBroken, 3), yellow);
}

}  // namespace
}  // namespace quillmere
