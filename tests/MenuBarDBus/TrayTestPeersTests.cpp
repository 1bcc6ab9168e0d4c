// The tray's side as the tests run it. Its watcher's list of registrations
// grows whenever the event loop turns, and the tests that look for an item
// read each registered item over D-Bus, which turns it: a look must stay
// sound while items register.

#include <gtest/gtest.h>

#include <QDBusMessage>

#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/PrivateSessionBus.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {
namespace {

class WatcherWalkTest : public ::testing::Test {
protected:
    // Registers `service` as an item does, without waiting for the answer.
    void registerItem(const QString& service) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                           QStringLiteral("/StatusNotifierWatcher"),
                                           QStringLiteral("org.kde.StatusNotifierWatcher"),
                                           QStringLiteral("RegisterStatusNotifierItem"));
        call << service;
        items.send(call);
    }

    PrivateSessionBus bus;
    TestWatcher watcher{bus.connect(QStringLiteral("watcher"))};
    QDBusConnection items = bus.connect(QStringLiteral("items"));
};

TEST_F(WatcherWalkTest, ItemsRegisteringWhileALookTurnsTheEventLoopLeaveTheLookSound) {
    // The services named here are only names, with no item behind them to read.
    watcher.readsItems = false;
    for (const char* service : {"first", "second", "third"}) {
        registerItem(QString::fromLatin1(service));
    }
    ASSERT_TRUE(waitFor([&] { return watcher.registered.size() == 3; }));

    // While the first item is read, many more register: the list moves to
    // larger storage several times over.
    constexpr int late = 300;
    QStringList seen;
    const QString found = watcher.firstRegistered([&](const QString& service) {
        seen.append(service);
        if (seen.size() == 1) {
            for (int i = 0; i < late; ++i) {
                registerItem(QStringLiteral("late-%1").arg(i));
            }
            waitFor([&] { return watcher.registered.size() == 3 + late; });
        }
        return service == QLatin1String("third");
    });
    EXPECT_EQ(found, QStringLiteral("third"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                 QStringLiteral("third")}));
    ASSERT_EQ(watcher.registered.size(), 3 + late);

    // The next look sees them all; a look that matches nothing finds nothing.
    const QString last = QStringLiteral("late-%1").arg(late - 1);
    EXPECT_EQ(watcher.firstRegistered([&](const QString& service) { return service == last; }),
              last);
    EXPECT_EQ(watcher.firstRegistered([](const QString&) { return false; }), QString());
}

}  // namespace
}  // namespace quillmere::testing
