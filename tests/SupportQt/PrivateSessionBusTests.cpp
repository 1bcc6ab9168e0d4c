/*
 * Exercises real buses from the outside: the address and pid they report, whether peers on one bus
 * find each other by name, and whether a second bus stays ignorant of the first one's names.
 * Ownership is asked of the daemon through a connection, never read from the class. The first test
 * also ends its bus midway, to see that process and folder go with it.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/SupportQt/PrivateSessionBus.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {
namespace {

TEST(PrivateSessionBusTests, TwoPeersMeetOnABusOfTheTestsOwn) {
    // Declared outside the block, because the checks after it need both once the bus is destroyed.
    pid_t daemon = -1;
    std::filesystem::path folder;
    {
        PrivateSessionBus bus;
        daemon = bus.pid();
        folder = bus.folder();
        // Must hold before the kill below: a pid of -1 there would address every process we may
        // signal.
        ASSERT_GT(daemon, 0);
        EXPECT_NE(daemon, ::getpid());
        const QString socket = QString::fromStdString((folder / "bus").string());
        EXPECT_TRUE(bus.address().startsWith(QStringLiteral("unix:path=") + socket + QStringLiteral(","))) << bus.address().toStdString();
        const char* userBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (userBus != nullptr) {
            EXPECT_FALSE(bus.address().contains(QString::fromUtf8(userBus)));
        }

        QDBusConnection host = bus.connect(QStringLiteral("host"));
        QDBusConnection item = bus.connect(QStringLiteral("item"));
        ASSERT_TRUE(host.isConnected()) << host.lastError().message().toStdString();
        ASSERT_TRUE(item.isConnected());
        EXPECT_NE(host.baseService(), item.baseService());

        ASSERT_TRUE(item.registerService(QStringLiteral("com.kestrova.quillmere.Test")));
        // Asked through the other peer, so the answer shows that the name is visible across the
        // bus.
        const QDBusReply<QString> owner =
            host.interface()->serviceOwner(QStringLiteral("com.kestrova.quillmere.Test"));
        ASSERT_TRUE(owner.isValid()) << owner.error().message().toStdString();
        EXPECT_EQ(owner.value(), item.baseService());
    }
    // Ended by its pid and reaped: the pid names no process of ours any more,
    // and the folder with its socket is gone.
    EXPECT_EQ(::kill(daemon, 0), -1);
    // kill also fails for a live process of another user, with EPERM; only ESRCH says that the pid
    // is gone.
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(PrivateSessionBusTests, TwoBusesKeepTheirConnectionsApart) {
    PrivateSessionBus first;
    PrivateSessionBus second;
    EXPECT_NE(first.address(), second.address());
    // Both buses are given the same connection name on purpose: QDBusConnection names are shared
    // by the whole process, so the second must not get the first's connection.
    QDBusConnection a = first.connect(QStringLiteral("peer"));
    QDBusConnection b = second.connect(QStringLiteral("peer"));
    ASSERT_TRUE(a.registerService(QStringLiteral("com.kestrova.quillmere.OnlyOnFirst")));
    EXPECT_FALSE(b.interface()->isServiceRegistered(QStringLiteral("com.kestrova.quillmere.OnlyOnFirst")).value());
    EXPECT_TRUE(a.interface()->isServiceRegistered(QStringLiteral("com.kestrova.quillmere.OnlyOnFirst")).value());
}

}  // namespace
}  // namespace quillmere::testing
