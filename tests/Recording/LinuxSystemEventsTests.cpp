/*
 * Checks how LinuxSystemEvents reacts to sleep, wake and power-profile notices, using fake
 * services on a private D-Bus session bus instead of the real daemons. The fakes answer method
 * calls and property reads, while the tests send signals by hand from the connection that owns the
 * service names. Handlers write what they hear into fixture fields, and the pipe behind each
 * inhibitor shows from the outside when it was let go. Everything arrives through the event loop,
 * so a test first waits for the inhibitor or the initial profile, then sends signals, then waits
 * for their effect before checking that something did not happen.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "App/Recording/Qt/LinuxSystemEvents.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere {
namespace {

using testing::waitUntil;

// A stand-in for logind's manager: Inhibit hands out the write end of a
// pipe and keeps the read end, which reads end-of-file once every copy of
// the inhibitor is closed.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // Closes just the read ends: the write ends belong to whoever received the descriptors from
    // Inhibit.
    ~FakeLogind() override {
        for (int fd : readEnds) {
            ::close(fd);
        }
    }

    // One read end per successful Inhibit call, in call order, so the size counts the inhibitors
    // handed out and index 0 is the first of them.
    std::vector<int> readEnds;
    QStringList lastArguments;

    // Polls without blocking, so it can be called repeatedly from a wait. Nothing is ever written
    // to the pipe: while a write end is open, poll returns 0 and the answer is false. Once the
    // last copy is closed, poll reports the hang-up even though just POLLIN was asked for, and
    // read returns 0 for end-of-file. An index with no inhibitor yet makes at() throw.
    bool isReleased(std::size_t index) const {
        pollfd p{readEnds.at(index), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) {
            return false;
        }
        char byte;
        return ::read(readEnds.at(index), &byte, 1) == 0;
    }

public slots:
    // Exported as a D-Bus method because it is a public slot, so its name and argument order are
    // what a caller on the bus sees.
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        lastArguments = {what, who, why, mode};
        int ends[2];
        // On failure the reply carries an invalid descriptor and readEnds does not grow, so the
        // indexes still match the inhibitors really handed out.
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return {};
        }
        readEnds.push_back(ends[0]);
        // QDBusUnixFileDescriptor duplicates the descriptor it is given, so the original must be
        // closed here. Left open, it would keep the pipe from ever reaching end-of-file and
        // isReleased would stay false.
        QDBusUnixFileDescriptor handed(ends[1]);
        ::close(ends[1]);
        return handed;
    }
};

class FakePowerProfiles : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile READ activeProfile)

public:
    // Changing this alters what a property read returns but sends no signal; a change during a
    // test has to be announced with propertiesChanged.
    QString profile = QStringLiteral("balanced");
    QString activeProfile() const { return profile; }
};

// Builds the standard PropertiesChanged signal: the interface whose properties changed, a map of
// new values, and the list of invalidated names, empty here because the new value is sent along.
// The three arguments must keep this order and these types to match the standard signature.
QDBusMessage propertiesChanged(const QString& profile) {
    auto signal = QDBusMessage::createSignal(QStringLiteral("/net/hadess/PowerProfiles"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                             QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("net.hadess.PowerProfiles")
           << QVariantMap{{QStringLiteral("ActiveProfile"), profile}} << QStringList{};
    return signal;
}

// True announces that the machine is about to sleep, false that it has woken. The signal is only
// built here; the connection that sends it decides which peer it comes from.
QDBusMessage prepareForSleep(bool sleeping) {
    auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                             QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    return signal;
}

// logind and power-profiles-daemon on a bus of the test's own, the app on
// another connection and a stranger on a third.
class LinuxSystemEventsTest : public ::testing::Test {
protected:
    // Runs before a test creates its LinuxSystemEvents, so the names and objects are already there
    // for its first calls. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(services.registerService(QStringLiteral("org.freedesktop.login1")));
        ASSERT_TRUE(services.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services.registerService(QStringLiteral("net.hadess.PowerProfiles")));
        ASSERT_TRUE(services.registerObject(QStringLiteral("/net/hadess/PowerProfiles"), &profiles,
                                            QDBusConnection::ExportAllProperties));
    }

    // Every set returned writes to the same fixture fields, so with two observers one wake adds 2
    // to wakes.
    SystemEvents::Handlers handlers() {
        SystemEvents::Handlers h;
        // The callback is stored and not called, which leaves the test to decide when the observer
        // has finished and sleep may go on.
        h.willSleep = [this](std::function<void()> ready) { pendingReady.push_back(ready); };
        h.didWake = [this] { ++wakes; };
        h.lowPowerChanged = [this](bool on) { lowPowerChanges.push_back(on); };
        return h;
    }

    // Must come before the connections: members are initialised in declaration order, and each
    // connection is made from this bus.
    testing::PrivateSessionBus bus;
    QDBusConnection services = bus.connect(QStringLiteral("services"));
    QDBusConnection app = bus.connect(QStringLiteral("app"));
    QDBusConnection stranger = bus.connect(QStringLiteral("stranger"));
    FakeLogind logind;
    FakePowerProfiles profiles;
    std::vector<std::function<void()>> pendingReady;
    int wakes = 0;
    std::vector<bool> lowPowerChanges;
};

TEST_F(LinuxSystemEventsTest, SleepWaitsForTheHistoryAndTheInhibitorReturnsOnWake) {
    LinuxSystemEvents events(app);
    auto observation = events.observe(handlers());
    // The inhibitor comes in a reply over the bus, so it is not there yet when observe returns.
    // Without this wait the sleep notice could arrive before there is anything to hold.
    ASSERT_TRUE(waitUntil([&] { return events.holdsInhibitor(); }));
    EXPECT_EQ(logind.lastArguments,
              (QStringList{"sleep", "Quillmere", "Writing history before sleep", "delay"}));

    services.send(prepareForSleep(true));
    ASSERT_TRUE(waitUntil([&] { return pendingReady.size() == 1; }));
    EXPECT_FALSE(logind.isReleased(0));  // sleep waits
    // The single observer reports that it is done, which is what lets the inhibitor go.
    pendingReady[0]();
    // The bus may still hold its copy of the descriptor a moment.
    EXPECT_TRUE(waitUntil([&] { return logind.isReleased(0); }));

    services.send(prepareForSleep(false));
    ASSERT_TRUE(waitUntil([&] { return wakes == 1 && events.holdsInhibitor(); }));
    // The first pipe was released for sleep and a second one was taken on wake, so two inhibitors
    // were handed out in total.
    EXPECT_EQ(logind.readEnds.size(), 2u);
}

TEST_F(LinuxSystemEventsTest, SignalsFromAnotherPeerAreIgnored) {
    LinuxSystemEvents events(app);
    auto observation = events.observe(handlers());
    ASSERT_TRUE(waitUntil([&] { return events.holdsInhibitor(); }));

    // This connection does not own the service names, although path, interface and member match
    // the real signals exactly. Only the sender tells the two apart.
    stranger.send(prepareForSleep(true));
    stranger.send(propertiesChanged(QStringLiteral("power-saver")));
    // A real notice after the spoofed ones, so they had their chance.
    services.send(prepareForSleep(false));
    ASSERT_TRUE(waitUntil([&] { return wakes == 1; }));
    // Handles whatever is still queued in the event loop, so that the checks for absent calls
    // below do not pass merely because a notice was still waiting.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pendingReady.empty());
    EXPECT_TRUE(lowPowerChanges.empty());
    EXPECT_FALSE(events.isLowPowerModeEnabled());
}

TEST_F(LinuxSystemEventsTest, PowerSaverIsLowPowerModeAndOnlyChangesAreAnnounced) {
    // Set before the object under test exists, so the power saver is found by its first read and
    // not through a signal.
    profiles.profile = QStringLiteral("power-saver");
    LinuxSystemEvents events(app);
    auto observation = events.observe(handlers());
    ASSERT_TRUE(waitUntil([&] { return events.isLowPowerModeEnabled(); }));
    EXPECT_TRUE(lowPowerChanges.empty());  // the state found at start

    // Three notices but two changes. The start state is on; "performance" turns it off, "balanced"
    // is also off and so is not announced, and "power-saver" turns it on again, which gives
    // {false, true}.
    services.send(propertiesChanged(QStringLiteral("performance")));
    services.send(propertiesChanged(QStringLiteral("balanced")));
    services.send(propertiesChanged(QStringLiteral("power-saver")));
    ASSERT_TRUE(waitUntil([&] { return lowPowerChanges.size() == 2; }));
    EXPECT_EQ(lowPowerChanges, (std::vector<bool>{false, true}));
    EXPECT_TRUE(events.isLowPowerModeEnabled());
}

TEST_F(LinuxSystemEventsTest, EndingTheObservationLetsSleepGoAndSilencesTheHandlers) {
    LinuxSystemEvents events(app);
    auto observation = events.observe(handlers());
    ASSERT_TRUE(waitUntil([&] { return events.holdsInhibitor(); }));
    // Ending the last observation must give up the inhibitor, or the machine's sleep would be
    // delayed for nobody.
    observation.reset();
    EXPECT_TRUE(waitUntil([&] { return logind.isReleased(0); }));
    services.send(prepareForSleep(true));
    services.send(prepareForSleep(false));
    services.send(propertiesChanged(QStringLiteral("power-saver")));
    // Serves as a marker: this signal was sent last by the same connection, so once its effect
    // shows, the two sleep notices before it have been delivered too. It also shows that the
    // low-power state is followed with no observer left.
    ASSERT_TRUE(waitUntil([&] { return events.isLowPowerModeEnabled(); }));
    EXPECT_TRUE(pendingReady.empty());
    EXPECT_EQ(wakes, 0);
    EXPECT_TRUE(lowPowerChanges.empty());
}

TEST_F(LinuxSystemEventsTest, SeveralObserversEachHearEveryNoticeAndSleepWaitsForAll) {
    LinuxSystemEvents events(app);
    auto first = events.observe(handlers());
    auto second = events.observe(handlers());
    ASSERT_TRUE(waitUntil([&] { return events.holdsInhibitor(); }));
    EXPECT_EQ(logind.readEnds.size(), 1u);  // one inhibitor for all observers

    services.send(prepareForSleep(true));
    // Each observer gets a ready callback of its own, so one notice leaves two entries.
    ASSERT_TRUE(waitUntil([&] { return pendingReady.size() == 2; }));
    pendingReady[0]();
    EXPECT_FALSE(logind.isReleased(0));  // the other observer is still writing
    pendingReady[1]();
    EXPECT_TRUE(logind.isReleased(0));

    services.send(prepareForSleep(false));
    services.send(propertiesChanged(QStringLiteral("power-saver")));
    // One wake and one profile change, each heard by both observers through the shared fields,
    // hence 2 and 2.
    ASSERT_TRUE(waitUntil([&] { return wakes == 2 && lowPowerChanges.size() == 2; }));

    // One observer leaving keeps the other's inhibitor; the last one lets it go.
    ASSERT_TRUE(waitUntil([&] { return events.holdsInhibitor(); }));
    // The checks around the two resets need no waiting, because holdsInhibitor reads the state of
    // the object itself and not that of the pipe.
    first.reset();
    EXPECT_TRUE(events.holdsInhibitor());
    second.reset();
    EXPECT_FALSE(events.holdsInhibitor());
}

TEST_F(LinuxSystemEventsTest, ADroppedReadyCountsAsReady) {
    LinuxSystemEvents events(app);
    auto observation = events.observe(handlers());
    ASSERT_TRUE(waitUntil([&] { return events.holdsInhibitor(); }));
    services.send(prepareForSleep(true));
    ASSERT_TRUE(waitUntil([&] { return pendingReady.size() == 1; }));
    EXPECT_FALSE(logind.isReleased(0));
    // Destroys the stored callback without calling it. An observer that loses its callback must
    // not hold up sleep, so this has the same effect as calling it.
    pendingReady.clear();
    EXPECT_TRUE(logind.isReleased(0));
}

// Uses a bus on which nobody owns the logind or power-profiles names. Observing must still work
// and leave the defaults: no inhibitor, no low power mode and no call to the handler.
TEST(LinuxSystemEventsWithoutServicesTest, ReportNothing) {
    testing::PrivateSessionBus bus;
    LinuxSystemEvents events(bus.connect(QStringLiteral("app")));
    bool called = false;
    // Only willSleep is set; the other handlers stay empty.
    SystemEvents::Handlers h;
    h.willSleep = [&](std::function<void()>) { called = true; };
    auto observation = events.observe(h);
    // Both calls fail at once with ServiceUnknown; give them time to.
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(events.holdsInhibitor());
    EXPECT_FALSE(events.isLowPowerModeEnabled());
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quillmere

#include "LinuxSystemEventsTests.moc"
