/*
 * Resolves the theme's colours in up to four appearances and compares them with the SystemColors
 * table for the same appearance, or measures their contrast. A colour meant to stay as the system
 * has it is compared exactly. One that may be shifted for legibility is held to a minimum ratio on
 * both backgrounds, through worstRatioOnBackgrounds. Symbols, labels and raw values are checked
 * against tables written out in the tests, which share nothing that changes and can run in any
 * order.
 */
#include <array>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/ColorContrast.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeMetric.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {
namespace {

using Theme::ChartPalette;
using Theme::Metric;
using Theme::Status;

const std::array<Appearance, 4> appearances{Appearance::light(), Appearance::dark(),
                                            Appearance{Appearance::Scheme::light, true},
                                            Appearance{Appearance::Scheme::dark, true}};

// Labels failures inside the loops over appearances, as in dark+contrast; the scheme alone would
// give two appearances the same name.
std::string nameOf(const Appearance& a) {
    return std::string(a.isDark() ? "dark" : "light") + (a.increasedContrast ? "+contrast" : "");
}

// Takes the lower of the two ratios, so one comparison covers both backgrounds: 5.1 on the window
// and 4.6 on a control give 4.6, and a minimum that 4.6 meets is met by both.
double worstRatioOnBackgrounds(const Rgba& color, const Appearance& appearance) {
    const SystemColors system = SystemColors::of(appearance);
    return std::min(contrastRatio(color, system.windowBackground),
                    contrastRatio(color, system.controlBackground));
}

TEST(ThemeMetricFacts, SymbolsAndHues) {
    struct Case {
        Metric metric;
        std::string_view symbol;
        // Points to a field of SystemColors rather than holding a colour, so one row serves every
        // appearance: the loop reads the field from each appearance's table.
        Rgba SystemColors::*hue;
    };
    const Case cases[] = {
        {Metric::cpu, "cpu", &SystemColors::blue},
        {Metric::gpu, "cube.transparent", &SystemColors::indigo},
        {Metric::memory, "memorychip", &SystemColors::purple},
        {Metric::network, "network", &SystemColors::teal},
        {Metric::power, "battery.100percent", &SystemColors::green},
        {Metric::sensors, "thermometer.medium", &SystemColors::brown},
        {Metric::disk, "internaldrive", &SystemColors::cyan},
    };
    // A metric added to the theme without a row here stops the test instead of going unchecked.
    ASSERT_EQ(std::size(cases), Theme::allMetrics.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(Theme::symbolName(c.metric), c.symbol);
        for (const Appearance& a : appearances) {
            SCOPED_TRACE(nameOf(a));
            const Rgba hue = SystemColors::of(a).*c.hue;
            EXPECT_EQ(Theme::nsColor(c.metric).resolve(a), hue);
            // Never adjusted, even where the hue reads poorly (cyan and
            // green on light backgrounds).
            EXPECT_EQ(Theme::color(c.metric).resolve(a), hue);
        }
    }
}

TEST(ThemeStatusFacts, LabelsSymbolsAndLevels) {
    struct Case {
        Status status;
        StatusLevel level;
        std::string_view symbol;
        std::string_view label;
    };
    const Case cases[] = {
        {Status::normal, StatusLevel::normal, "checkmark.circle", "Normal"},
        {Status::elevated, StatusLevel::elevated, "exclamationmark.circle", "Elevated"},
        {Status::high, StatusLevel::high, "exclamationmark.triangle", "High"},
        {Status::critical, StatusLevel::critical, "xmark.octagon", "Critical"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Theme::status(c.level), c.status);
        EXPECT_EQ(Theme::symbolName(c.status), c.symbol);
        EXPECT_EQ(Theme::label(c.status), c.label);
    }
}

TEST(ThemeStatusColors, AlwaysReadableOnBothBackgrounds) {
    // Looked up by the number behind each Status, so the order has to follow the enumerators:
    // elevated must be 1 to meet yellow. A new status needs an entry here too, as the lookup does
    // not check its index.
    const std::array<Rgba SystemColors::*, 4> bases{&SystemColors::label, &SystemColors::yellow,
                                                    &SystemColors::orange, &SystemColors::red};
    for (Status status : Theme::allStatuses) {
        SCOPED_TRACE(Theme::label(status));
        for (const Appearance& a : appearances) {
            SCOPED_TRACE(nameOf(a));
            const Rgba base = SystemColors::of(a).*bases[static_cast<std::size_t>(status)];
            // nsColor gives the system's colour as it is; color gives the one shifted where
            // needed, and foreground must agree with it.
            EXPECT_EQ(Theme::nsColor(status).resolve(a), base);
            const Rgba drawn = Theme::color(status).resolve(a);
            EXPECT_EQ(Theme::foreground(status).resolve(a), drawn);
            EXPECT_GE(worstRatioOnBackgrounds(drawn, a), Theme::minimumStatusContrast);
        }
    }
    // Yellow is the one that must move on a light window; it stays itself
    // on a dark one.
    const SystemColors light = SystemColors::of(Appearance::light());
    const SystemColors dark = SystemColors::of(Appearance::dark());
    EXPECT_NE(Theme::color(Status::elevated).resolve(Appearance::light()), light.yellow);
    EXPECT_EQ(Theme::color(Status::elevated).resolve(Appearance::dark()), dark.yellow);
}

TEST(ChartPaletteRawValues, ExactMatchOnly) {
    struct Case {
        std::string_view raw;
        std::optional<ChartPalette> palette;
    };
    // Letter case and spaces count, and a title is not a raw value: Color-Blind Safe is the title
    // of colorBlindSafe, yet it parses to nothing.
    const Case cases[] = {
        {"standard", ChartPalette::standard},
        {"colorBlindSafe", ChartPalette::colorBlindSafe},
        {"monochrome", ChartPalette::monochrome},
        {"Standard", std::nullopt},
        {"colorblindsafe", std::nullopt},
        {"Color-Blind Safe", std::nullopt},
        {"", std::nullopt},
        {" monochrome", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Theme::parseChartPalette(c.raw), c.palette);
    }
    // In the order of allChartPalettes, with one title for each, because the loop uses the same
    // index for both.
    const std::array<std::string_view, 3> titles{"Standard", "Color-Blind Safe", "Monochrome"};
    for (std::size_t i = 0; i < Theme::allChartPalettes.size(); ++i) {
        const ChartPalette palette = Theme::allChartPalettes[i];
        // Writing a palette out and parsing it again must lead back to it, so a raw value changed
        // on one side only fails here.
        EXPECT_EQ(Theme::parseChartPalette(Theme::rawValue(palette)), palette);
        EXPECT_EQ(Theme::title(palette), titles[i]);
    }
}

TEST(ChartPaletteHues, ColouredPalettesKeepLinesReadable) {
    // Monochrome is left out because it takes the label colour without any adjustment, which its
    // own test checks by equality.
    for (ChartPalette palette : {ChartPalette::standard, ChartPalette::colorBlindSafe}) {
        SCOPED_TRACE(Theme::rawValue(palette));
        for (Metric metric : Theme::allMetrics) {
            SCOPED_TRACE(Theme::symbolName(metric));
            for (const Appearance& a : appearances) {
                SCOPED_TRACE(nameOf(a));
                const Rgba hue = Theme::hue(palette, metric).resolve(a);
                EXPECT_GE(worstRatioOnBackgrounds(hue, a), Theme::Chart::minimumLineContrast);
                // With a palette given, color must agree with the adjusted hue; color for a metric
                // alone takes no adjustment.
                EXPECT_EQ(Theme::color(palette, metric).resolve(a), hue);
            }
        }
    }
}

TEST(ChartPaletteHues, StandardAdjustsTheMetricHue) {
    // Cyan is too pale for a line on a light window, so the palette darkens
    // it; on a dark window it is drawn as it is.
    const Rgba lightCyan = SystemColors::of(Appearance::light()).cyan;
    const Rgba darkCyan = SystemColors::of(Appearance::dark()).cyan;
    const Rgba onLight =
        Theme::hue(ChartPalette::standard, Metric::disk).resolve(Appearance::light());
    EXPECT_NE(onLight, lightCyan);
    // The check above would also pass for a lighter cyan; this one fixes the direction. A darker
    // line contrasts more with a light window.
    EXPECT_LT(relativeLuminance(onLight), relativeLuminance(lightCyan));
    EXPECT_EQ(Theme::hue(ChartPalette::standard, Metric::disk).resolve(Appearance::dark()),
              darkCyan);
}

TEST(ChartPaletteHues, ColorBlindSafePairs) {
    struct Case {
        Metric metric;
        std::uint32_t light;
        std::uint32_t dark;
    };
    const Case cases[] = {
        {Metric::cpu, 0x0060A0, 0x3C9BE0},    {Metric::gpu, 0x5A4FB0, 0x9C92E8},
        {Metric::memory, 0xA8508A, 0xDC8FC0}, {Metric::network, 0x1F7FB0, 0x56B4E9},
        {Metric::power, 0x007A5A, 0x2DBE96},  {Metric::sensors, 0x6B6B6B, 0xA0A0A0},
        {Metric::disk, 0x3E5566, 0x93AABB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Theme::symbolName(c.metric));
        // These hues already read on their own backgrounds: no step is taken.
        EXPECT_EQ(Theme::hue(ChartPalette::colorBlindSafe, c.metric).resolve(Appearance::light()),
                  Rgba::fromHex(c.light));
        EXPECT_EQ(Theme::hue(ChartPalette::colorBlindSafe, c.metric).resolve(Appearance::dark()),
                  Rgba::fromHex(c.dark));
    }
}

// All metrics get one colour here, so hue cannot tell the lines of a monochrome chart apart.
TEST(ChartPaletteHues, MonochromeIsTheUnadjustedLabelColourForEveryMetric) {
    for (const Appearance& a : appearances) {
        SCOPED_TRACE(nameOf(a));
        for (Metric metric : Theme::allMetrics) {
            EXPECT_EQ(Theme::hue(ChartPalette::monochrome, metric).resolve(a),
                      SystemColors::of(a).label);
        }
    }
}

TEST(AppearancePairColor, DarkValueOnlyInDarkAppearances) {
    const DynamicColor pair = appearancePairColor(0x0060A0, 0x3C9BE0);
    for (const Appearance& a : appearances) {
        SCOPED_TRACE(nameOf(a));
        // Increased contrast does not pick a third value: light with contrast still gives
        // 0x0060A0, and dark with contrast 0x3C9BE0.
        EXPECT_EQ(pair.resolve(a), Rgba::fromHex(a.isDark() ? 0x3C9BE0 : 0x0060A0));
    }
}

TEST(SurfaceColors, SharedRolesAndAppearance) {
    for (const Appearance& a : appearances) {
        SCOPED_TRACE(nameOf(a));
        const SystemColors system = SystemColors::of(a);
        EXPECT_EQ(Theme::Surface::window().resolve(a), system.windowBackground);
        EXPECT_EQ(Theme::Surface::card().resolve(a), system.controlBackground);
        // The gridline shares its colour with the card's border, and a free segment shares that of
        // the track, so neither can be changed apart from its partner.
        EXPECT_EQ(Theme::Chart::gridlineColor().resolve(a),
                  Theme::Surface::cardBorder().resolve(a));
        EXPECT_EQ(Theme::Chart::freeSegmentColor().resolve(a), Theme::Surface::track().resolve(a));
        // Text on the selected palette row must read on its background.
        EXPECT_GE(contrastRatio(Theme::CommandPalette::selectedText().resolve(a),
                                Theme::CommandPalette::selection().resolve(a)),
                  4.5);
    }
    // Relative luminance runs from 0 for black to 1 for white. The two bounds meet at 0.2, so
    // light and dark windows that were swapped would fail both.
    EXPECT_LT(relativeLuminance(Theme::Surface::window().resolve(Appearance::dark())), 0.2);
    EXPECT_GE(relativeLuminance(Theme::Surface::window().resolve(Appearance::light())), 0.2);
}

// Increased contrast works through alpha here: separators and the quieter labels become more
// opaque over the same window background. The comparisons are strict, so an alpha left equal
// fails.
TEST(SystemColorTable, IncreasedContrastStrengthensStructure) {
    for (Appearance::Scheme scheme : {Appearance::Scheme::light, Appearance::Scheme::dark}) {
        const SystemColors standard = SystemColors::of(Appearance{scheme, false});
        const SystemColors strong = SystemColors::of(Appearance{scheme, true});
        EXPECT_GT(strong.separator.alpha, standard.separator.alpha);
        EXPECT_GT(strong.secondaryLabel.alpha, standard.secondaryLabel.alpha);
        EXPECT_GT(strong.quaternaryLabel.alpha, standard.quaternaryLabel.alpha);
        EXPECT_EQ(strong.windowBackground, standard.windowBackground);
        EXPECT_EQ(strong.blue, standard.blue);
    }
}

}  // namespace
}  // namespace quillmere
