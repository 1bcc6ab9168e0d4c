/*
 * Drives a small self-usage view, and the tool window that holds it, over a real model fed by a
 * scripted source. A typical test sets closures on the shared script, starts the model, drains the
 * executor, ticks the manual clock and reads the visible labels back as plain strings. The panel
 * tests go through the controller instead, whose show and close also start and stop the sampling.
 * Placement and keyboard tests wait on the real Qt event loop as well, because exposure,
 * activation and frame geometry come from the window system and not from the manual clock.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "App/Shell/Qt/SelfMonitorPanelController.h"
#include "App/Shell/Qt/SelfMonitorView.h"
#include "App/Shell/SelfMonitorModel.h"
#include "tests/Shell/ScriptedSelfUsageSource.h"
#include "tests/Support/SchedulerHarness.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

// The harness base supplies the scheduler and the executor. As a base it is constructed before the
// members below, whose initialisers use both.
class SelfMonitorViewTest : public ::testing::Test, protected testing::SchedulerHarness {
protected:
    // The default locale belongs to the whole process. Fixing it makes expected strings such as
    // "5.2%" and "2.0 MB" hold on a machine that writes a decimal comma; TearDown puts the
    // system's locale back for the tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Shared with the source the model samples, so a test can swap a closure while sampling goes
    // on. It must stay declared before the model, whose initialiser copies this pointer.
    std::shared_ptr<testing::SelfUsageScript> script = std::make_shared<testing::SelfUsageScript>();
    std::shared_ptr<SelfMonitorModel> model =
        SelfMonitorModel::make(scheduler, executor, [script = script] {
            return SelfUsageProvider(std::make_unique<testing::ScriptedSelfUsageSource>(script));
        });

    // Steps second by second and drains after each step, so work that falls due in one second has
    // run before the clock reaches the next.
    void tick(int seconds = 1) {
        for (int i = 0; i < seconds; ++i) {
            executor->advance(1s);
            executor->runUntilIdle();
        }
    }

    static QStringList texts(const QWidget& view) {
        QStringList result;
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            // isVisibleTo asks whether the label would show if the view did. The views built in
            // these tests are not shown themselves, so isVisible would be false for their labels
            // and the list would come out empty.
            if (label->isVisibleTo(&view) && !label->text().isEmpty()) {
                result << label->text();
            }
        }
        return result;
    }
};

// The model is not started here, so the view has no reading to show and must still lay out in full
// at its fixed width.
TEST_F(SelfMonitorViewTest, BeforeTheFirstReadingEveryValueIsADash) {
    SelfMonitorView view(model);
    const QStringList shown = texts(view);
    // The count takes whole label texts that equal the en dash; a dash inside a longer text would
    // not add to the seven.
    EXPECT_EQ(shown.count(QStringLiteral("\u2013")), 7) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains("Active Timers"));
    EXPECT_FALSE(shown.contains("Paused"));
    EXPECT_EQ(view.width(), 340);
    testing::saveScreenshot(testing::renderWidget(view), "Shell/self-monitor-empty");
}

TEST_F(SelfMonitorViewTest, ShowsTheFiguresInTheLocaleAndFollowsTheModel) {
    script->cpu = [](int) { return 0.0523f; };
    model->start();
    // Work queued by start runs before the clock moves, so the tick that follows meets a model
    // that is already sampling.
    executor->runUntilIdle();
    tick();
    SelfMonitorView view(model);
    QStringList shown = texts(view);
    // The scripted fraction 0.0523 is 5.23 percent, shown with one decimal.
    EXPECT_TRUE(shown.contains("5.2%")) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains("self-usage"));
    EXPECT_TRUE(shown.contains("1 sec"));
    EXPECT_TRUE(shown.contains(QStringLiteral("\u00D7") + "1"));
    EXPECT_TRUE(shown.contains("2.0 MB"));

    // Replacing the closure under a live view is enough: the next tick samples with it, and the
    // same view must pick up the change without being rebuilt.
    script->failure = [](int) { return MetricError::unavailable("getrusage failed"); };
    tick();
    shown = texts(view);
    EXPECT_TRUE(shown.contains("getrusage failed")) << "the warning line appears";
    testing::saveScreenshot(testing::renderWidget(view), "Shell/self-monitor-warning");

    // No error from the script means the next sample succeeds again, which has to take the warning
    // line away.
    script->failure = [](int) { return std::nullopt; };
    tick();
    EXPECT_FALSE(texts(view).contains("getrusage failed")) << "and goes with the next value";
}

TEST_F(SelfMonitorViewTest, APausedJobReadsPaused) {
    model->start();
    executor->runUntilIdle();
    tick();
    scheduler->updateConditions({false, true, true, false});
    executor->runUntilIdle();
    // Hands the harness's current list to the model directly, so the view built next sees the
    // changed conditions without waiting for another sample.
    model->activeMetrics().set(activeMetrics());
    SelfMonitorView view(model);
    EXPECT_TRUE(texts(view).contains("Paused"));
}

// QLabel's default format is AutoText, which would render a text like this one as rich text. Each
// label that holds text must therefore be set to PlainText explicitly, whichever label the message
// lands in.
TEST_F(SelfMonitorViewTest, OutsideTextIsNeverMarkup) {
    script->failure = [](int) { return MetricError::unavailable("<b>bold</b><img src=x>"); };
    model->start();
    executor->runUntilIdle();
    tick();
    SelfMonitorView view(model);
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
}

TEST_F(SelfMonitorViewTest, ThePanelSamplesOnlyWhileShown) {
    SelfMonitorPanelController controller(model);
    // The window is made lazily, on the first show. Closing beforehand must leave it unmade.
    EXPECT_EQ(controller.panelIfMade(), nullptr);
    controller.close();
    EXPECT_EQ(controller.panelIfMade(), nullptr) << "not made just to be closed";

    controller.show();
    executor->runUntilIdle();
    QWidget& panel = controller.panel();
    EXPECT_TRUE(model->isSampling());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowTitle(), "Quillmere Self-Monitor");
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(panel.width(), 340);
    tick(2);
    EXPECT_TRUE(model->usage().get());

    // Moved by the user, shown again while open: it stays where it is.
    panel.move(panel.pos() + QPoint(40, 30));
    const QPoint moved = panel.pos();
    controller.show();
    EXPECT_EQ(panel.pos(), moved);
    EXPECT_EQ(activeMetrics().size(), 1u);
    EXPECT_EQ(activeMetrics()[0].subscribers, 1) << "one subscription however often shown";

    // Closes the window itself and not through the controller, as a click on its close button
    // would. The sampling has to stop on this path too, and the last reading is dropped with it.
    panel.close();
    executor->runUntilIdle();
    EXPECT_FALSE(model->isSampling());
    EXPECT_EQ(model->usage().get(), std::nullopt);
    EXPECT_TRUE(activeMetrics().empty());

    controller.show();
    // The panel was moved 40 by 30 pixels off its opening place, so a panel that is centred again
    // cannot be where it was left.
    EXPECT_NE(panel.pos(), moved) << "centred anew";
    EXPECT_EQ(&controller.panel(), &panel) << "the same window, kept";
    controller.close();
}

// The panel opens small before the first reading, in the middle of the
// screen, and grows as the scheduler's jobs arrive: it stays whole inside
// the screen's usable area, moved up no further than it must; on a screen
// lower than its content it is as high as the screen, and the content
// scrolls beside it, nothing cut.
TEST_F(SelfMonitorViewTest, ThePanelStaysOnTheScreenAsItsRowsArrive) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    SelfMonitorPanelController controller(model);
    controller.show();
    QWidget& panel = controller.panel();
    // The frame around the window is dependable only once the window system has put it on the
    // screen, and the position checks below compare against this first frame.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QRect opened = panel.frameGeometry();
    ASSERT_TRUE(area.contains(opened));
    QWidget* view = nullptr;
    // Looks the view up by its C++ type with dynamic_cast, among all descendants, since a scroll
    // area may stand between it and the panel.
    for (QWidget* child : panel.findChildren<QWidget*>()) {
        if (dynamic_cast<SelfMonitorView*>(child) != nullptr) {
            view = child;
        }
    }
    ASSERT_TRUE(view);

    const MetricID metrics[] = {MetricID::cpu,          MetricID::selfUsage, MetricID::memory,
                                MetricID::network,      MetricID::battery,   MetricID::processes,
                                MetricID::cpuClusters,  MetricID::gpu,       MetricID::power,
                                MetricID::thermal,      MetricID::sensors,   MetricID::disk,
                                MetricID::diskAvailable};
    // With 13 metrics the cases come to 2, 13 and 39 rows. They run in growing order on the same
    // open panel, so each starts from the size and place the one before left.
    struct Case {
        const char* name;
        std::size_t rows;
    };
    const Case cases[] = {
        {"a few rows: room below", 2},
        {"every metric's row: moved up", std::size(metrics)},
        // As on a screen lower than the content.
        {"more rows than the screen holds", 3 * std::size(metrics)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Scheduler::ActiveMetric> active;
        for (std::size_t i = 0; i < c.rows; ++i) {
            // The index wraps round, so row 13 is the first metric again and 39 rows are three
            // full rounds.
            active.push_back({metrics[i % std::size(metrics)], 1, Duration(2s)});
        }
        // Set on the model directly, so the number of rows does not depend on which jobs the
        // scheduler happens to run.
        model->activeMetrics().set(active);
        // The rows show a moment after they are made; the view takes their
        // height, and the panel its size and place.
        const QString lastRow = QString::fromStdString(std::string(active.back().id.name()));
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                return texts(*view).contains(lastRow) &&
                       view->height() >= view->minimumSizeHint().height();
            },
            5000))
            << "the rows did not show whole";
        // Delivers events still queued, such as layout requests, before the frame is measured.
        QCoreApplication::sendPostedEvents();
        const QRect frame = panel.frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << "the panel is " << frame.width() << "x" << frame.height() << " at " << frame.x()
            << "," << frame.y() << ", the screen's usable area " << area.height() << " high";
        EXPECT_EQ(frame.x(), opened.x());
        // QRect's bottom is top plus height minus one, hence the added 1. With an area from 0 to
        // 799 and a panel opened at 300, a frame 400 high could start at 400, so it stays at 300;
        // one 700 high must start at 100.
        EXPECT_EQ(frame.y(), std::min(opened.y(), area.bottom() + 1 - frame.height()))
            << "not moved up just as far as it must";
        // Nothing cut: as wide as the content, all of it in view or within
        // the scroll's reach.
        const int chrome = frame.height() - panel.height();  // the window manager's
        const bool scrolls = panel.height() < view->height();
        EXPECT_EQ(scrolls, view->height() + chrome > area.height())
            << "the content scrolls only where the screen is lower than it";
        const auto* scroll = panel.findChild<QScrollArea*>();
        EXPECT_TRUE(scroll != nullptr || !scrolls) << "the rows below the screen's edge are cut";
        if (scroll != nullptr) {
            EXPECT_GE(scroll->viewport()->width(), view->width());
            // What is in view plus the furthest scroll must equal the content's height exactly. A
            // view of 2000 in a viewport of 770 needs a scroll range of 1230; less would leave the
            // last rows out of reach.
            EXPECT_EQ(scroll->viewport()->height() + scroll->verticalScrollBar()->maximum(),
                      view->height());
        }
    }
    testing::saveScreenshot(testing::renderWidget(panel), "Shell/self-monitor-scrolling");
    controller.close();
}

TEST_F(SelfMonitorViewTest, CtrlWAndEscapeCloseThePanelAndStopTheSampling) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Ctrl+W, the Close of the window menu", Qt::Key_W, Qt::ControlModifier},
        {"Escape", Qt::Key_Escape, Qt::NoModifier},
    };
    // One controller serves both keys, so the second round also proves that a panel closed by a
    // key can be shown and sampled again.
    SelfMonitorPanelController controller(model);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.show();
        executor->runUntilIdle();
        QWidget& panel = controller.panel();
        QApplication::setActiveWindow(&panel);
        // The shortcut is sent only once the window is active, as a shortcut may be ignored in an
        // inactive one. The assertions also make sure there is sampling to stop.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        ASSERT_TRUE(model->isSampling());

        QTest::keyClick(&panel, c.key, c.modifiers);
        executor->runUntilIdle();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_FALSE(model->isSampling());
    }
}

}  // namespace
}  // namespace quillmere
