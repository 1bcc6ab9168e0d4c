#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "App/MenuBar/Qt/ComposedRenderer.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/MenuBar/Qt/TwoLineRenderer.h"
#include "App/Models/MenuBarModule.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/ThemeStatus.h"
#include "tests/SupportQt/ImageChecks.h"

namespace quillmere {
namespace {

using testing::countPixels;
using testing::inkBox;

ItemContent cpuContent(StatusLevel status = StatusLevel::normal) {
    ItemContent content;
    content.symbol = "cpu";
    content.value = DisplayValue::fromFraction(0.42f);
    content.fraction = 0.42f;
    content.sparkline = {2, 6, 10, 8, 14, 20, 18, 12, 16, 22, 26, 20, 18, 24};
    content.status = status;
    return content;
}

bool isYellowish(QColor c) {
    return c.alpha() > 200 && c.red() > 200 && c.green() > 150 && c.blue() < 80;
}

class StatusItemRendererTests : public ::testing::Test {
protected:
    void SetUp() override { ApplicationAppearance::apply(Appearance::light()); }
};

TEST_F(StatusItemRendererTests, EveryStyleOfEveryModuleKeepsOneSizeAtBothDensities) {
    for (const MenuBarModule module : allMenuBarModules) {
        for (const ItemStyle style : supportedStyles(module)) {
            SCOPED_TRACE(std::string(rawValue(module)) + " " + std::string(rawValue(style)));
            const auto renderer = makeRenderer(rendererSpec(module), style);
            const QSizeF size = renderer->size();
            EXPECT_EQ(size.height(), 22);
            EXPECT_EQ(size.width(), std::ceil(size.width()));  // whole points: crisp at 1x
            ItemContent empty;                                 // placeholder value, no reading
            ItemContent full = cpuContent(StatusLevel::critical);
            full.symbol = std::string(symbol(module));
            for (const ItemContent& content : {empty, full}) {
                const ItemImage image = renderer->image(content);
                EXPECT_EQ(image.image.size(), size.toSize());
                EXPECT_EQ(image.image2x.size(), (size * 2).toSize());
                EXPECT_EQ(image.image2x.devicePixelRatio(), 2);
                // Nothing is clipped: the ink stays inside, off the edges.
                const QRect ink = inkBox(image.image2x);
                EXPECT_FALSE(ink.isEmpty());
                EXPECT_LE(ink.right(), image.image2x.width() - 1);
            }
        }
    }
}

TEST_F(StatusItemRendererTests, GlyphAndValueLaysOutSlotGapAndRightAlignedText) {
    ComposedRenderer renderer(rendererSpec(MenuBarModule::cpu), ComposedRenderer::Graphic::glyph);
    EXPECT_EQ(renderer.graphicWidth(), 18);  // the narrow slot of a 13-point font
    EXPECT_EQ(renderer.size().width(), renderer.textWidth() + 18 + 4);
    const QImage image = renderer.image(cpuContent()).image2x;
    const QRect glyph = inkBox(image, QRect(0, 0, 36, 44));
    const QRect text = inkBox(image, QRect(44, 0, image.width() - 44, 44));
    ASSERT_FALSE(glyph.isEmpty());
    ASSERT_FALSE(text.isEmpty());
    // The glyph is centred in its slot; the value ends at the right edge.
    EXPECT_NEAR((glyph.left() + glyph.right()) / 2.0, 18, 3);
    EXPECT_GE(text.right(), image.width() - 4);
    // Vertically centred.
    EXPECT_NEAR((text.top() + text.bottom()) / 2.0, 22, 3);
}

TEST_F(StatusItemRendererTests, TemplateInkForNormalStatusColourOtherwise) {
    ComposedRenderer renderer(rendererSpec(MenuBarModule::cpu), ComposedRenderer::Graphic::glyph);
    const ItemImage normal = renderer.image(cpuContent());
    EXPECT_TRUE(normal.isTemplate);
    EXPECT_EQ(
        countPixels(normal.image2x,
                    [](QColor c) { return c.alpha() > 0 && c.rgb() != QColor(Qt::black).rgb(); }),
        0);

    const ItemImage elevated = renderer.image(cpuContent(StatusLevel::elevated));
    EXPECT_FALSE(elevated.isTemplate);
    // The glyph and its badge are yellow; the value text is not.
    EXPECT_GT(countPixels(elevated.image2x, isYellowish, QRect(0, 0, 36, 44)), 20);
    EXPECT_EQ(countPixels(elevated.image2x, isYellowish, QRect(44, 0, 200, 44)), 0);
    // The badge sits at the top-right corner of the glyph box.
    EXPECT_GT(countPixels(elevated.image2x, isYellowish, QRect(22, 6, 14, 12)), 10);

    // Back to normal: a template again.
    EXPECT_TRUE(renderer.image(cpuContent()).isTemplate);
}

TEST_F(StatusItemRendererTests, TemplateInkCanBeThePanelInk) {
    auto renderer = makeRenderer(rendererSpec(MenuBarModule::memory), ItemStyle::glyphValue);
    renderer->setPanelInk(panelInkFor(PanelBackground::dark()));
    ItemContent content = cpuContent();
    content.symbol = "memorychip";
    const QImage image = renderer->image(content).image2x;
    EXPECT_EQ(
        countPixels(image,
                    [](QColor c) { return c.alpha() > 0 && c.rgb() != QColor(Qt::white).rgb(); }),
        0);
    EXPECT_GT(countPixels(image, [](QColor c) { return c.alpha() > 0; }), 50);
}

TEST_F(StatusItemRendererTests, PieAndBarFills) {
    const auto opaque = [](QColor c) { return c.alpha() > 200; };
    struct Case {
        const char* name;
        std::optional<float> fraction;
        bool pieCentre;     // the wedge covers the pie's centre
        bool pieLeftHalf;   // ... and its left half
        int barFilledRows;  // rows of the 2x bar interior that are filled
    };
    const Case cases[] = {
        {"none", std::nullopt, false, false, 0},
        {"zero", 0.0f, false, false, 0},
        {"half", 0.5f, true, false, 12},
        {"above one", 1.2f, true, true, 22},
    };
    ComposedRenderer pie(rendererSpec(MenuBarModule::cpu), ComposedRenderer::Graphic::pie);
    ComposedRenderer bar(rendererSpec(MenuBarModule::cpu), ComposedRenderer::Graphic::tinyBar);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemContent content = cpuContent();
        content.fraction = c.fraction;
        const QImage p = pie.image(content).image2x;
        // The pie's circle is 13 points wide at x 0, centred at y 11 (2x: 13, 21..23).
        EXPECT_EQ(countPixels(p, opaque, QRect(11, 20, 4, 4)) > 0, c.pieCentre);
        EXPECT_EQ(countPixels(p, opaque, QRect(6, 16, 4, 6)) > 0, c.pieLeftHalf);
        EXPECT_GT(countPixels(
                      p, [](QColor x) { return x.alpha() > 0; }, QRect(0, 8, 2, 30)),
                  0)
            << "the circle is always drawn";
        // The bar's fill is the 2-point-wide middle (2x: x 3..6), 11 points high.
        const QImage b = bar.image(content).image2x;
        int filledRows = 0;
        for (int y = 0; y < b.height(); ++y) {
            if (QColor(b.pixelColor(4, y)).alpha() > 200 &&
                QColor(b.pixelColor(5, y)).alpha() > 200) {
                ++filledRows;
            }
        }
        EXPECT_EQ(filledRows, c.barFilledRows);
    }
}

TEST_F(StatusItemRendererTests, SparklineNeedsTwoLevels) {
    ComposedRenderer renderer(rendererSpec(MenuBarModule::cpu),
                              ComposedRenderer::Graphic::sparkline);
    ItemContent content = cpuContent();
    EXPECT_FALSE(inkBox(renderer.image(content).image2x, QRect(0, 0, 56, 44)).isEmpty());
    content.sparkline = {20};
    EXPECT_TRUE(inkBox(renderer.image(content).image2x, QRect(0, 0, 56, 44)).isEmpty());
    // The top level reaches the inset top: 4 points below the top edge.
    content.sparkline = {28, 28};
    const QRect line = inkBox(renderer.image(content).image2x, QRect(0, 0, 56, 44));
    EXPECT_NEAR(line.center().y(), 8, 2);
}

TEST_F(StatusItemRendererTests, AMissingSymbolStillShowsTheBadgeAtTheSlotCorner) {
    ComposedRenderer renderer(rendererSpec(MenuBarModule::cpu), ComposedRenderer::Graphic::glyph);
    ItemContent content = cpuContent(StatusLevel::high);
    content.symbol = "no.such.symbol";
    const QImage image = renderer.image(content).image2x;
    const QRect slotInk = inkBox(image, QRect(0, 0, 42, 44));
    // Only the badge: x = 18 - 4 .. 19, y from the top 8 - 5 points.
    EXPECT_EQ(slotInk, QRect(28, 6, 10, 10));
}

TEST_F(StatusItemRendererTests, TwoLineItems) {
    // Network: prefixes and two lines; a missing second value reads as a dash.
    TwoLineRenderer network(rendererSpec(MenuBarModule::network));
    EXPECT_EQ(network.glyphWidth(), 0);
    EXPECT_GT(network.prefixWidth(), 0);
    ItemContent rates;
    rates.value = DisplayValue::fromByteRate(1.2e6, ByteScale::decimal);
    const QImage dash = network.image(rates).image2x;
    const QRect lower = inkBox(dash, QRect(24, 24, dash.width() - 24, 20));
    ASSERT_FALSE(lower.isEmpty());
    EXPECT_LT(lower.width(), 24) << "only the dash, right-aligned, after the prefix";
    EXPECT_GE(lower.right(), dash.width() - 3);

    // Sensors: a symbol and no second value shows the value alone, larger.
    TwoLineRenderer sensors(rendererSpec(MenuBarModule::sensors));
    EXPECT_EQ(sensors.glyphWidth(), 18);
    ItemContent hot;
    hot.symbol = "thermometer.medium";
    hot.value = DisplayValue::fromCelsius(61);
    const QImage single = sensors.image(hot).image2x;
    const QRect value = inkBox(single, QRect(44, 0, single.width() - 44, 44));
    hot.secondary = DisplayValue::fromRPM(2400);
    const QImage stacked = sensors.image(hot).image2x;
    const QRect upper = inkBox(stacked, QRect(44, 0, stacked.width() - 44, 22));
    EXPECT_GT(value.height(), upper.height());
    EXPECT_NEAR((value.top() + value.bottom()) / 2.0, 22, 3);
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// An item with a status on a dark panel, in an app whose own look is light:
// the value in the panel's ink, the status colour as a dark panel shows it.
// Drawn in the app's label colour, the value went black on the black panel.
TEST_F(StatusItemRendererTests, AStatusIsDrawnForThePanelNotForTheAppsLook) {
    const QColor darkYellow =
        toQColor(Theme::nsColor(Theme::status(StatusLevel::elevated)), Appearance::dark());
    const QColor lightYellow =
        toQColor(Theme::nsColor(Theme::status(StatusLevel::elevated)), Appearance::light());
    ASSERT_NE(darkYellow.rgb(), lightYellow.rgb());
    for (const ItemStyle style : {ItemStyle::glyphValue, ItemStyle::twoLine}) {
        SCOPED_TRACE(std::string(rawValue(style)));
        auto renderer = makeRenderer(rendererSpec(MenuBarModule::network), style);
        renderer->setPanelInk(panelInkFor(PanelBackground::of(Rgba::black())));
        ItemContent content = cpuContent(StatusLevel::elevated);
        content.symbol = "network";
        content.secondary = DisplayValue::fromFraction(0.1f);
        const QImage image = renderer->image(content).image2x;
        const auto near = [](QColor a, QColor b) {
            return a.alpha() > 250 && std::abs(a.red() - b.red()) < 8 &&
                   std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
        };
        EXPECT_GT(countPixels(image, [](QColor c) { return c.alpha() > 250 && c.blue() > 245; }),
                  20)
            << "the value in white";
        EXPECT_EQ(countPixels(image, [](QColor c) { return c.alpha() > 100 && c.value() < 60; }), 0)
            << "nothing dark on the dark panel";
        EXPECT_GT(countPixels(image, [&](QColor c) { return near(c, darkYellow); }), 4);
        EXPECT_EQ(countPixels(image, [&](QColor c) { return near(c, lightYellow); }), 0);
    }
}

// Where the panel is not known the picture is outlined: light ink inside a
// dark ring, at both densities; a known panel's picture is left as drawn.
TEST_F(StatusItemRendererTests, AnUnknownPanelsPictureIsOutlined) {
    auto renderer = makeRenderer(rendererSpec(MenuBarModule::cpu), ItemStyle::glyphValue);
    const PanelInk unknown = panelInkFor(PanelBackground::unknown());
    renderer->setPanelInk(unknown);
    const ItemImage plain = renderer->image(cpuContent());
    const ItemImage picture = outlined(plain, unknown);
    for (const QImage* image : {&picture.image, &picture.image2x}) {
        const auto dark = [](QColor c) { return c.alpha() > 200 && c.value() < 40; };
        const auto light = [](QColor c) { return c.alpha() > 200 && c.value() > 215; };
        EXPECT_GT(countPixels(*image, light), 10);
        EXPECT_GT(countPixels(*image, dark), countPixels(*image, light) / 2);
        EXPECT_EQ(image->size(), (plain.image.size() * image->devicePixelRatio()));
    }
    // The ring lies around the ink, which stays where it was drawn.
    EXPECT_GT(inkBox(picture.image2x).width(), inkBox(plain.image2x).width());
    for (const auto& [drawn, withRing] :
         {std::pair(&plain.image, &picture.image), std::pair(&plain.image2x, &picture.image2x)}) {
        int moved = 0;
        for (int y = 0; y < drawn->height(); ++y) {
            for (int x = 0; x < drawn->width(); ++x) {
                const QColor before = drawn->pixelColor(x, y);
                if (before.alpha() > 250 && before.value() > 250) {
                    moved += withRing->pixelColor(x, y).value() > 250 ? 0 : 1;
                }
            }
        }
        EXPECT_EQ(moved, 0) << "at " << drawn->devicePixelRatio() << "x";
    }

    const PanelInk known = panelInkFor(PanelBackground::dark());
    EXPECT_EQ(outlined(plain, known).image2x, plain.image2x);
}

}  // namespace
}  // namespace quillmere
