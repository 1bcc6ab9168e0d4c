// The tray's layout events on Linux, from fake session and system sources and
// the toolkit's own screen signals.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/LinuxMenuBarEventSource.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {
namespace {

// Stands in for the session: it keeps the handlers the source passes in, so a test can call them
// as if the event had happened. The plain Observation it returns is not linked to them, so they
// stay callable.
class FakeSession final : public ConditionsSource {
public:
    // A second call would replace the handlers and raise the count, which is how a test can tell
    // that observers share one observation.
    std::unique_ptr<Observation> observe(Handlers given) override {
        ++observations;
        handlers = std::move(given);
        return std::make_unique<Observation>();
    }
    bool isLowPowerModeEnabled() const override { return false; }
    // Replies before returning, with an unknown lock state, so no test has to wait for it.
    void readScreenLocked(std::function<void(LockState)> reply) override {
        reply(LockState::unknown);
    }
    void readSessionState(std::function<void(SessionState)> reply) override { reply({}); }

    Handlers handlers;
    int observations = 0;
};

// Keeps the source's handlers as FakeSession does, for sleep and wake.
class FakeSystem final : public SystemEvents {
public:
    std::unique_ptr<Observation> observe(Handlers given) override {
        handlers = std::move(given);
        return std::make_unique<Observation>();
    }
    bool isLowPowerModeEnabled() const override { return false; }

    Handlers handlers;
};

// The switch has no default, so a compiler that checks enum switches can point out a new event
// that has no name here.
std::string nameOf(MenuBarEvent event) {
    switch (event) {
        case MenuBarEvent::screenParametersChanged:
            return "screen parameters";
        case MenuBarEvent::windowOcclusionChanged:
            return "occlusion";
        case MenuBarEvent::applicationActivated:
            return "application";
        case MenuBarEvent::screensDidWake:
            return "wake";
        case MenuBarEvent::sessionDidBecomeActive:
            return "session active";
        case MenuBarEvent::screenUnlocked:
            return "unlocked";
        case MenuBarEvent::screenSaverDidStart:
            return "saver start";
        case MenuBarEvent::screenSaverDidStop:
            return "saver stop";
    }
    return "?";
}

// Member order matters: source is built from the two fakes, and token comes last because its
// initializer uses source, owner and heard. The callback holds this, so a copy of the fixture
// would still write to the first one's heard.
struct SourceFixture {
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<FakeSystem> system = std::make_shared<FakeSystem>();
    LinuxMenuBarEventSource source{session, system};
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    std::vector<std::string> heard;
    ObserverToken token =
        source.observe(owner, [this](MenuBarEvent event) { heard.push_back(nameOf(event)); });
};

TEST(LinuxMenuBarEventSourceTests, SessionSleepAndScreensBecomeTheTraysEvents) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    struct Row {
        const char* what;
        std::function<void(SourceFixture&)> happen;
        std::vector<std::string> heard;
    };
    const std::vector<Row> rows = {
        {"woke from sleep", [](SourceFixture& f) { f.system->handlers.didWake(); }, {"wake"}},
        {"session became active",
         [](SourceFixture& f) { f.session->handlers.sessionActive(true); },
         {"session active"}},
        {"session left the seat",
         [](SourceFixture& f) { f.session->handlers.sessionActive(false); },
         {}},
        {"unlocked", [](SourceFixture& f) { f.session->handlers.screenUnlocked(); }, {"unlocked"}},
        // Locking is read from the session when the check runs; it is no event.
        {"lock reported",
         [](SourceFixture& f) {
             // The source may leave this handler unset, and calling an empty std::function throws.
             // Set or not, nothing may be heard.
             if (f.session->handlers.screenLockReported) {
                 f.session->handlers.screenLockReported();
             }
         },
         {}},
        {"screen saver on and off",
         [](SourceFixture& f) {
             f.session->handlers.displaysAsleep(true);
             f.session->handlers.displaysAsleep(false);
         },
         {"saver start", "saver stop"}},
        {"screen resized",
         [screen](SourceFixture&) { Q_EMIT screen->geometryChanged(QRect(0, 0, 1920, 1080)); },
         {"screen parameters"}},
        {"panel moved",
         [screen](SourceFixture&) {
             // The signals are emitted by hand, so the real screen does not change. The numbers
             // describe a panel 28 pixels high at the top: 1080 - 28 = 1052.
             Q_EMIT screen->availableGeometryChanged(QRect(0, 28, 1920, 1052));
         },
         {"screen parameters"}},
        // A screen announced again is still followed once.
        {"screen added",
         [screen](SourceFixture&) {
             // The announcement gives one event and the geometry change another. A second
             // connection to the same screen would make the total three.
             Q_EMIT qGuiApp->screenAdded(screen);
             Q_EMIT screen->geometryChanged(QRect(0, 0, 1920, 1080));
         },
         {"screen parameters", "screen parameters"}},
        {"screen removed",
         [screen](SourceFixture&) { Q_EMIT qGuiApp->screenRemoved(screen); },
         {"screen parameters"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new fixture for each row starts with nothing heard, so rows do not depend on their
        // order, although they share the real screen.
        SourceFixture f;
        // Stops the test before a row calls an empty handler.
        ASSERT_TRUE(f.session->handlers.displaysAsleep);
        ASSERT_TRUE(f.system->handlers.didWake);
        row.happen(f);
        EXPECT_EQ(f.heard, row.heard);
    }
}

TEST(LinuxMenuBarEventSourceTests, TheMachineIsNeverHeldBackFromSleeping) {
    SourceFixture f;
    bool ready = false;
    // willSleep is given a function that lets the machine go on to sleep. It has to run before the
    // handler returns, since ready is checked at once, and going to sleep is no event for the
    // tray.
    f.system->handlers.willSleep([&] { ready = true; });
    EXPECT_TRUE(ready);
    EXPECT_TRUE(f.heard.empty());
}

TEST(LinuxMenuBarEventSourceTests, EveryObserverHearsUntilItCancelsOrItsOwnerIsGone) {
    SourceFixture f;
    auto second = std::make_shared<int>(0);
    std::vector<std::string> secondHeard;
    ObserverToken secondToken =
        f.source.observe(second, [&](MenuBarEvent event) { secondHeard.push_back(nameOf(event)); });
    // Both share one observation of the session.
    EXPECT_EQ(f.session->observations, 1);

    f.system->handlers.didWake();
    EXPECT_EQ(f.heard, std::vector<std::string>{"wake"});
    EXPECT_EQ(secondHeard, std::vector<std::string>{"wake"});

    // The two observers end in different ways: the first cancels its token, the second loses its
    // owner. The reset drops the test's one reference, so the source must not keep the owner alive
    // itself. Both lists then stay at one entry after the second wake.
    f.token.cancel();
    second.reset();
    f.system->handlers.didWake();
    EXPECT_EQ(f.heard.size(), 1u);
    EXPECT_EQ(secondHeard.size(), 1u);

    // Cancelling after the owner is gone must still work. The count is read after it, so this does
    // not settle whether a lost owner alone lowers the count.
    secondToken.cancel();
    EXPECT_EQ(f.source.observerCount(), 0u);
}

TEST(LinuxMenuBarEventSourceTests, WithoutSessionOrSystemSourcesOnlyScreensAreHeard) {
    // Either source may be null; observing must still work and follow the screens.
    LinuxMenuBarEventSource source(nullptr, nullptr);
    auto owner = std::make_shared<int>(0);
    std::vector<std::string> heard;
    ObserverToken token =
        source.observe(owner, [&](MenuBarEvent event) { heard.push_back(nameOf(event)); });
    Q_EMIT QGuiApplication::primaryScreen()->geometryChanged(QRect(0, 0, 800, 600));
    EXPECT_EQ(heard, std::vector<std::string>{"screen parameters"});
    token.cancel();
}

}  // namespace
}  // namespace quillmere::testing
