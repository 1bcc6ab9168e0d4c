/*
 * Checks a live chart widget from two sides: the pixels it renders and the frame data and
 * accessible text it exposes. The fixture fills a deterministic sine history, and a helper builds
 * a widget that reads it by pointer. Tests then inspect that widget's frame or render it at double
 * scale on white, so pixel positions are twice the widget's coordinates. Appearance is
 * process-wide state, which the fixture sets to light before each test.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>

#include <memory>

#include "App/SharedViews/Qt/LiveChartWidget.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

using testing::countPixels;
using testing::inkBox;

constexpr std::uint64_t second = 1'000'000'000;

class LiveChartWidgetTests : public ::testing::Test {
protected:
    void SetUp() override {
        ApplicationAppearance::apply(Appearance::light());
        // The inclusive bound gives 61 samples spanning exactly 60 seconds, so a sample exists for
        // "a minute ago". Values stay between 0.1 and 0.5, well clear of the 0.8 threshold line.
        // The first is 0.3 and the last is 0.3 + 0.2 * sin(10), about 0.191; the expected 30% and
        // 19% come from these, so changing the formula breaks those texts.
        for (int i = 0; i <= 60; ++i) {
            history.append(1000 * second + i * second,
                           0.3f + 0.2f * static_cast<float>(std::sin(i / 6.0)));
        }
    }

    // The series keeps a pointer to the fixture's history, so the widget must not outlive the
    // fixture. Settings are edited through a reference; a test that changes them afterwards must
    // call redraw() again before reading the frame.
    std::unique_ptr<LiveChartWidget> chart(LiveChart::Style style, QSize size = {300, 72}) {
        auto widget = std::make_unique<LiveChartWidget>();
        LiveChart::Settings& s = widget->settings();
        LiveChart::Series series;
        series.history = &history;
        series.color = DynamicColor::fixed(Rgba{0, 0.48, 1, 1});
        series.isPrimary = true;
        s.series = {series};
        s.thresholds = {{0.8f, StatusLevel::high, "High load"}};
        s.metricName = "CPU";
        s.style = style;
        widget->resize(size);
        widget->redraw();
        return widget;
    }

    MetricRingBuffer history{300};
};

// Matches the opaque series colour, whose red is 0 and blue 255. The low red limit excludes the
// pale fill, which has much more red once blended over white.
bool isBlue(QColor c) {
    return c.alpha() > 200 && c.blue() > 200 && c.red() < 60;
}

TEST_F(LiveChartWidgetTests, StandardChartDrawsLineFillDotLabelAndThreshold) {
    auto widget = chart(LiveChart::Style::standard);
    const QImage image = testing::renderWidget(*widget, 2, QColor(Qt::white));
    testing::saveScreenshot(image, "MenuBarViews/live-chart-standard");
    // The line reaches from the left edge to the dot at the right edge.
    const QRect line = inkBox(image, isBlue);
    ASSERT_FALSE(line.isEmpty());
    EXPECT_LE(line.left(), 4);
    EXPECT_GE(line.right(), 2 * (300 - 3.5) - 2);
    // The fill under it is a pale tint of the line colour.
    EXPECT_GT(countPixels(
                  image, [](QColor c) { return c.blue() > 230 && c.red() > 150 && c.red() < 250; }),
              1000);
    // The threshold line is dashed in the high colour (orange), at 0.8 of the plot.
    const double y = 2 * (72 - (std::round(4 + 64 * 0.8) + 0.5));
    const int orange = countPixels(
        image,
        [](QColor c) {
            return c.red() > 200 && c.green() > 120 && c.green() < 210 && c.blue() < 150;
        },
        QRect(0, static_cast<int>(y) - 1, image.width(), 3));
    EXPECT_GT(orange, 100);
    EXPECT_LT(orange, image.width() * 3 - 100) << "dashed, not solid";
    // Stops here if the label is absent, since the next line dereferences it.
    ASSERT_TRUE(widget->frame().valueLabel);
    EXPECT_EQ(widget->frame().valueLabel->text, "19%");
}

TEST_F(LiveChartWidgetTests, IsOneAccessibleImageNamedBySummary) {
    auto widget = chart(LiveChart::Style::standard);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Graphic);
    EXPECT_EQ(accessible->text(QAccessible::Name),
              QStringLiteral("CPU at 19%, down from 30% a minute ago. High load"));
}

TEST_F(LiveChartWidgetTests, PageChartShowsHintsAndCaption) {
    auto widget = chart(LiveChart::Style::page, {400, 180});
    widget->settings().windowSeconds = 300;
    widget->redraw();
    const QImage image = testing::renderWidget(*widget, 2, QColor(Qt::white));
    testing::saveScreenshot(image, "MenuBarViews/live-chart-page");
    // The bytes are the UTF-8 minus sign, U+2212. The literal is split because a hex escape takes
    // in every hex digit that follows, so "5" would otherwise join the last byte.
    EXPECT_EQ(widget->frame().startHintText,
              "\xE2\x88\x92"
              "5 min");
    // Hints sit in the bottom strip, below the plot.
    const QRect hints =
        inkBox(image, QColor(Qt::white), 40, QRect(0, image.height() - 26, image.width(), 26));
    EXPECT_FALSE(hints.isEmpty());
    ASSERT_TRUE(widget->frame().thresholdCaption);
}

TEST_F(LiveChartWidgetTests, SparklineHasNoFurniture) {
    auto widget = chart(LiveChart::Style::sparkline, {120, 28});
    const QImage image = testing::renderWidget(*widget, 2, QColor(Qt::white));
    testing::saveScreenshot(image, "MenuBarViews/live-chart-sparkline");
    // Only blue ink: no grey gridlines, no orange threshold, no label text.
    EXPECT_EQ(countPixels(image, [](QColor c) { return c.red() < 150 && c.blue() < 150; }), 0);
    EXPECT_FALSE(inkBox(image, isBlue).isEmpty());
}

TEST_F(LiveChartWidgetTests, IncreasedContrastWidensTheGridlinesAtTheNextRedraw) {
    auto widget = chart(LiveChart::Style::standard);
    testing::renderWidget(*widget);  // polished, as a chart on screen is
    EXPECT_EQ(widget->frame().gridYs.front(), 4.25);
    // No explicit redraw() follows: the new gridline position must come from the widget handling
    // the posted palette change.
    ApplicationAppearance::apply(Appearance{Appearance::Scheme::light, true});
    QCoreApplication::processEvents();  // Qt posts the palette change to windows
    EXPECT_EQ(widget->frame().gridYs.front(), 4.5) << "the palette change redraws";
    // Restores the shared appearance for whatever runs next. The checks above use EXPECT, so this
    // line is reached even when they fail.
    ApplicationAppearance::apply(Appearance::light());
}

TEST_F(LiveChartWidgetTests, TooSmallKeepsWhatItShowed) {
    auto widget = chart(LiveChart::Style::standard);
    // Copied rather than referenced, so a redraw that replaced the text would show up in the
    // comparison.
    const std::string before = widget->frame().spokenText;
    widget->resize(300, 6);
    widget->redraw();
    EXPECT_TRUE(widget->frame().hasArea);
    EXPECT_EQ(widget->frame().spokenText, before);
}

}  // namespace
}  // namespace quillmere
