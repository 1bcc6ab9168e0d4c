// The app in Xfce's panel (xfce4-panel's notification area on an X server of
// the journey's own): the items' order, every item drawn, the tray's own
// saved order kept, the quick menu as the panel shows it, and the popover
// opening beside the panel and closing on Escape.

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>

#include "tests/Acceptance/TrayHostDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

class XfceJourney : public XfceDesktop {};

class XfceBottomPanelJourney : public XfceDesktop {
protected:
    XfceBottomPanelJourney() { bottomPanel = true; }
};

// A user whose tray list was saved with our items as Network, Memory, CPU
// (reordered in the tray's settings, or left so by an earlier build).
class XfceSavedOrderJourney : public XfceDesktop {
protected:
    XfceSavedOrderJourney() {
        savedKnownItems = {QStringLiteral("quillmere-network"), QStringLiteral("quillmere-memory"),
                           QStringLiteral("quillmere-cpu")};
    }
};

const QByteArray itemRegisteredLine = "item registered with the tray";

TEST_F(XfceJourney, ItemsStayCpuMemoryNetworkFromLeftToRight) {
    itemsKeepTheirOrder();
}

// Another program asking the tray's watcher for its items while ours register
// made xfce4-panel lose items that came within milliseconds of each other:
// it drew only some of them. Every item is drawn, and the tray knows each.
TEST_F(XfceJourney, EveryItemIsDrawnWhileAnotherProgramListsTheTraysItems) {
    auto app = launch();
    QDBusConnection lister = sessionBus->connect(QStringLiteral("lister"));
    QElapsedTimer listing;
    listing.start();
    while (listing.elapsed() < 6000 &&
           (countOf(*app, itemRegisteredLine) < 3 || listing.elapsed() < 2000)) {
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.kde.StatusNotifierWatcher")
             << QStringLiteral("RegisteredStatusNotifierItems");
        lister.asyncCall(call);
        testing::settle(5);
    }
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    testing::settle(1500);
    const QStringList drawn = itemsLeftToRight(*app, QStringLiteral("at-launch"));
    EXPECT_EQ(drawn.join(' ').toStdString(), "cpu memory network") << "drawn left to right";
    const QStringList known = knownItems();
    for (const char* id : {"quillmere-cpu", "quillmere-memory", "quillmere-network"}) {
        EXPECT_TRUE(known.contains(QLatin1String(id)))
            << id << " not in the tray's list: " << known.join(' ').toStdString();
    }
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

// The tray keeps the order its user saved, and the app never registers an
// item again only to move it there. An item new to the tray's list (Sensors,
// turned on for the first time) is added to it at its place among ours,
// right of CPU, before it registers, and stands there; nothing else in the
// list moves.
TEST_F(XfceSavedOrderJourney, TheTraysSavedOrderIsKeptAndANewItemStandsInItsPlace) {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    const auto items = registeredItems(3);
    const QString cpu = items.value(QStringLiteral("CPU"));
    ASSERT_FALSE(cpu.isEmpty()) << QStringList(items.keys()).join(' ').toStdString();
    testing::settle(2000);
    EXPECT_EQ(itemsLeftToRight(*app, QStringLiteral("at-launch")).join(' ').toStdString(),
              "network memory cpu");
    EXPECT_EQ(countOf(*app, itemRegisteredLine), 3);

    // Memory off and on: back in its place; only Memory registered again.
    ASSERT_TRUE(choose(cpu, QStringLiteral("Memory")));
    EXPECT_TRUE(testing::waitUntil(
        [&] { return !registeredItems(0).contains(QStringLiteral("Memory")); }, 10000));
    testing::settle(1000);
    ASSERT_TRUE(choose(cpu, QStringLiteral("Memory")));
    EXPECT_TRUE(registeredItems(3).contains(QStringLiteral("Memory")));
    testing::settle(2000);
    EXPECT_EQ(itemsLeftToRight(*app, QStringLiteral("memory-off-and-on")).join(' ').toStdString(),
              "network memory cpu");
    EXPECT_EQ(countOf(*app, itemRegisteredLine), 4);

    // Sensors for the first time.
    ASSERT_TRUE(choose(cpu, QStringLiteral("Sensors")));
    EXPECT_TRUE(registeredItems(4).contains(QStringLiteral("Sensors")));
    testing::settle(2000);
    EXPECT_EQ(itemsLeftToRight(*app, QStringLiteral("sensors-on")).join(' ').toStdString(),
              "network memory cpu sensors");
    EXPECT_EQ(countOf(*app, itemRegisteredLine), 5);
    EXPECT_EQ(knownItems().join(' ').toStdString(),
              "quillmere-network quillmere-memory quillmere-cpu quillmere-sensors");

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

TEST_F(XfceJourney, TheQuickMenuFollowsPauseAStyleAndAModuleTurnedOff) {
    quickMenuStaysInStep();
}

TEST_F(XfceJourney, EscapeClosesThePopover) {
    escapeClosesThePopover();
}

// The popover opens above a panel at the screen's bottom.
TEST_F(XfceBottomPanelJourney, EscapeClosesThePopover) {
    escapeClosesThePopover();
}

// The host's own menu, clicked as a person does: the app pauses.
TEST_F(XfceJourney, PauseSamplingChosenInTheHostsMenuPausesTheApp) {
    hostMenuPausesSampling();
}

}  // namespace
}  // namespace quillmere::acceptance
