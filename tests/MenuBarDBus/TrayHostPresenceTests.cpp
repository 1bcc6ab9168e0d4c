// Whether the tray's watcher has a host, as the items' showing follows it:
// the watcher's word settles for a second, a host's read of an item does not
// wait, and only what is known is logged. The settle runs in virtual time;
// the bus is real.

#include <gtest/gtest.h>

// Before Qt's headers, whose `emit` would rename a function of it.
#include "Platform/RecordingSinks.h"

#include <QDBusConnectionInterface>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/SniStatusItem.h"
#include "App/MenuBar/Qt/TrayHostPresence.h"
#include "Platform/ManualExecutor.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere::testing {
namespace {

const std::string hasHost = "The tray watcher has a host: the items show once it reads them";
const std::string hasNoHost = "The tray watcher has no host: no item shows, and none samples";

class TrayHostPresenceTests : public ::testing::Test {
protected:
    TrayHostPresenceTests() {
        watcher.setHostRegistered(false);
        QDBusConnection app = bus.connect(QStringLiteral("presence"));
        watcherOwner =
            app.interface()->serviceOwner(QString::fromLatin1(SniStatusItem::watcherService));
        presence = std::make_unique<TrayHostPresence>(app.name(), main);
        presence->onChanged = [this] { changes.push_back(presence->hostRegistered()); };
    }

    // Follows the watcher and waits for its first answer.
    void followAndWaitForTheAnswer() {
        presence->follow(watcherOwner);
        ASSERT_TRUE(waitUntil([&] { return !logs.messages("status-bar").empty(); }));
    }
    // The host's coming or going, once the watcher's word of it is in.
    void hostRegisters(bool registered) {
        watcher.setHostRegistered(registered);
        ASSERT_TRUE(waitUntil([&] { return presence->latestWord() == registered; }));
    }

    PrivateSessionBus bus;
    TestWatcher watcher{bus.connect(QStringLiteral("watcher"))};
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    QString watcherOwner;
    LogCapture logs;
    std::unique_ptr<TrayHostPresence> presence;
    std::vector<bool> changes;
};

// A watcher is first taken to have a host, so the items may register; that
// guess is not said. A watcher with no host says only that.
TEST_F(TrayHostPresenceTests, AWatcherWithoutAHostIsLoggedAsSuchAlone) {
    followAndWaitForTheAnswer();
    EXPECT_FALSE(presence->hostRegistered());
    EXPECT_EQ(logs.messages("status-bar"), std::vector<std::string>{hasNoHost});
}

TEST_F(TrayHostPresenceTests, AWatcherWithAHostIsLoggedOnceItSaysSo) {
    watcher.setHostRegistered(true);
    followAndWaitForTheAnswer();
    EXPECT_TRUE(presence->hostRegistered());
    EXPECT_EQ(logs.messages("status-bar"), std::vector<std::string>{hasHost});
}

// A host that registers and reads the items at once shows them at once: its
// read ends the settle, whichever comes first, the read or the watcher's word.
TEST_F(TrayHostPresenceTests, AHostsReadTakesItWithoutWaitingForTheSettle) {
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "read before the watcher's word" : "read after it");
        presence->follow(QString());
        followAndWaitForTheAnswer();
        ASSERT_FALSE(presence->hostRegistered());
        if (readFirst) {
            presence->hostRead();
            EXPECT_FALSE(presence->hostRegistered()) << "no watcher's word of a host yet";
            hostRegisters(true);
        } else {
            hostRegisters(true);
            EXPECT_FALSE(presence->hostRegistered()) << "the word alone settles first";
            presence->hostRead();
        }
        EXPECT_TRUE(presence->hostRegistered());
        EXPECT_EQ(changes.back(), true);
        watcher.setHostRegistered(false);
        ASSERT_TRUE(waitUntil([&] { return !presence->latestWord(); }));
        main->advance(TrayHostPresence::settle);
        logs.clear();
    }
}

// Without a host's read the word still settles before it counts, and a last
// read from a host that has gone does not bring it back.
TEST_F(TrayHostPresenceTests, TheWatchersWordCountsOnceSettled) {
    followAndWaitForTheAnswer();
    hostRegisters(true);
    main->advance(TrayHostPresence::settle - std::chrono::milliseconds(1));
    EXPECT_FALSE(presence->hostRegistered());
    main->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(presence->hostRegistered());

    hostRegisters(false);
    presence->hostRead();
    EXPECT_TRUE(presence->hostRegistered()) << "not yet settled";
    main->advance(TrayHostPresence::settle);
    EXPECT_FALSE(presence->hostRegistered());
    // The guess a new watcher is taken with, its answer, then the host's
    // coming and going.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace quillmere::testing
