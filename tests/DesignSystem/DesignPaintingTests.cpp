/*
 * Applies appearances to the running application, converts colours, paints the chrome into images
 * and looks up view environments through a widget tree, then checks the results down to single
 * pixels. The applied appearance is state shared by the whole process, so tests that change it use
 * a fixture that puts light back. The painting tests pass their appearance explicitly and do not
 * depend on the applied one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cmath>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/ChromeBackground.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/ThemeStatus.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

const Appearance lightContrast{Appearance::Scheme::light, true};

class ApplicationAppearanceTest : public ::testing::Test {
protected:
    // Runs after a failed test as well, so the next one starts from light whatever the last one
    // applied.
    void TearDown() override { ApplicationAppearance::apply(Appearance::light()); }
};

TEST_F(ApplicationAppearanceTest, ApplyingSetsThePaletteAndTheColoursPaintersResolve) {
    ApplicationAppearance::apply(Appearance::dark());
    EXPECT_EQ(ApplicationAppearance::current(), Appearance::dark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x32, 0x32, 0x32));
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(0x1E, 0x1E, 0x1E));
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 200);
    // Without an appearance argument, toQColor resolves against the applied one: the same call
    // gives 0x32 grey here and 0xEC grey once light is applied below.
    EXPECT_EQ(toQColor(Theme::Surface::window()), QColor(0x32, 0x32, 0x32));

    ApplicationAppearance::apply(Appearance::light());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xEC, 0xEC, 0xEC));
    EXPECT_LT(QApplication::palette().color(QPalette::WindowText).lightness(), 60);
    EXPECT_EQ(toQColor(Theme::Surface::window()), QColor(0xEC, 0xEC, 0xEC));
}

TEST_F(ApplicationAppearanceTest, WidgetsAreToldOfTheChange) {
    // Counts palette changes as the widget receives them. It only overrides a virtual function and
    // has no signals or slots, so it needs no Q_OBJECT.
    struct Watcher : QWidget {
        int paletteChanges = 0;
        void changeEvent(QEvent* event) override {
            if (event->type() == QEvent::PaletteChange) {
                ++paletteChanges;
            }
            QWidget::changeEvent(event);
        }
    } widget;
    // A real change only because the fixture left the application in light; starting from dark,
    // the count would stay at 0.
    ApplicationAppearance::apply(Appearance::dark());
    // Delivers events that are still queued, so that the count is final before it is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.paletteChanges, 1);
    EXPECT_EQ(widget.palette().color(QPalette::Window), QColor(0x32, 0x32, 0x32));
    ApplicationAppearance::apply(Appearance::dark());  // no change, no event
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.paletteChanges, 1);
}

TEST(QtColorConversion, ComponentsAndBrokenColours) {
    EXPECT_EQ(toQColor(Rgba::fromHex(0xFF9500)), QColor(0xFF, 0x95, 0x00));
    // QColor keeps 16 bits per channel, so 0.5 comes back as roughly 0.500008; hence the
    // tolerance.
    EXPECT_NEAR(toQColor(Rgba::black(0.5)).alphaF(), 0.5, 0.001);
    // A component that is not a number makes the whole colour transparent, although its alpha is
    // 1.
    EXPECT_EQ(toQColor(Rgba{NAN, 0, 0, 1}).alpha(), 0);
    // Components outside 0 to 1 are clamped: 1.2 becomes 1 and -0.1 becomes 0.
    EXPECT_EQ(toQColor(Rgba{1.2, -0.1, 0.5, 1}), QColor::fromRgbF(1, 0, 0.5f, 1));
    EXPECT_EQ(toQColor(Theme::color(Theme::Status::critical), Appearance::dark()),
              QColor(0xFF, 0x45, 0x3A));
}

// Paints onto a transparent image, so any pixel with alpha was painted by the chrome. The fill is
// needed because a new QImage has undefined contents, and the painter ends before the image is
// handed back.
QImage renderChrome(const ChromeBackground& chrome, const Appearance& appearance) {
    QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    chrome.paint(painter, appearance);
    painter.end();
    return image;
}

TEST(ChromeBackgroundSurface, OverrideWinsOverTheDesktop) {
    struct Case {
        bool system;
        std::optional<bool> override;
        ChromeSurface surface;
    };
    // Without an override the desktop's setting decides. With one, only the override counts:
    // system on with override off still gives material.
    const Case cases[] = {
        {false, std::nullopt, ChromeSurface::material},
        {true, std::nullopt, ChromeSurface::solid},
        {true, false, ChromeSurface::material},
        {false, true, ChromeSurface::solid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "system " << c.system << " override "
                                          << (c.override ? (*c.override ? "on" : "off") : "none"));
        ChromeBackground chrome{QRectF(0, 0, 100, 40), 14, c.system, c.override};
        EXPECT_EQ(chrome.surface(), c.surface);
    }
}

TEST(ChromeBackgroundPainting, FillAndHairlineInsideTheShape) {
    struct Case {
        const char* name;
        bool reduce;
        Appearance appearance;
        double hairline;
    };
    const Case cases[] = {
        {"material light", false, Appearance::light(), 0.5},
        {"solid dark", true, Appearance::dark(), 0.5},
        {"material light, increased contrast", false, lightContrast, 1},
        {"solid dark, increased contrast", true, Appearance{Appearance::Scheme::dark, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChromeBackground chrome{QRectF(10, 10, 100, 40), 14, c.reduce, std::nullopt};
        EXPECT_EQ(ChromeBackground::hairlineWidth(c.appearance.increasedContrast), c.hairline);
        const QImage image = renderChrome(chrome, c.appearance);
        testing::saveScreenshot(image, std::string("DesignSystem/chrome-") +
                                           (c.reduce ? "solid" : "material") +
                                           (c.appearance.isDark() ? "-dark" : "-light") +
                                           (c.appearance.increasedContrast ? "-contrast" : ""));

        // Nothing spills past the shape, the rounded corner included.
        EXPECT_EQ(testing::inkBox(image), QRect(10, 10, 100, 40));
        // The corner pixel lies outside the arc of radius 14, although the box of painted pixels
        // spans the full rectangle.
        EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
        // The window colour inside.
        const QColor window = toQColor(Theme::Surface::window(), c.appearance);
        // The centre of the rectangle, away from the border. Material and solid must both show the
        // window colour here.
        EXPECT_TRUE(testing::pixelNear(image, {60, 30}, window, 1));
        // The hairline sits on the first pixel row of the top edge, blended
        // over the fill: a full pixel of separator at 1 point, half at 0.5.
        const QColor separator = toQColor(Theme::Surface::cardBorder(), c.appearance);
        // A hairline 0.5 wide covers half of its pixel row, which halves its weight. A separator
        // with alpha 0.2, for example, would weigh 0.2 at width 1 and 0.1 at width 0.5.
        const double a = separator.alphaF() * (c.hairline >= 1 ? 1.0 : 0.5);
        const QColor expected =
            QColor::fromRgbF(static_cast<float>(separator.redF() * a + window.redF() * (1 - a)),
                             static_cast<float>(separator.greenF() * a + window.greenF() * (1 - a)),
                             static_cast<float>(separator.blueF() * a + window.blueF() * (1 - a)));
        EXPECT_TRUE(testing::pixelNear(image, {60, 10}, expected, 3));
        // The second row is plain fill again, so the hairline stays within one pixel row even at
        // width 1.
        EXPECT_TRUE(testing::pixelNear(image, {60, 11}, window, 1));
    }
}

// A rectangle without width must leave no trace, not even a hairline 30 pixels high.
TEST(ChromeBackgroundPainting, EmptyRectanglePaintsNothing) {
    const QImage image =
        renderChrome(ChromeBackground{QRectF(5, 5, 0, 30), 14}, Appearance::light());
    EXPECT_TRUE(testing::inkBox(image).isEmpty());
}

TEST(ViewEnvironmentTree, NearestAncestorOrDefaults) {
    // Declared from parent to child, so destruction runs from child to parent. In another order a
    // parent would try to delete a child that lives on the stack.
    QWidget window;
    QWidget page(&window);
    QWidget chart(&page);
    QWidget loose;
    EXPECT_EQ(viewEnvironment(&chart), ViewEnvironment{});
    EXPECT_EQ(viewEnvironment(nullptr), ViewEnvironment{});

    const ViewEnvironment compact{Theme::Density::compact, Theme::ChartPalette::monochrome, true};
    setViewEnvironment(window, compact);
    EXPECT_EQ(viewEnvironment(&chart), compact);
    EXPECT_EQ(viewEnvironment(&loose), ViewEnvironment{});

    const ViewEnvironment safe{Theme::Density::comfortable, Theme::ChartPalette::colorBlindSafe,
                               std::nullopt};
    // The page is nearer to the chart than the window is, so its values now win there, while the
    // window keeps its own.
    setViewEnvironment(page, safe);
    EXPECT_EQ(viewEnvironment(&chart), safe);
    EXPECT_EQ(viewEnvironment(&window), compact);
}

}  // namespace
}  // namespace quillmere
