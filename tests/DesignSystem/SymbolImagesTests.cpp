/*
 * Renders symbols by name through SymbolImages and judges the results by their pixels and sizes.
 * Images load as black templates; tinting, painting or drawing an icon gives them colour while the
 * coverage decides the shape. Names and sizes that mean nothing must come back empty or false, not
 * as a blank image. The icon test alone changes shared state, the application's appearance, which
 * it sets before each draw and puts back to light at the end.
 */
#include <gtest/gtest.h>

#include <QIcon>
#include <QPainter>

#include <cmath>
#include <string>
#include <vector>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeMetric.h"
#include "DesignSystem/ThemeStatus.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

// Every symbol name the views ask for, written out here rather than read from
// the drawings, so a drawing that goes missing or is misnamed fails.
const std::vector<std::string> namesInUse{
    "arrow.counterclockwise",
    "arrow.down.circle",
    "arrow.up.forward.app",
    "battery.0percent",
    "battery.25percent",
    "battery.50percent",
    "battery.75percent",
    "battery.100percent",
    "battery.100percent.bolt",
    "bell",
    "bell.slash",
    "bolt.slash",
    "checkmark",
    "checkmark.circle",
    "chevron.right",
    "clock.arrow.circlepath",
    "cpu",
    "cube.transparent",
    "dock.rectangle",
    "exclamationmark.circle",
    "exclamationmark.triangle",
    "folder",
    "gauge.with.dots.needle.33percent",
    "gearshape",
    "hand.wave",
    "hare",
    "info.circle",
    "internaldrive",
    "lightbulb",
    "list.bullet",
    "list.bullet.rectangle",
    "lock",
    "macwindow",
    "magnifyingglass",
    "memorychip",
    "menubar.rectangle",
    "moon.zzz",
    "network",
    "paintpalette",
    "pause.circle",
    "play.circle",
    "point.3.connected.trianglepath.dotted",
    "powerplug",
    "prompt",
    "record.circle",
    "rectangle.compress.vertical",
    "square.grid.2x2",
    "square.split.bottomrightquarter",
    "stop.circle",
    "sun.max",
    "thermometer.high",
    "thermometer.medium",
    "tortoise",
    "trash",
    "waveform.path.ecg",
    "xmark.octagon",
};

// Counts a pixel however faint its alpha, so a soft edge weighs as much as a solid middle. The
// result is the area a drawing touches, not the sum of its coverage.
int inkPixels(const QImage& image) {
    return testing::countPixels(image, [](QColor c) { return c.alpha() > 0; });
}

TEST(SymbolImages, EveryNameInUseLoadsAsABlackTemplate) {
    for (const std::string& name : namesInUse) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(SymbolImages::exists(name));
        const auto image = SymbolImages::load(name, 13);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->height(), 13);
        // The logical width may be a fraction, and the image rounds it up to whole pixels so the
        // last column is not cut off: 16.2 would give an image 17 wide.
        EXPECT_EQ(image->width(), static_cast<int>(std::ceil(*SymbolImages::width(name, 13))));
        EXPECT_GT(inkPixels(*image), 10);
        // Monochrome: tinting keeps only coverage, so nothing may carry a
        // colour of its own.
        EXPECT_EQ(testing::countPixels(*image,
                                       [](QColor c) {
                                           return c.alpha() > 0 &&
                                                  (c.red() != 0 || c.green() != 0 || c.blue() != 0);
                                       }),
                  0);
    }
}

// Goes through the theme's own lists, so a metric or status added to them is checked here without
// a change to namesInUse.
TEST(SymbolImages, ThemeNamesAllHaveDrawings) {
    for (Theme::Metric metric : Theme::allMetrics) {
        EXPECT_TRUE(SymbolImages::exists(Theme::symbolName(metric))) << Theme::symbolName(metric);
    }
    for (Theme::Status status : Theme::allStatuses) {
        EXPECT_TRUE(SymbolImages::exists(Theme::symbolName(status))) << Theme::symbolName(status);
    }
}

TEST(SymbolImages, UnknownNamesLoadNothing) {
    // Names must match to the letter: CPU differs from a real name in case alone, the last one by
    // a trailing space. Those with slashes or an extension could reach a drawing if names were
    // simply joined into a path.
    const char* names[] = {"",     "no.such.symbol", "CPU",  "cpu.svg", "../Symbols/cpu",
                           "/cpu", "symbols/cpu",    ".cpu", "cpu.",    "cpu "};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SymbolImages::exists(name));
        EXPECT_FALSE(SymbolImages::load(name, 13).has_value());
        EXPECT_FALSE(SymbolImages::width(name, 13).has_value());
        QImage canvas(20, 20, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        EXPECT_FALSE(SymbolImages::paint(painter, name, QRectF(0, 0, 20, 20), Qt::red));
        painter.end();
        EXPECT_EQ(inkPixels(canvas), 0);
    }
}

TEST(SymbolImages, SizesThatAreNoSize) {
    // NaN needs its own case because every ordered comparison with it is false, so a test for
    // sizes at or below zero lets it through. Infinity passes such a test too.
    for (double size : {0.0, -4.0, std::nan(""), double(INFINITY)}) {
        EXPECT_FALSE(SymbolImages::load("cpu", size).has_value()) << size;
    }
    EXPECT_FALSE(SymbolImages::load("cpu", 13, SymbolWeight::regular, 0).has_value());
}

TEST(SymbolImages, WidthsFallIntoTheGlyphSlots) {
    // At the menu-bar size a square symbol takes the narrow slot and a
    // battery the wide one, so a battery item keeps its width at any charge.
    struct Case {
        const char* name;
        double slot;
    };
    const Case cases[] = {
        {"cpu", 18},
        {"memorychip", 18},
        {"network", 18},
        {"thermometer.medium", 18},
        {"battery.0percent", 24},
        {"battery.100percent.bolt", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Theme::MenuBar::glyphSlot(*SymbolImages::width(c.name, 13), 13), c.slot);
    }
}

// Thicker strokes touch more pixels, so the ink counts must rise with the weight. In a much
// smaller image two weights could touch the same pixels and count as equal.
TEST(SymbolImages, WeightThickensStrokes) {
    const int ultraLight =
        inkPixels(*SymbolImages::load("gearshape", 32, SymbolWeight::ultraLight));
    const int regular = inkPixels(*SymbolImages::load("gearshape", 32, SymbolWeight::regular));
    const int bold = inkPixels(*SymbolImages::load("gearshape", 32, SymbolWeight::bold));
    EXPECT_LT(ultraLight, regular);
    EXPECT_LT(regular, bold);
}

// The scale multiplies the pixels, 13 points at 2 giving 26, while the device pixel ratio has Qt
// lay the image out at 13. One pixel is half a point here, hence the 0.5 allowed for the width.
TEST(SymbolImages, HighDensityImagesKeepTheirLogicalSize) {
    const auto image = SymbolImages::load("battery.50percent", 13, SymbolWeight::regular, 2);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->devicePixelRatio(), 2);
    EXPECT_EQ(image->height(), 26);
    EXPECT_NEAR(image->deviceIndependentSize().width(),
                *SymbolImages::width("battery.50percent", 13), 0.5);
}

TEST(SymbolImages, TintKeepsCoverage) {
    const QImage image = *SymbolImages::load("exclamationmark.triangle", 26);
    const QColor orange(255, 149, 0);
    const QImage tinted = SymbolImages::tinted(image, orange);
    ASSERT_EQ(tinted.size(), image.size());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor before = image.pixelColor(x, y);
            const QColor after = tinted.pixelColor(x, y);
            ASSERT_NEAR(after.alpha(), before.alpha(), 1) << x << "," << y;
            // Colour is compared only where the symbol is solid. Premultiplied storage rounds a
            // faint pixel's channels: 149 at alpha 10 is kept as 6 and reads back as 153, outside
            // the tolerance of 2.
            if (before.alpha() == 255) {
                ASSERT_TRUE(testing::pixelNear(tinted, {x, y}, orange, 2));
            }
        }
    }
    testing::saveScreenshot(tinted, "DesignSystem/symbol-tinted");
}

TEST(SymbolImages, PaintCentresTheSymbolInItsTarget) {
    QImage canvas(60, 30, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    ASSERT_TRUE(SymbolImages::paint(painter, "cpu", QRectF(20, 5, 20, 20), Qt::blue));
    painter.end();
    const QRect ink = testing::inkBox(canvas);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 30, 1.5);
    EXPECT_NEAR(ink.center().y(), 15, 1.5);
    EXPECT_LE(ink.height(), 20);
    // Holds because the cpu drawing has ink at its middle; a symbol with a hollow centre would
    // fail here even if well centred.
    EXPECT_TRUE(testing::pixelNear(canvas, ink.center(), Qt::blue, 4));
}

// One icon drawn again and again, as a button draws it across hovers and
// appearance switches: each draw shows the ink of the appearance and mode
// of that moment, at the size and density asked for, whatever was drawn
// before.
TEST(SymbolImages, IconsDrawAgainInTheInkOfTheMoment) {
    struct Draw {
        const char* name;
        Appearance appearance;
        QIcon::Mode mode;
        int ratio;
        bool throughPaint;  // QIcon::paint as item views draw, else QIcon::pixmap as buttons do
    };
    // The order matters. Light, dark and light again would expose a pixmap kept from an earlier
    // draw and reused for the wrong appearance; later rows do the same for mode, density and way
    // of drawing.
    const Draw draws[] = {
        {"light", Appearance::light(), QIcon::Normal, 1, false},
        {"dark", Appearance::dark(), QIcon::Normal, 1, false},
        {"light again", Appearance::light(), QIcon::Normal, 1, false},
        {"dark, disabled", Appearance::dark(), QIcon::Disabled, 1, false},
        {"dark, twice the density", Appearance::dark(), QIcon::Normal, 2, false},
        {"dark, painted", Appearance::dark(), QIcon::Normal, 1, true},
        {"light, painted", Appearance::light(), QIcon::Normal, 1, true},
        {"light, painted at twice the density", Appearance::light(), QIcon::Normal, 2, true},
    };
    // Made once, outside the loop, from colours that resolve by appearance. The first is the
    // normal ink, the second that of a disabled icon.
    const QIcon icon =
        SymbolImages::icon("stop.circle", 16, DynamicColor::system(&SystemColors::label),
                           DynamicColor::system(&SystemColors::tertiaryLabel));
    ASSERT_FALSE(icon.isNull());
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.name);
        ApplicationAppearance::apply(d.appearance);
        const SystemColors c = SystemColors::of(d.appearance);
        const QColor ink = toQColor(d.mode == QIcon::Disabled ? c.tertiaryLabel : c.label);
        QImage canvas(20 * d.ratio, 20 * d.ratio, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter starts, so that it works in points: at a ratio of 2 the icon's
        // square from 2 to 18 covers pixels 4 to 36.
        canvas.setDevicePixelRatio(d.ratio);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            if (d.throughPaint) {
                icon.paint(&painter, QRect(2, 2, 16, 16), Qt::AlignCenter, d.mode);
            } else {
                painter.drawPixmap(QPoint(2, 2), icon.pixmap(QSize(16, 16), d.ratio, d.mode));
            }
        }
        const QRect box = testing::inkBox(canvas);
        ASSERT_FALSE(box.isEmpty());
        // The ring is 14.6 of the icon's 16 points high, in device pixels.
        EXPECT_NEAR(box.height(), 15 * d.ratio, 1.5 * d.ratio);
        // The fully covered pixels carry the ink, alpha and all.
        const int inked = testing::countPixels(canvas, [&](QColor p) {
            // The ink may be translucent, so full coverage is measured against the ink's own
            // alpha, not 255. The 2 leaves room for rounding.
            return p.alpha() >= ink.alpha() - 2 && testing::colorsNear(p, ink, 3);
        });
        const int covered =
            testing::countPixels(canvas, [&](QColor p) { return p.alpha() >= ink.alpha() - 2; });
        // With no covered pixel the equality below would hold as 0 to 0 and prove nothing.
        EXPECT_GT(covered, 0);
        EXPECT_EQ(inked, covered);
    }
    // The appearance belongs to the whole application and would otherwise carry over into later
    // tests in the same process.
    ApplicationAppearance::apply(Appearance::light());
}

}  // namespace
}  // namespace quillmere
