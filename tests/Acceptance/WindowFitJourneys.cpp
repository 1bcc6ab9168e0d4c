// Windows that fit small screens: on a 1280x720 or 1024x600 screen with a
// panel along its top, the first launch's welcome window opens whole inside
// the usable area, its "Open Overview" and "Done" buttons on the screen in
// full, where a person can click them; the self-monitor stays whole there as
// its rows arrive.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>

#include <optional>
#include <string>

#include "tests/Acceptance/PointerDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

// The strip a panel keeps along the screen's top.
constexpr int panelHeight = 32;

class WindowFitJourney : public PointerDesktop, public ::testing::WithParamInterface<QSize> {
protected:
    WindowFitJourney() : PointerDesktop(GetParam()) {}

    QRect screen() const { return QRect(QPoint(0, 0), GetParam()); }
    QRect workArea() const { return screen().adjusted(0, panelHeight, 0, 0); }

    // Tells programs the screen's usable area as a window manager does for
    // a top panel: _NET_WORKAREA on the root window, which the toolkit reads
    // as the screen's available geometry. The X server forgets its root's
    // properties whenever its last client leaves, so a client stays
    // connected (watching the property) for as long as the journey runs.
    bool keepPanelStrip() {
        const QRect area = workArea();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.display()));
        holder_.setProcessEnvironment(e);
        holder_.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-spy"),
                                                QStringLiteral("_NET_WORKAREA")});
        if (!holder_.waitForStarted(5000) ||
            !testing::waitUntil([&] { return holder_.bytesAvailable() > 0; }, 5000)) {
            return false;  // it prints the property once it is connected
        }
        QProcess run;
        run.setProcessEnvironment(e);
        run.start(QStringLiteral("xprop"),
                  {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_WORKAREA"),
                   QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"),
                   QStringLiteral("%1, %2, %3, %4")
                       .arg(area.x())
                       .arg(area.y())
                       .arg(area.width())
                       .arg(area.height())});
        return run.waitForFinished(5000) && run.exitCode() == 0;
    }

    // Ended by its pid when the journey's object goes.
    QProcess holder_;
};

std::string describe(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " +
           std::to_string(r.x()) + "," + std::to_string(r.y());
}

TEST_P(WindowFitJourney, TheWelcomeWindowOpensWholeWithItsButtonsOnTheScreen) {
    ASSERT_TRUE(keepPanelStrip()) << "xprop could not set the work area";
    auto app = launch();
    ASSERT_TRUE(app->started());
    const QString title = QStringLiteral("Welcome to Quillmere");
    ASSERT_TRUE(waitForFocusedTitle(title)) << app->log().toStdString();
    screenshot(QStringLiteral("welcome"));

    const auto frame = windowFrame(title);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(workArea().contains(*frame))
        << "the window is " << describe(*frame) << ", the work area " << describe(workArea());
    for (const QString& button : {QStringLiteral("Open Overview"), QStringLiteral("Done")}) {
        SCOPED_TRACE(button.toStdString());
        const auto place = settledPlace(button, QStringLiteral("push button"), title);
        ASSERT_TRUE(place) << "not found";
        EXPECT_TRUE(workArea().contains(*place))
            << "the button is " << describe(*place) << ", the work area " << describe(workArea());
    }
    // Whole means usable: "Done" closes it.
    ASSERT_TRUE(clickControl(QStringLiteral("Done"), QStringLiteral("push button"), title));
    EXPECT_TRUE(testing::waitUntil([&] { return !windowShown(title); }, 15000));
    app->terminate();
    EXPECT_TRUE(app->waitForExit());
}

// The self-monitor opens before its first reading, small, in the middle of
// the work area, and grows as the scheduler's jobs arrive with that reading:
// with the Overview open they are many, and the window stays whole inside
// the work area as it grows.
TEST_P(WindowFitJourney, TheSelfMonitorStaysWholeAsItsTimerRowsArrive) {
    ASSERT_TRUE(keepPanelStrip()) << "xprop could not set the work area";
    writeOwnSettings("desktop.selection=overview");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    {
        // A second launch brings the window forward.
        auto second = launch();
        ASSERT_TRUE(second->waitForExit(20000));
    }
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("Overview"))) << app->log().toStdString();
    // The pointer rests off the palette, which takes the row under it.
    xdotool({QStringLiteral("mousemove"), QString::number(screen().right()),
             QString::number(screen().bottom())});
    // The palette with its debug commands opens the self-monitor.
    key(QStringLiteral("ctrl+alt+k"));
    ASSERT_TRUE(tree.find(QStringLiteral("Command Palette"), QStringLiteral("text"),
                          QStringLiteral("Overview"), 15000))
        << "no palette shows";
    type(QStringLiteral("self-monitor"));
    ASSERT_TRUE(
        tree.find(QStringLiteral("Show Self-Monitor"), {}, QStringLiteral("Overview"), 15000))
        << "the palette does not offer the self-monitor";
    key(QStringLiteral("Return"));
    const QString title = QStringLiteral("Quillmere Self-Monitor");
    ASSERT_TRUE(waitForFocusedTitle(title)) << app->log().toStdString();
    // The first reading brings the rows of the jobs, the Overview's CPU
    // first, and the window grows to hold them.
    const QString firstRow = QStringLiteral("cpu");
    ASSERT_TRUE(tree.find(firstRow, {}, title, 15000)) << "no timer rows arrived";
    std::optional<QRect> frame;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto row = tree.find(firstRow, {}, title, 0);
            frame = windowFrame(title);
            return row && frame && frame->contains(row->extents);
        },
        10000))
        << "the window did not grow to hold its rows";
    EXPECT_TRUE(workArea().contains(*frame))
        << "the window is " << describe(*frame) << ", the work area " << describe(workArea());
    screenshot(QStringLiteral("self-monitor"));
    app->terminate();
    EXPECT_TRUE(app->waitForExit());
}

INSTANTIATE_TEST_SUITE_P(SmallScreens, WindowFitJourney,
                         ::testing::Values(QSize(1280, 720), QSize(1024, 600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return "Screen" + std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

}  // namespace
}  // namespace quillmere::acceptance
