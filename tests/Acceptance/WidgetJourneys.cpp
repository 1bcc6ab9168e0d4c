// Placing a desktop widget while the app runs: the widget asks the user to
// open Quillmere until it has values, a click on it activates the app, and
// from then on the app keeps the widget's file and the widget draws it.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <filesystem>

#include "tests/Acceptance/PointerDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::waitUntil;

namespace fs = std::filesystem;

class WidgetJourney : public PointerDesktop {
protected:
    // The folder the app and the widgets share.
    fs::path container() const {
        return fs::path(environment().value(QStringLiteral("XDG_DATA_HOME")).toStdString()) /
               "7H3KQW52RX.com.kestrova.quillmere";
    }
    QByteArray read(const fs::path& path) const {
        QFile file(QString::fromStdString(path.string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The widget as it is drawn now, above every other window.
    QImage widgetImage(const QString& title, const QString& step) {
        raiseWindow(title);
        testing::settle(300);
        const auto frame = windowFrame(title);
        return frame ? screenshot(step).copy(*frame) : QImage();
    }
};

TEST_F(WidgetJourney, AWidgetPlacedWhileTheAppRunsGetsValuesAtTheNextActivation) {
    const QString widget = QStringLiteral("Quillmere Metric");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    // The app asked at launch whether widgets are placed; an activation asks
    // again only once that answer is a minute old.
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();

    // No widget yet: the widgets program opens its gallery, and the first
    // preview places the metric widget.
    auto widgets = launchWidgets();
    ASSERT_TRUE(waitUntil([&] { return windowShown(QStringLiteral("Add Widget")); }, 10000))
        << widgets->log().toStdString();
    ASSERT_TRUE(clickControl(widget + QStringLiteral(", Small"))) << widgets->log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return windowFrame(widget).has_value(); }, 5000))
        << widgets->log().toStdString();
    EXPECT_TRUE(
        read(container() / "widget-placements.json").contains("\"com.kestrova.quillmere.metric\""));

    // Until the app hears of it, the widget has nothing but its invitation.
    const QImage waiting = widgetImage(widget, QStringLiteral("placed"));
    ASSERT_FALSE(waiting.isNull());
    EXPECT_FALSE(fs::exists(container() / "widget-snapshot.json"));

    waitUntil([&] { return sinceLaunch.elapsed() > 62000; }, 70000);
    const QRect frame = *windowFrame(widget);
    raiseWindow(widget);
    click(frame.center().x(), frame.center().y());

    // The click activates the app, which finds the widget, writes its file
    // and has the widget read it.
    EXPECT_TRUE(app->waitForLog("Quillmere widgets present: writing snapshots", 10000))
        << app->log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(container() / "widget-snapshot.json"); }, 15000))
        << app->log().toStdString();
    EXPECT_TRUE(read(container() / "widget-snapshot.json").contains("\"cpu\""));
    QImage drawn;
    EXPECT_TRUE(waitUntil(
        [&] {
            drawn = widgetImage(widget, QStringLiteral("values"));
            return !drawn.isNull() && drawn != waiting;
        },
        10000))
        << "the widget still shows what it showed before the app wrote its values";
}

}  // namespace
}  // namespace quillmere::acceptance
