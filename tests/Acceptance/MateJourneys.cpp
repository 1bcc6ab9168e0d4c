// The app in MATE's panel as MATE ships it (mate-panel's notification area
// on an X server of the journey's own): every item drawn as its picture,
// also after a relaunch; the items' order; the popover opening at the item,
// beside the panel, and closing on Escape or a click outside, which reaches
// what it was aimed at; the quick menu as the panel shows it and as a person
// chooses from it.
//
// MATE's notification area draws an item's XAyatanaLabel instead of its
// picture whenever the item offers that property, even empty: an item that
// shows no label must not offer one, or nothing of it is drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "tests/Acceptance/MateDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

class MateJourney : public MateDesktop {};

const QStringList ourOrder = {QStringLiteral("cpu"), QStringLiteral("memory"),
                              QStringLiteral("network"), QStringLiteral("battery"),
                              QStringLiteral("sensors")};

// Whether `names` stand in our order, left to right.
bool inOurOrder(const QStringList& names) {
    return std::is_sorted(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return ourOrder.indexOf(a) < ourOrder.indexOf(b);
    });
}

TEST_F(MateJourney, ItemsStayCpuMemoryNetworkFromLeftToRight) {
    itemsKeepTheirOrder();
}

// Every item drawn, as a picture of the panel's size, with no label offered;
// and again after the app quits and starts anew.
TEST_F(MateJourney, EveryItemIsDrawnAsItsPictureAlsoAfterARelaunch) {
    for (const char* launchName : {"first-launch", "relaunch"}) {
        SCOPED_TRACE(launchName);
        const std::size_t callsFrom = callsSeen();
        auto app = launch();
        ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
        const auto items = registeredItems(3);
        for (const char* title : {"CPU", "Memory", "Network"}) {
            const QString service = items.value(QLatin1String(title));
            ASSERT_FALSE(service.isEmpty()) << title << " not registered";
            EXPECT_FALSE(reader->itemProperty(service, QStringLiteral("XAyatanaLabel")).isValid())
                << title << " offers a label, which MATE would draw instead of its picture";
        }
        waitForItemsDrawn(3, callsFrom);
        const QStringList drawn = itemsLeftToRight(*app, QString::fromLatin1(launchName));
        for (const char* module : {"cpu", "memory", "network"}) {
            EXPECT_TRUE(drawn.contains(QLatin1String(module)))
                << module << " not drawn: " << drawn.join(' ').toStdString();
            const QRect place = itemPlaces.value(QLatin1String(module));
            // The square picture, not a sliver of label or nothing at all.
            EXPECT_GE(place.width(), 10) << module;
            EXPECT_LE(place.width(), 26) << module;
        }
        EXPECT_TRUE(inOurOrder(drawn)) << drawn.join(' ').toStdString();
        app->terminate();
        EXPECT_TRUE(app->waitForExit(15000));
        // The panel forgets the items that left.
        EXPECT_TRUE(testing::waitUntil([&] { return registeredItems(0).isEmpty(); }, 10000));
    }
}

// A click on an item opens its popover below the panel, under the item;
// Escape closes it.
TEST_F(MateJourney, ThePopoverOpensAtTheItemAndEscapeClosesIt) {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    testing::settle(2000);
    hover(QPoint(640, 500));
    testing::settle(300);
    const std::vector<QRect> drawn = drawnItems(screenshot(QStringLiteral("items")));
    ASSERT_GE(drawn.size(), 3U) << "the items are not drawn";

    // The second item, away from the screen's edge.
    const QRect item = drawn[1];
    ASSERT_TRUE(openPopover(*app, item.center())) << app->log().toStdString();
    testing::settle(500);
    screenshot(QStringLiteral("popover-open"));
    const std::vector<QRect> windows = shownWindows(*app);
    const auto popover = std::find_if(windows.begin(), windows.end(), [](const QRect& w) {
        return w.width() > 100 && w.height() > 100;
    });
    ASSERT_NE(popover, windows.end()) << "no popover window shown";
    std::cout << "item at " << item.x() << "," << item.y() << " " << item.width() << "x"
              << item.height() << ", popover at " << popover->x() << "," << popover->y() << " "
              << popover->width() << "x" << popover->height() << "\n";
    EXPECT_FALSE(popover->intersects(panel()))
        << "the popover (top " << popover->top() << ") covers the panel";
    EXPECT_LE(popover->top() - panel().bottom(), 12) << "the popover opens away from the panel";
    EXPECT_TRUE(popover->left() - 12 <= item.center().x() &&
                item.center().x() <= popover->right() + 12)
        << "the popover (" << popover->left() << " to " << popover->right()
        << ") opens away from the item at " << item.center().x();

    const int closed = countOf(*app, " popover closed");
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(testing::waitUntil([&] { return countOf(*app, " popover closed") > closed; }, 3000))
        << "Escape did not close the popover";
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

// One click on the next item switches popovers, one on Applications opens
// that menu: the click that closes the popover reaches what it was aimed at.
TEST_F(MateJourney, AClickOutsideThePopoverReachesWhatItWasAimedAt) {
    aClickOutsideReachesWhatItAimedAt(applicationsMenu());
}

// With a popover open, one click in another program's window gives it the
// keyboard through MATE's window manager, as with none open.
TEST_F(MateJourney, AClickInAnotherWindowFocusesIt) {
    aClickInAnotherWindowFocusesIt({QStringLiteral("marco"), QStringLiteral("--no-composite")});
}

// A popover open as the window is raised from outside (a second launch, the
// intent command): the popover closes and lets go of the keyboard, which
// the window and MATE's window manager have again.
TEST_F(MateJourney, AWindowRaisedFromOutsideClosesThePopoverAndTakesTheKeyboard) {
    aWindowRaisedFromOutsideTakesTheKeyboard(
        {QStringLiteral("marco"), QStringLiteral("--no-composite")});
}

TEST_F(MateJourney, TheQuickMenuFollowsPauseAStyleAndAModuleTurnedOff) {
    quickMenuStaysInStep();
}

// The host's own menu, clicked as a person does: the app pauses.
TEST_F(MateJourney, PauseSamplingChosenInTheHostsMenuPausesTheApp) {
    hostMenuPausesSampling();
}

}  // namespace
}  // namespace quillmere::acceptance
