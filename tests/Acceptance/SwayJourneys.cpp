// The app on Sway: in the bar Sway comes with, and in waybar as it ships.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcessEnvironment>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "tests/Acceptance/SwayDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::waitUntil;

// Whether `area` of `screen` holds a row of dark pixels as wide as a tool tip
// (GTK's are dark boxes); the popover's own text is never that wide a run.
bool holdsADarkBox(const QImage& screen, QRect area) {
    area &= screen.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int run = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            run = qGray(screen.pixel(x, y)) < 70 ? run + 1 : 0;
            if (run >= 120) {
                return true;
            }
        }
    }
    return false;
}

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
    watchWindowPlaces();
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
    // And the new one stays open, well past the keyboard's grace, with no
    // tool tip of waybar's over it, though the pointer rests on the item.
    testing::settle(1500);
    const QImage shown = screenshot(QStringLiteral("next-item"));
    for (const QRect& w : shownWindows(*app)) {
        if (w.width() > 100 && w.height() > 100) {
            EXPECT_FALSE(holdsADarkBox(shown, w.adjusted(0, 0, 0, -w.height() / 2)))
                << "waybar's tool tip shows over the open popover";
            // Its content grew with the first readings, and it stayed below
            // the item as it grew.
            EXPECT_LT(w.top(), second.bottom() + 40) << "the popover left its item as it grew";
            // It was first seen there, not in the middle of the output, and
            // seen nowhere else as it grew (Sway centres a window that
            // resizes itself): every place X reported since it was mapped
            // is its own for its size then, below the bar at the bar's end,
            // where the tray is.
            const std::vector<QRect> seen = windowPlacesSinceMapped();
            ASSERT_FALSE(seen.empty()) << "X never showed the next popover";
            for (const QRect& place : seen) {
                std::cout << "next popover seen at " << place.x() << "," << place.y() << " "
                          << place.width() << "x" << place.height() << "\n";
                EXPECT_TRUE(place.top() == w.top() && place.right() == w.right())
                    << "the next popover was seen at " << place.x() << "," << place.y() << " "
                    << place.width() << "x" << place.height() << ", away from its place at "
                    << w.x() << "," << w.y() << " " << w.width() << "x" << w.height();
            }
        }
    }
    EXPECT_EQ(countOf(*app, (*next + QStringLiteral(" popover closed")).toUtf8()), 0)
        << next->toStdString() << "'s popover closed by itself\n"
        << app->log().toStdString();
    EXPECT_EQ(popoversShown(), 1);

    click(QPoint(640, 600));
    EXPECT_TRUE(waitUntil(
        [&] { return countOf(*app, (*next + QStringLiteral(" popover closed")).toUtf8()) == 1; },
        3000))
        << "a click on the desktop left " << next->toStdString() << "'s popover open";

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

// Sway's bars are no X windows: the gallery opens below waybar all the same.
TEST_F(WaybarJourney, TheWidgetGalleryOpensBelowTheBar) {
    galleryOpensBelowTheBar(0);
}

// With two outputs the gallery opens on the one Sway has focused, the
// second here, below that output's bar.
TEST_F(SwaybarOnTwoOutputsJourney, TheWidgetGalleryOpensOnTheFocusedOutputBelowItsBar) {
    ASSERT_TRUE(focusOutput(1)) << "Sway did not focus its second output";
    galleryOpensBelowTheBar(1);
}

// Sway's keyboard follows the pointer: the pointer leaving the open popover
// over a window gives that window the keyboard without a click there, and
// the popover stays open; back over the popover, Escape closes it.
TEST_F(WaybarJourney, APointerPassingOverAWindowLeavesThePopoverOpen) {
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.insert("DISPLAY", appDisplay());
    hostProcesses.push_back(std::make_unique<HostProcess>(
        QStringLiteral("xmessage"), QStringList{QStringLiteral("A window to pass over")}, e,
        home.path() / "host-xmessage.log"));
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    ASSERT_GE(registeredItems(3).size(), 3);
    const std::vector<QRect> drawn = settledItems(QStringLiteral("items"));
    ASSERT_GE(drawn.size(), 3u);
    const qsizetype logFrom = app->log().size();
    const std::optional<QString> opened = openPopover(*app, drawn[drawn.size() - 3].center());
    ASSERT_TRUE(opened) << app->log().toStdString();
    // Where Sway shows it once the app has moved it there.
    ASSERT_TRUE(waitForPopoverPlaced(*app, logFrom)) << app->log().toStdString();
    std::optional<QRect> popover;
    for (const QRect& w : shownWindows(*app)) {
        if (w.width() > 100 && w.height() > 100) {
            popover = w;
        }
    }
    ASSERT_TRUE(popover);
    const QByteArray closedLine = (*opened + QStringLiteral(" popover closed")).toUtf8();
    const QByteArray stayedLine = "popover stays open: the keyboard followed the pointer";
    const QString popoverClass = QStringLiteral("quillmere");
    const QString windowClass = QStringLiteral("Xmessage");

    // Into the popover, then out of it sideways, over the window: Sway hands
    // that window the keyboard, and the app lets the popover stay.
    hover(popover->center());
    ASSERT_TRUE(waitForSwayFocus(popoverClass))
        << "Sway kept the keyboard from the popover under the pointer: "
        << swayFocusedClass().value_or(QStringLiteral("(none)")).toStdString();
    const int stayed = countOf(*app, stayedLine);
    hover(QPoint(popover->left() - 60, popover->center().y()));
    ASSERT_TRUE(waitForSwayFocus(windowClass))
        << "the keyboard did not follow the pointer to the window: "
        << swayFocusedClass().value_or(QStringLiteral("(none)")).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return countOf(*app, stayedLine) > stayed || countOf(*app, closedLine) > 0; }, 5000))
        << "the app never heard the keyboard leave\n"
        << app->log().toStdString();
    // On below it, still over the window.
    hover(QPoint(popover->center().x(), popover->bottom() + 60));
    screenshot(QStringLiteral("pointer-passed"));
    EXPECT_EQ(countOf(*app, closedLine), 0)
        << "the pointer passing over a window closed the popover\n"
        << app->log().toStdString();

    // Back over the popover the keyboard is the popover's again.
    hover(popover->center());
    ASSERT_TRUE(waitForSwayFocus(popoverClass))
        << "Sway did not give the keyboard back to the popover under the pointer: "
        << swayFocusedClass().value_or(QStringLiteral("(none)")).toStdString();
    EXPECT_EQ(countOf(*app, closedLine), 0) << "the popover closed while the pointer was away\n"
                                            << app->log().toStdString();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return countOf(*app, closedLine) == 1; }, 3000))
        << "Escape over the popover did not close it";

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

}  // namespace
}  // namespace quillmere::acceptance
