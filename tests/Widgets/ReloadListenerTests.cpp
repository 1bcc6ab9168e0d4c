#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>

#include <functional>

#include "Widgets/Qt/ReloadListener.h"
#include "Widgets/WidgetPlacements.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere {
namespace {

using testing::settle;
using testing::waitUntil;

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void emitReload(QDBusConnection& from) {
    from.send(QDBusMessage::createSignal(text(WidgetBus::path), text(WidgetBus::interface),
                                         text(WidgetBus::reloadSignal)));
}

// The app, the widget program and a third peer on a bus of the test's own.
class ReloadSignalTests : public ::testing::Test {
protected:
    testing::PrivateSessionBus bus;
    QDBusConnection app = bus.connect("app");
    QDBusConnection widgets = bus.connect("widgets");
    QDBusConnection stranger = bus.connect("stranger");
    int reloads = 0;
    ReloadListener listener{widgets, [this] { ++reloads; }};

    // The listener's match reaches the daemon asynchronously, so the owner
    // sends until one arrives.
    bool ownerReloadArrives() {
        const int before = reloads;
        QDeadlineTimer deadline(5000);
        while (reloads == before && !deadline.hasExpired()) {
            emitReload(app);
            QDeadlineTimer pause(50);
            while (reloads == before && !pause.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
        return reloads > before;
    }
};

TEST_F(ReloadSignalTests, OnlyTheOwnerOfTheAppNameIsHeard) {
    ASSERT_TRUE(listener.isListening());
    ASSERT_TRUE(app.registerService(text(WidgetBus::appService)));
    ASSERT_TRUE(ownerReloadArrives());

    const int heard = reloads;
    for (int i = 0; i < 5; ++i) {
        emitReload(stranger);
    }
    settle(300);
    EXPECT_EQ(reloads, heard);

    emitReload(app);
    EXPECT_TRUE(waitUntil([&] { return reloads == heard + 1; }));
    settle(300);
    EXPECT_EQ(reloads, heard + 1);
}

TEST_F(ReloadSignalTests, NothingIsHeardWhileTheAppIsNotRunning) {
    ASSERT_TRUE(listener.isListening());
    emitReload(stranger);
    emitReload(app);  // the app without its name is just another peer
    settle(300);
    EXPECT_EQ(reloads, 0);

    // A new owner is heard as soon as it holds the name.
    ASSERT_TRUE(stranger.registerService(text(WidgetBus::appService)));
    const int before = reloads;
    QDeadlineTimer deadline(5000);
    while (reloads == before && !deadline.hasExpired()) {
        emitReload(stranger);
        QDeadlineTimer pause(50);
        while (reloads == before && !pause.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    EXPECT_GT(reloads, before);
}

}  // namespace
}  // namespace quillmere
