// Placing a desktop widget while the app runs: the widget asks the user to
// open Quillmere until it has values; the app hears of the placement at once,
// and from then on it keeps the widget's file and the widget draws it.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <signal.h>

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

TEST_F(WidgetJourney, AWidgetPlacedWhileTheAppRunsGetsValuesAtOnce) {
    const QString widget = QStringLiteral("Quillmere Metric");
    writeOwnSettings("");  // no welcome window over the widget
    auto app = launch();
    // The launch check, which finds no widget, ran before this line.
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();

    // No widget yet: the widgets program opens its gallery, and the first
    // preview places the metric widget. The app is held still meanwhile
    // (SIGSTOP), only so that the widget's invitation can be seen before
    // the app acts; what it missed reaches it when it goes on.
    auto widgets = launchWidgets();
    ASSERT_TRUE(waitUntil([&] { return windowShown(QStringLiteral("Add Widget")); }, 10000))
        << widgets->log().toStdString();
    // The previews scroll above the gallery's Close button: the preview is
    // clicked once it has been scrolled into that part of the window.
    const QString gallery = QStringLiteral("Add Widget");
    const auto frame = windowFrame(gallery);
    const auto close =
        settledPlace(QStringLiteral("Close"), QStringLiteral("push button"), gallery);
    ASSERT_TRUE(frame && close) << "the gallery shows no Close button";
    const QRect previews(frame->topLeft(), QPoint(frame->right(), close->top() - 1));
    const auto preview = scrollTo(widget + QStringLiteral(", Small"), previews, {}, gallery);
    ASSERT_TRUE(preview) << "the preview never came into view in the gallery";
    ASSERT_EQ(::kill(app->pid(), SIGSTOP), 0);
    click(preview->center().x(), preview->center().y());
    // A loaded machine takes a while to map the new window.
    const bool placed = waitUntil([&] { return windowFrame(widget).has_value(); }, 15000);
    const QImage waiting = placed ? widgetImage(widget, QStringLiteral("placed")) : QImage();
    ASSERT_EQ(::kill(app->pid(), SIGCONT), 0);
    ASSERT_TRUE(placed) << widgets->log().toStdString();
    ASSERT_FALSE(waiting.isNull());
    EXPECT_TRUE(
        read(container() / "widget-placements.json").contains("\"com.kestrova.quillmere.metric\""));

    // No click and no wait for a later check: the app hears of the
    // placement, writes the widget's file and has the widget read it.
    EXPECT_TRUE(app->waitForLog("Quillmere widgets present: writing snapshots", 10000))
        << app->log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(container() / "widget-snapshot.json"); }, 10000))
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
