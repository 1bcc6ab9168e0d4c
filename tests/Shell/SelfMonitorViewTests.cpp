#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTest>

#include <chrono>

#include "App/Shell/Qt/SelfMonitorPanelController.h"
#include "App/Shell/Qt/SelfMonitorView.h"
#include "App/Shell/SelfMonitorModel.h"
#include "tests/Shell/ScriptedSelfUsageSource.h"
#include "tests/Support/SchedulerHarness.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

class SelfMonitorViewTest : public ::testing::Test, protected testing::SchedulerHarness {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    std::shared_ptr<testing::SelfUsageScript> script = std::make_shared<testing::SelfUsageScript>();
    std::shared_ptr<SelfMonitorModel> model =
        SelfMonitorModel::make(scheduler, executor, [script = script] {
            return SelfUsageProvider(std::make_unique<testing::ScriptedSelfUsageSource>(script));
        });

    void tick(int seconds = 1) {
        for (int i = 0; i < seconds; ++i) {
            executor->advance(1s);
            executor->runUntilIdle();
        }
    }

    static QStringList texts(const QWidget& view) {
        QStringList result;
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&view) && !label->text().isEmpty()) {
                result << label->text();
            }
        }
        return result;
    }
};

TEST_F(SelfMonitorViewTest, BeforeTheFirstReadingEveryValueIsADash) {
    SelfMonitorView view(model);
    const QStringList shown = texts(view);
    EXPECT_EQ(shown.count(QStringLiteral("\u2013")), 7) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains("Active Timers"));
    EXPECT_FALSE(shown.contains("Paused"));
    EXPECT_EQ(view.width(), 340);
    testing::saveScreenshot(testing::renderWidget(view), "Shell/self-monitor-empty");
}

TEST_F(SelfMonitorViewTest, ShowsTheFiguresInTheLocaleAndFollowsTheModel) {
    script->cpu = [](int) { return 0.0523f; };
    model->start();
    executor->runUntilIdle();
    tick();
    SelfMonitorView view(model);
    QStringList shown = texts(view);
    EXPECT_TRUE(shown.contains("5.2%")) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains("self-usage"));
    EXPECT_TRUE(shown.contains("1 sec"));
    EXPECT_TRUE(shown.contains(QStringLiteral("\u00D7") + "1"));
    EXPECT_TRUE(shown.contains("2.0 MB"));

    script->failure = [](int) { return MetricError::unavailable("getrusage failed"); };
    tick();
    shown = texts(view);
    EXPECT_TRUE(shown.contains("getrusage failed")) << "the warning line appears";
    testing::saveScreenshot(testing::renderWidget(view), "Shell/self-monitor-warning");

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
    model->activeMetrics().set(activeMetrics());
    SelfMonitorView view(model);
    EXPECT_TRUE(texts(view).contains("Paused"));
}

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

    panel.close();
    executor->runUntilIdle();
    EXPECT_FALSE(model->isSampling());
    EXPECT_EQ(model->usage().get(), std::nullopt);
    EXPECT_TRUE(activeMetrics().empty());

    controller.show();
    EXPECT_NE(panel.pos(), moved) << "centred anew";
    EXPECT_EQ(&controller.panel(), &panel) << "the same window, kept";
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
    SelfMonitorPanelController controller(model);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.show();
        executor->runUntilIdle();
        QWidget& panel = controller.panel();
        QApplication::setActiveWindow(&panel);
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
