// The app on Sway: in the bar Sway comes with, and in waybar as it ships.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "tests/Acceptance/SwayDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::waitUntil;

class SwaybarJourney : public SwayDesktop {};

class WaybarJourney : public SwayDesktop {
protected:
    WaybarJourney() { waybar = true; }
};

// swaybar passes the click's point on the screen; the popover opens below
// the bar under the item, though Sway centres every window it manages.
TEST_F(SwaybarJourney, ThePopoverOpensBelowTheBarUnderTheItem) {
    popoversOpenAtTheClickedItem();
}

// waybar passes a point in the item and the app sees no pointer over a
// Wayland bar: the popover opens below the bar at its end, where the tray is.
TEST_F(WaybarJourney, ThePopoverOpensBelowTheBarByTheTray) {
    popoversOpenAtTheClickedItem();
}

// Two outputs, and a focus that stays where it is as the pointer moves:
// swaybar passes the click's point on the whole desktop, so the popover
// opens on the output of the item clicked (the second's items are the
// rightmost), under the item, whichever output Sway has focused. (waybar's
// point lies in the item, and Sway tells nobody where its pointer is: there
// the popover opens on the focused output.)
class SwaybarOnTwoOutputsJourney : public SwayDesktop {
protected:
    SwaybarOnTwoOutputsJourney() {
        twoOutputs = true;
        focusFollowsMouse = false;
    }
};

TEST_F(SwaybarOnTwoOutputsJourney, ThePopoverOpensOnTheClickedItemsOutput) {
    popoversOpenAtTheClickedItem();
}

// A Wayland bar tells the app, an X client, of no click outside its
// windows: a click on the next item opens that item's popover in place of
// the open one, and a click on the desktop (where the keyboard goes) closes
// it.
TEST_F(WaybarJourney, TheNextItemOrAClickOnTheDesktopClosesThePopover) {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    ASSERT_GE(registeredItems(3).size(), 3);
    const std::vector<QRect> drawn = settledItems(QStringLiteral("items"));
    ASSERT_GE(drawn.size(), 3u);
    // The tray is the bar's last module, the app's items its last ones.
    const QRect first = drawn[drawn.size() - 3];
    const QRect second = drawn[drawn.size() - 2];

    const std::optional<QString> opened = openPopover(*app, first.center());
    ASSERT_TRUE(opened) << app->log().toStdString();
    const std::optional<QString> next = openPopover(*app, second.center());
    ASSERT_TRUE(next) << app->log().toStdString();
    ASSERT_NE(*next, *opened);
    EXPECT_TRUE(waitUntil(
        [&] { return countOf(*app, (*opened + QStringLiteral(" popover closed")).toUtf8()) == 1; },
        3000))
        << opened->toStdString() << "'s popover stayed open beside " << next->toStdString() << "'s";
    // One popover shown, once the closed one's window is gone.
    const auto popoversShown = [&] {
        const std::vector<QRect> windows = shownWindows(*app);
        return std::count_if(windows.begin(), windows.end(),
                             [](const QRect& w) { return w.width() > 100 && w.height() > 100; });
    };
    EXPECT_TRUE(waitUntil([&] { return popoversShown() == 1; }, 5000))
        << popoversShown() << " popovers shown\n"
        << app->log().toStdString();
    screenshot(QStringLiteral("next-item"));

    click(QPoint(640, 600));
    EXPECT_TRUE(waitUntil(
        [&] { return countOf(*app, (*next + QStringLiteral(" popover closed")).toUtf8()) == 1; },
        3000))
        << "a click on the desktop left " << next->toStdString() << "'s popover open";

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

}  // namespace
}  // namespace quillmere::acceptance
