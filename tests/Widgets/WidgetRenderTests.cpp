/*
 * Renders widgets off screen and checks them in three ways: by counting pixels in the image from
 * WidgetRenderer::render, by reading the text that WidgetRenderer::paint sends to a recording
 * paint device, and by opening the menus of DesktopWidgetWindow without showing it. The sample
 * files are dated relative to one fixed `now`, so no result depends on the clock. The menu tests
 * trigger actions directly and then read what the callbacks stored in local variables. The
 * rendered images are also saved as screenshots, which no test here reads back.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <climits>

#include <string>

#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Surface.h"
#include "Widgets/Qt/DesktopWidgetWindow.h"
#include "Widgets/Qt/WidgetRenderer.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"
#include "tests/Widgets/WidgetSamples.h"

namespace quillmere {
namespace {

// In seconds. Files are written at an offset from it: now - 60 is within the 5400 s that
// WidgetFreshness accepts as fresh, now - 7200 is past it.
constexpr double now = 1'797'000'000;

using Widget = WidgetConfiguration::Widget;

// A colour as it shows over the card: label colours carry an alpha.
QColor overCard(const QColor& color, const Appearance& appearance) {
    // Each channel is color * a + card * (1 - a): white at alpha 0.6 over a black card gives 0.6.
    // The result has alpha 1, and the card's own alpha plays no part, so the card is taken as
    // opaque.
    const QColor card = toQColor(Theme::Surface::card(), appearance);
    const double a = color.alphaF();
    return QColor::fromRgbF(static_cast<float>(color.redF() * a + card.redF() * (1 - a)),
                            static_cast<float>(color.greenF() * a + card.greenF() * (1 - a)),
                            static_cast<float>(color.blueF() * a + card.blueF() * (1 - a)));
}

// The alpha limit leaves out see-through pixels, such as the clear corners and their soft edges.
// The hue has to be passed as it looks once painted, so a colour with an alpha goes through
// overCard first or nothing would match.
int huePixels(const QImage& image, const QColor& hue) {
    return testing::countPixels(
        image, [&](QColor c) { return c.alpha() > 200 && testing::colorsNear(c, hue, 12); });
}

// One row of the table below. A `file` of nullopt stands for no file at all, which is a different
// state from a stale one, and `drawsSparkline` is the expected outcome, not an input to the
// renderer.
struct RenderCase {
    const char* name;
    Widget widget;
    WidgetFamily family;
    WidgetValueKind kind;
    std::optional<WidgetSnapshotFile> file;
    bool drawsSparkline;
};

TEST(WidgetRenderTests, EveryFamilyAndKindDrawsItsPanelAtItsSize) {
    const auto current = testing::busyLaptopFile(now - 60);
    const auto stale = testing::busyLaptopFile(now - 7200);
    // The battery row expects no sparkline although its file is current, because busyLaptopFile
    // fills trends for CPU, memory, network and power only. Stale and missing files expect none
    // for any kind listed.
    const RenderCase cases[] = {
        {"metric-cpu", Widget::metric, WidgetFamily::small, WidgetValueKind::cpu, current, true},
        {"metric-memory", Widget::metric, WidgetFamily::small, WidgetValueKind::memory, current,
         true},
        {"metric-network", Widget::metric, WidgetFamily::small, WidgetValueKind::network, current,
         true},
        {"metric-power", Widget::metric, WidgetFamily::small, WidgetValueKind::power, current,
         true},
        {"metric-battery", Widget::metric, WidgetFamily::small, WidgetValueKind::battery, current,
         false},
        {"metric-cpu-stale", Widget::metric, WidgetFamily::small, WidgetValueKind::cpu, stale,
         false},
        {"metric-cpu-missing", Widget::metric, WidgetFamily::small, WidgetValueKind::cpu,
         std::nullopt, false},
        {"overview-medium", Widget::overview, WidgetFamily::medium, WidgetValueKind::cpu, current,
         true},
        {"overview-large", Widget::overview, WidgetFamily::large, WidgetValueKind::cpu, current,
         true},
        {"overview-medium-stale", Widget::overview, WidgetFamily::medium, WidgetValueKind::cpu,
         stale, false},
        {"overview-large-missing", Widget::overview, WidgetFamily::large, WidgetValueKind::cpu,
         std::nullopt, false},
    };
    const auto appearance = Appearance::light();
    const QColor card = toQColor(Theme::Surface::card(), appearance);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WidgetRenderRequest request{c.widget, c.family, c.kind, c.file, now};
        const QImage image = WidgetRenderer::render(request, appearance, 2);
        testing::saveScreenshot(image, std::string("Widgets/") + c.name);
        const auto size = widgetSize(c.family);
        // QImage counts device pixels, so the scale of 2 passed to render doubles the logical size
        // on both sides.
        EXPECT_EQ(image.width(), size.width * 2);
        EXPECT_EQ(image.height(), size.height * 2);
        // Clear outside the rounded corner, the card colour inside.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        // The sample point is centred, 8 device pixels or 4 logical ones above the bottom edge. A
        // layout that draws there would fail this check even with the right card colour.
        EXPECT_TRUE(testing::pixelNear(image, {image.width() / 2, image.height() - 8}, card));
        // The CPU hue (or the kind's) appears only where a sparkline or a
        // label symbol is drawn; a sparkline paints far more than a symbol.
        const QColor hue =
            toQColor(Theme::color(Theme::ChartPalette::standard, themeMetric(c.kind)), appearance);
        // The comparison works both ways: a sparkline row needs more than 150 pixels of the hue,
        // and every other row must stay at 150 or below, which leaves room for a symbol in that
        // hue. The count is printed to help when the limit needs another look.
        EXPECT_EQ(huePixels(image, hue) > 150, c.drawsSparkline) << huePixels(image, hue);
    }
}

// A paint device that keeps the text of every line drawn on it and draws
// nothing else, so a test reads what a painter wrote, whole or elided.
class DrawnTexts final : public QPaintDevice {
public:
    // The size is in logical pixels and should equal the rectangle given to paint, since metric
    // reports it as the device's width and height.
    explicit DrawnTexts(QSizeF size) : size_(size) {}
    ~DrawnTexts() override = default;

    QPaintEngine* paintEngine() const override { return &engine_; }
    const QStringList& lines() const { return engine_.lines; }

protected:
    // Describes a 96 dpi device with a pixel ratio of 1, so one unit is one logical pixel and
    // fonts are laid out as on a plain screen. The millimetre sizes follow from that: 170 * 25.4 /
    // 96 is 44.98, cut to 44.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return static_cast<int>(size_.width());
            case PdmHeight:
                return static_cast<int>(size_.height());
            case PdmWidthMM:
                return static_cast<int>(size_.width() * 25.4 / 96);
            case PdmHeightMM:
                return static_cast<int>(size_.height() * 25.4 / 96);
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt asks for this ratio as a scaled integer, so a ratio of 1 is the scale factor
                // itself.
                return static_cast<int>(devicePixelRatioFScale());
        }
        // Reached for a metric without a case above.
        return 0;
    }

private:
    class Engine final : public QPaintEngine {
    public:
        QStringList lines;

        // QPainter becomes active only if begin returns true; with false nothing would be painted
        // and `lines` would stay empty.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // Called for each laid-out piece of text, so a sentence wrapped onto two lines arrives as
        // two entries, in drawing order. Positions are dropped, and an elided line arrives with
        // its ellipsis.
        void drawTextItem(const QPointF&, const QTextItem& item) override { lines << item.text(); }
        Type type() const override { return User; }
    };

    QSizeF size_;
    // Mutable because paintEngine is const in QPaintDevice but has to return a pointer to an
    // engine that can be changed.
    mutable Engine engine_;
};

// The small metric widget on a computer without a battery: the sentence
// under "Not available" wraps onto as many lines as it needs, never cut.
TEST(WidgetRenderTests, TheUnavailableSentenceWrapsInTheSmallMetricWidget) {
    const auto size = widgetSize(WidgetFamily::small);
    // throttlingDesktopFile sets no battery, and its age of 60 s keeps it fresh, so the battery
    // kind ends in the unavailable state and not in the stale one.
    const WidgetRenderRequest request{Widget::metric, WidgetFamily::small, WidgetValueKind::battery,
                                      testing::throttlingDesktopFile(now - 60), now};
    DrawnTexts drawn(QSizeF(size.width, size.height));
    {
        // The inner block ends the painter before the lines are read. A painter must also be gone
        // before the device it paints on.
        QPainter painter(&drawn);
        WidgetRenderer::paint(painter, QRectF(0, 0, size.width, size.height), request,
                              Appearance::light());
    }
    const QStringList& lines = drawn.lines();
    // Matches a whole entry, so a headline that was cut or split would not be found. The assertion
    // stops the test here, as the loop below needs a valid start.
    const qsizetype headline = lines.indexOf(QStringLiteral("Not available"));
    ASSERT_GE(headline, 0) << lines.join(QStringLiteral(" | ")).toStdString();
    QStringList sentence;
    // Takes the entries after the headline up to the first one with a colon, as a clock time like
    // 10:42 has. Trimming removes a space left at a line break, so joining with one space restores
    // the sentence. New wording with a colon in it would end the loop early.
    for (qsizetype i = headline + 1; i < lines.size() && !lines[i].contains(u':'); ++i) {
        sentence << lines[i].trimmed();
    }
    // An elided line would bring an ellipsis and lose words, so equality shows that the full
    // sentence was drawn. The size check after it shows that it really wrapped.
    EXPECT_EQ(sentence.join(u' '), QStringLiteral("This computer doesn't report it."))
        << lines.join(QStringLiteral(" | ")).toStdString();
    EXPECT_GE(sentence.size(), 2) << "too long for one line at this size";

    // Only saves pictures for viewing; the checks above ran in the light appearance alone.
    for (const auto& appearance : {Appearance::light(), Appearance::dark()}) {
        testing::saveScreenshot(WidgetRenderer::render(request, appearance, 2),
                                std::string("Widgets/metric-battery-unavailable-") +
                                    (appearance.isDark() ? "dark" : "light"));
    }
}

TEST(WidgetRenderTests, MonochromeFileDrawsSparklinesInTheMonochromeHue) {
    auto file = testing::busyLaptopFile(now - 60);
    file.chartPalette = "monochrome";
    const auto appearance = Appearance::dark();
    const QImage image = WidgetRenderer::render(
        {Widget::metric, WidgetFamily::small, WidgetValueKind::cpu, file, now}, appearance, 2);
    const QColor standard =
        toQColor(Theme::color(Theme::ChartPalette::standard, Theme::Metric::cpu), appearance);
    // Blended because this hue is partly transparent: the image holds the mix with the card, not
    // the palette colour itself.
    const QColor mono = overCard(
        toQColor(Theme::color(Theme::ChartPalette::monochrome, Theme::Metric::cpu), appearance),
        appearance);
    // The band between the caption and the time holds only the sparkline.
    const QRect band(0, 190, image.width(), 60);
    // At scale 2 the band covers logical rows 95 to 125 of the small widget. A change of scale or
    // layout means moving it, or text in a similar colour could be counted.
    EXPECT_EQ(huePixels(image.copy(band), standard), 0);
    EXPECT_GT(huePixels(image.copy(band), mono), 150);
}

// Separators are skipped, so the expected lists don't show where they stand. A submenu appears
// under its own title, because its action sits in the parent menu.
QStringList actionTexts(const QMenu& menu) {
    QStringList texts;
    for (auto* action : menu.actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    return texts;
}

TEST(DesktopWidgetWindowTests, MenuOffersTheMetricPickerOnlyOnMetricWidgets) {
    // Empty until a callback runs, so a trigger that reaches no callback fails the comparison.
    // They are declared before the windows and therefore outlive them.
    std::optional<WidgetMetric> chosen;
    std::optional<std::string> removed;
    DesktopWidgetWindow::Actions actions;
    actions.chooseMetric = [&](const std::string&, WidgetMetric m) { chosen = m; };
    actions.remove = [&](const std::string& id) { removed = id; };

    DesktopWidgetWindow metric(
        {"m1", std::string(QuillmereWidgets::metricKind), WidgetFamily::small, WidgetMetric::power},
        actions);
    EXPECT_EQ(metric.size(), QSize(170, 170));
    // Without a parent no other object deletes the menu, so the unique_ptr owns it.
    std::unique_ptr<QMenu> menu(metric.makeMenu(nullptr));
    EXPECT_EQ(actionTexts(*menu), (QStringList{"Choose Metric", "Add Widget…", "Remove Widget"}));
    auto* picker = menu->actions().front()->menu();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(actionTexts(*picker), (QStringList{"CPU", "Memory", "Network", "Power", "Battery"}));
    // The indexes follow the list checked just above: 3 is Power, the metric stored in the
    // configuration, and 4 is Battery, picked next.
    EXPECT_TRUE(picker->actions()[3]->isChecked());
    picker->actions()[4]->trigger();
    EXPECT_EQ(chosen, WidgetMetric::battery);
    // The last action is Remove Widget, and the callback has to receive the id of this window's
    // own configuration.
    menu->actions().back()->trigger();
    EXPECT_EQ(removed, "m1");

    // The same actions are passed, chooseMetric included, so the picker is left out because of the
    // widget's kind and not for want of a callback.
    DesktopWidgetWindow overview(
        {"o1", std::string(QuillmereWidgets::overviewKind), WidgetFamily::large}, actions);
    EXPECT_EQ(overview.size(), QSize(364, 382));
    std::unique_ptr<QMenu> overviewMenu(overview.makeMenu(nullptr));
    EXPECT_EQ(actionTexts(*overviewMenu), (QStringList{"Add Widget…", "Remove Widget"}));
}

TEST(DesktopWidgetWindowTests, AStoredChoiceThatIsMissingShowsCPU) {
    // The configuration ends after the family, so no metric is stored. The empty Actions are
    // enough because nothing is triggered.
    DesktopWidgetWindow window(
        {"m", std::string(QuillmereWidgets::metricKind), WidgetFamily::small}, {});
    std::unique_ptr<QMenu> menu(window.makeMenu(nullptr));
    auto* picker = menu->actions().front()->menu();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->actions()[0]->isChecked());
}

}  // namespace
}  // namespace quillmere
