/*
 * Runs LinuxConditionsSource against a fake logind and a fake screensaver on two private message
 * buses and checks what it reports. A test sends D-Bus signals from a service's connection, the
 * source turns them into handler calls, and the Journal keeps those as words in order. Delivery is
 * asynchronous, so tests run the event loop until a count or an answer arrives, and then somewhat
 * longer where nothing more may come. The last test puts a SystemConditionsMonitor on top of the
 * source.
 */
#include <gtest/gtest.h>

// Before Qt, whose `emit` macro it would trip over.
#include "Platform/RecordingSinks.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "App/Foundation/Qt/QtMainExecutor.h"
#include "App/Recording/Qt/LinuxSystemEvents.h"
#include "App/Shell/Qt/LinuxConditionsSource.h"
#include "App/Shell/SystemConditionsMonitor.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere {
namespace {

using testing::waitUntil;

using LockState = ConditionsSource::LockState;

// The registered object, the manager's answer and the change signals all use this one path; if
// they differed, the source would follow a session that never speaks.
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_32");

// logind's manager: our process's session, or none ("started by the
// user's service manager").
class FakeLogindManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // Looked at on each call, so a test can turn it off before it makes its source.
    bool hasSession = true;

public slots:
    // Exported as a D-Bus method under the slot's own name, so renaming the slot would break the
    // call. The process id is ignored.
    QDBusObjectPath GetSessionByPID(uint) {
        if (!hasSession) {
            // Sending the error marks the call as answered by hand, so Qt does not send the empty
            // path returned below as a second reply.
            sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                           QStringLiteral("no session"));
            return {};
        }
        return QDBusObjectPath(sessionPath);
    }
    // Fails in every case, so asking about the user is no other way to a session.
    QDBusObjectPath GetUser(uint) {
        sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchUser"), QStringLiteral("no"));
        return {};
    }
};

// The properties read plain fields at the moment they are asked for. Setting a field sends no
// signal, so a test that wants the change announced must also send sessionChanged, and may let the
// two disagree on purpose.
class FakeLogindSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ active)
    Q_PROPERTY(bool LockedHint READ lockedHint)

public:
    bool isActive = true;
    bool isLocked = false;
    bool active() const { return isActive; }
    bool lockedHint() const { return isLocked; }
};

QDBusMessage sessionChanged(const QVariantMap& changed) {
    auto signal = QDBusMessage::createSignal(sessionPath,
                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                             QStringLiteral("PropertiesChanged"));
    // The three arguments PropertiesChanged carries: the interface, the new values, and the names
    // of properties changed without a value, here none.
    signal << QStringLiteral("org.freedesktop.login1.Session") << changed << QStringList{};
    return signal;
}

QDBusMessage saverActive(bool active) {
    auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                             QStringLiteral("org.freedesktop.ScreenSaver"),
                                             QStringLiteral("ActiveChanged"));
    signal << active;
    return signal;
}

// What the source told its observer, in order.
struct Journal {
    std::vector<std::string> notices;
    // The handlers hold a pointer to this Journal, so it must outlive the observation they are
    // given to. In the fixture it does: it is a member, while observations are locals of the test
    // body.
    ConditionsSource::Handlers handlers() {
        ConditionsSource::Handlers h;
        h.displaysAsleep = [this](bool asleep) {
            notices.push_back(asleep ? "asleep" : "awake");
        };
        h.sessionActive = [this](bool active) {
            notices.push_back(active ? "active" : "inactive");
        };
        h.screenLockReported = [this] { notices.emplace_back("lock reported"); };
        h.screenUnlocked = [this] { notices.emplace_back("unlocked"); };
        h.powerStateChanged = [this] { notices.emplace_back("power"); };
        return h;
    }
};

// logind on one bus standing in for the system bus, the screensaver on
// another standing in for the session bus, the app on each, and a stranger.
class LinuxConditionsSourceTests : public ::testing::Test {
protected:
    // Both services own their names before a test makes its source, so the source finds them there
    // from the start.
    void SetUp() override {
        ASSERT_TRUE(logindConnection.registerService(QStringLiteral("org.freedesktop.login1")));
        ASSERT_TRUE(logindConnection.registerObject(QStringLiteral("/org/freedesktop/login1"),
                                                    &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(logindConnection.registerObject(sessionPath, &session,
                                                    QDBusConnection::ExportAllProperties));
        // Only the name is needed. No screensaver object is exported, as the tests send its
        // signals directly.
        ASSERT_TRUE(saverConnection.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    // Passes no system events, so sources made here hear nothing of sleep; the sleep test builds
    // its own.
    std::shared_ptr<LinuxConditionsSource> makeSource() {
        return std::make_shared<LinuxConditionsSource>(appSystem, appSession, nullptr);
    }

    // Runs the event loop until the answer comes. If it never does, the result is empty, which
    // callers check before using it.
    std::optional<ConditionsSource::SessionState> readState(LinuxConditionsSource& source) {
        std::optional<ConditionsSource::SessionState> state;
        source.readSessionState([&](auto s) { state = s; });
        waitUntil([&] { return state.has_value(); });
        return state;
    }

    // The buses come before the connections because members are built in this order and destroyed
    // in reverse: each connection needs its bus already running.
    testing::PrivateSessionBus systemBus;
    testing::PrivateSessionBus sessionBus;
    QDBusConnection logindConnection = systemBus.connect(QStringLiteral("logind"));
    QDBusConnection appSystem = systemBus.connect(QStringLiteral("app-system"));
    QDBusConnection saverConnection = sessionBus.connect(QStringLiteral("saver"));
    QDBusConnection appSession = sessionBus.connect(QStringLiteral("app-session"));
    // Shares the session bus with the screensaver but owns no service name.
    QDBusConnection stranger = sessionBus.connect(QStringLiteral("stranger"));
    FakeLogindManager manager;
    FakeLogindSession session;
    Journal journal;
};

TEST_F(LinuxConditionsSourceTests, TheSessionStateIsReadOnceFoundAndItsChangesFollow) {
    // Locked before the source exists, so the state must come from reading the session and not
    // from a signal.
    session.isLocked = true;
    auto source = makeSource();
    auto observation = source->observe(journal.handlers());
    const auto state = readState(*source);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->screenLocked, true);
    EXPECT_EQ(state->sessionActive, true);
    EXPECT_EQ(source->sessionPath(), sessionPath);

    logindConnection.send(sessionChanged({{"LockedHint", false}}));
    logindConnection.send(sessionChanged({{"LockedHint", true}}));
    logindConnection.send(sessionChanged({{"Active", false}}));
    // The hint was already true, so this repeat must add nothing to the three notices.
    logindConnection.send(sessionChanged({{"LockedHint", true}}));  // no new lock
    ASSERT_TRUE(waitUntil([&] { return journal.notices.size() >= 3; }));
    // The condition is never met, so this simply keeps the event loop running for the whole time
    // limit, giving an unwanted fourth notice the chance to arrive.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(journal.notices,
              (std::vector<std::string>{"unlocked", "lock reported", "inactive"}));
}

TEST_F(LinuxConditionsSourceTests, TheLockIsConfirmedFromTheSession) {
    auto source = makeSource();
    auto observation = source->observe(journal.handlers());
    ASSERT_TRUE(readState(*source));
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "not locked");
        // Changed without a signal, so the right answer can only come from asking the session
        // again.
        session.isLocked = locked;
        std::optional<LockState> answer;
        source->readScreenLocked([&](LockState s) { answer = s; });
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, locked ? LockState::locked : LockState::notLocked);
    }
}

TEST_F(LinuxConditionsSourceTests, WithoutASessionTheDefaultsStandAndItIsLoggedOnce) {
    manager.hasSession = false;
    // Set up before the source, so that a line logged while the source is being made is caught
    // too.
    LogCapture logs;
    auto source = makeSource();
    auto observation = source->observe(journal.handlers());
    const auto first = readState(*source);
    // The second read gives the source a chance to log again, which the count of one below rules
    // out.
    const auto second = readState(*source);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->screenLocked || first->sessionActive);
    std::optional<LockState> answer;
    source->readScreenLocked([&](LockState s) { answer = s; });
    // No event loop runs between the request and this check, so the answer must be given before
    // readScreenLocked returns.
    EXPECT_EQ(answer, LockState::unknown);
    int lines = 0;
    for (const auto& line : logs.messages("conditions")) {
        // Searching backwards from position 0 can match only at the very start, so this adds 1 for
        // each line that begins with the text.
        lines += line.rfind("No login session to follow", 0) == 0;
    }
    EXPECT_EQ(lines, 1);
}

TEST_F(LinuxConditionsSourceTests, WithoutASystemBusNothingWaits) {
    // Nothing listens at this address, so the source gets a connection that isn't connected.
    auto source = std::make_shared<LinuxConditionsSource>(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                      QStringLiteral("nowhere")),
        appSession, nullptr);
    auto observation = source->observe(journal.handlers());
    std::optional<ConditionsSource::SessionState> state;
    source->readSessionState([&](auto s) { state = s; });
    ASSERT_TRUE(state) << "answered at once";
    EXPECT_FALSE(state->screenLocked || state->sessionActive);
    // Qt keeps a named connection until it is told to drop it, so the name is released here.
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

TEST_F(LinuxConditionsSourceTests, TheScreensaverIsHeardOnlyFromItsOwner) {
    auto source = makeSource();
    auto observation = source->observe(journal.handlers());
    ASSERT_TRUE(readState(*source));
    // Same bus, path and interface as the real signal; only the sender differs. Were it heard, the
    // journal would start with one more asleep.
    stranger.send(saverActive(true));
    saverConnection.send(saverActive(true));
    saverConnection.send(saverActive(false));
    ASSERT_TRUE(waitUntil([&] { return journal.notices.size() >= 2; }));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(journal.notices, (std::vector<std::string>{"asleep", "awake"}));

    // Ending the observation must silence both buses, so one signal is sent on each afterwards.
    observation.reset();
    saverConnection.send(saverActive(true));
    logindConnection.send(sessionChanged({{"Active", false}}));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(journal.notices.size(), 2u) << "nothing after the observation ends";
}

TEST_F(LinuxConditionsSourceTests, SleepCountsAsDisplaysAsleepTogetherWithTheScreensaver) {
    // Sleep reaches the source through this object, which listens on the system bus connection.
    auto events = std::make_shared<LinuxSystemEvents>(appSystem);
    auto source = std::make_shared<LinuxConditionsSource>(appSystem, appSession, events);
    auto observation = source->observe(journal.handlers());
    ASSERT_TRUE(readState(*source));
    auto sleep = [&](bool sleeping) {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                                 QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        logindConnection.send(signal);
    };
    saverConnection.send(saverActive(true));
    // Each step is waited for before the next, because the signals cross two separate buses and
    // nothing fixes the order between them.
    ASSERT_TRUE(waitUntil([&] { return journal.notices.size() >= 1; }));
    sleep(true);
    ASSERT_TRUE(waitUntil([&] { return journal.notices.size() >= 2; }));
    sleep(false);
    ASSERT_TRUE(waitUntil([&] { return journal.notices.size() >= 3; }));
    saverConnection.send(saverActive(false));
    ASSERT_TRUE(waitUntil([&] { return journal.notices.size() >= 4; }));
    // Each change reports the combined state: screensaver on gives asleep, sleep begins gives
    // asleep, sleep ends with the screensaver still on gives asleep, and only screensaver off
    // gives awake.
    EXPECT_EQ(journal.notices,
              (std::vector<std::string>{"asleep", "asleep", "asleep", "awake"}))
        << "the displays stay asleep while the screensaver runs after wake";
}

TEST_F(LinuxConditionsSourceTests, TheMonitorPausesForALockedSessionFoundAtStart) {
    session.isLocked = true;
    auto main = std::make_shared<QtMainExecutor>();
    std::vector<SystemConditions> forwarded;
    auto monitor = SystemConditionsMonitor::make(
        [&](SystemConditions c) { forwarded.push_back(c); }, makeSource(), main);
    // The list may still be empty here, so that is tested before back(). Later waits can do
    // without the test, as the list only grows.
    ASSERT_TRUE(waitUntil([&] { return !forwarded.empty() && forwarded.back().screenLocked; }));

    // The fake's own property still says locked, so the unlock has to be taken from the signal
    // itself.
    logindConnection.send(sessionChanged({{"LockedHint", false}}));
    ASSERT_TRUE(waitUntil([&] { return !forwarded.back().screenLocked; }));
    // A reported lock is confirmed by reading the property, so it must be true by the time the
    // signal goes out.
    session.isLocked = true;
    logindConnection.send(sessionChanged({{"LockedHint", true}}));
    ASSERT_TRUE(waitUntil([&] { return forwarded.back().screenLocked; }))
        << "a lock the session confirms";
    // The callback writes to the local list, so the monitor is stopped while that list still
    // exists.
    monitor->stop();
}

}  // namespace
}  // namespace quillmere

#include "LinuxConditionsSourceTests.moc"
