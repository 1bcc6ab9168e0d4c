/*
 * Tests how copies of the program settle which of them is primary, first over a private session
 * bus and then through a lock file when no bus can be reached. Both tests follow one course: a
 * first copy claims, a second is turned away, and a third succeeds once the first is destroyed.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QThread>

#include <atomic>
#include <memory>

#include "App/Shell/Qt/SingleInstance.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere {
namespace {

using Role = SingleInstance::Role;

TEST(SingleInstanceTests, ASecondCopyActivatesTheFirstAndStandsDown) {
    testing::PrivateSessionBus bus;
    auto first = std::make_unique<SingleInstance>(bus.connect("first"), std::nullopt);
    // Atomic because the callback runs on the other thread while the test reads the count here.
    std::atomic<int> activations{0};
    first->onActivate = [&] { ++activations; };
    ASSERT_EQ(first->claim(), Role::primary);

    // The first copy answers from a thread of its own, as another process
    // would, while the second waits for the answer.
    QThread other;
    // moveToThread must be called from the thread the object lives in, so the claim is made here
    // first and the object is handed over afterwards.
    first->moveToThread(&other);
    other.start();

    SingleInstance second(bus.connect("second"), std::nullopt);
    EXPECT_EQ(second.claim(), Role::secondary);
    EXPECT_EQ(activations.load(), 1);

    // The object is destroyed on the thread it now lives in, and the blocking call returns once
    // that is done. It also keeps quit() from ending the event loop before the deletion has run.
    QMetaObject::invokeMethod(first.get(), [&] { first.reset(); },
                              Qt::BlockingQueuedConnection);
    other.quit();
    other.wait();

    // The name is free again once the first copy has gone.
    SingleInstance third(bus.connect("third"), std::nullopt);
    EXPECT_EQ(third.claim(), Role::primary);
}

TEST(SingleInstanceTests, WithoutASessionBusALockFileStandsIn) {
    testing::TemporaryDirectory runtime;
    const auto noBus = [](const char* name) {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                             QString::fromLatin1(name));
    };
    auto first = std::make_unique<SingleInstance>(noBus("lock-first"), runtime.path().string());
    ASSERT_EQ(first->claim(), Role::primary);
    {
        SingleInstance second(noBus("lock-second"), runtime.path().string());
        EXPECT_EQ(second.claim(), Role::secondary);
    }
    first.reset();
    SingleInstance third(noBus("lock-third"), runtime.path().string());
    EXPECT_EQ(third.claim(), Role::primary) << "the lock goes with the copy that held it";
    // Qt keeps a named connection registered until it is disconnected by name, and a later
    // connectToBus with that name would get the old one back.
    for (const char* name : {"lock-first", "lock-second", "lock-third"}) {
        QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }
}

}  // namespace
}  // namespace quillmere
