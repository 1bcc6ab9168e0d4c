#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

#include <memory>
#include <vector>

#include "App/Shell/Qt/AppActivation.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere {
namespace {

TEST(AppActivationTests, AnActivationRunsEveryHandlerWhoseObservationLives) {
    AppActivation activation;
    std::vector<int> calls(3, 0);
    std::vector<std::unique_ptr<SystemEvents::Observation>> observations;
    for (int i = 0; i < 3; ++i) {
        observations.push_back(activation.observe([&calls, i] { calls[i] += 1; }));
    }
    activation.activated();
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 1}));

    observations[1].reset();
    activation.activated();
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 2}));
}

TEST(AppActivationTests, AHandlerMayEndObservationsWhileActivationRuns) {
    AppActivation activation;
    std::unique_ptr<SystemEvents::Observation> first;
    std::unique_ptr<SystemEvents::Observation> second;
    int calls = 0;
    // Whichever runs first ends both; the other does not run.
    first = activation.observe([&] {
        calls += 1;
        first.reset();
        second.reset();
    });
    second = activation.observe([&] {
        calls += 1;
        first.reset();
        second.reset();
    });
    activation.activated();
    EXPECT_EQ(calls, 1);
    activation.activated();
    EXPECT_EQ(calls, 1);
}

TEST(AppActivationTests, AnObservationMayOutliveTheActivation) {
    auto activation = std::make_unique<AppActivation>();
    auto observation = activation->observe([] {});
    activation.reset();
    observation.reset();  // nothing left to remove it from
}

TEST(AppActivationTests, TheAppBecomingActiveCountsAsAnActivation) {
    // The offscreen platform leaves the app active once a test's window has
    // gone: the app starts here inactive, as after a switch to another app.
    QWindowSystemInterface::handleApplicationStateChanged<
        QWindowSystemInterface::SynchronousDelivery>(Qt::ApplicationInactive, true);
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    AppActivation activation;
    int calls = 0;
    const auto observation = activation.observe([&] { calls += 1; });

    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(testing::waitUntil(
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    EXPECT_EQ(calls, 1);

    // Another window of the app taking over is no new activation.
    QWidget other;
    other.show();
    other.activateWindow();
    testing::waitUntil([&] { return other.isActiveWindow(); });
    testing::settle(50);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quillmere
