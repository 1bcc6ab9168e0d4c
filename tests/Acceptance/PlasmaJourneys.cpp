// The app in Plasma's panel, with an item the user set to "Always hidden" in
// the tray's settings: Plasma shows it only in the tray's popup of hidden
// items, closes that popup when it is clicked there and activates the item
// at the click's point in the popup, on no panel: the popover stands at the
// panel's edge by the tray, not where the popup was.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "tests/Acceptance/PlasmaDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::settle;
using testing::waitUntil;

// Where a person clicks the first tile of `after` that `before` (the same
// popup, shot before the app came) does not have: tiles fill the popup row by
// row, so the tiles before a new one stand where they stood, and the new
// one's ink is the leftmost change in the first row that changed. `area` is
// the popup's grid of tiles.
std::optional<QPoint> firstNewTile(const QImage& before, const QImage& after, QRect area) {
    area &= before.rect() & after.rect();
    const auto changed = [&](int x, int y) {
        return std::abs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y))) > 60;
    };
    int top = -1;
    for (int y = area.top(); y <= area.bottom() && top < 0; ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (changed(x, y)) {
                top = y;
                break;
            }
        }
    }
    if (top < 0) {
        return std::nullopt;
    }
    // A tile's icon and label are less than 60 pixels high and 40 wide at
    // least; the next row starts further down.
    const int bottom = std::min(area.bottom(), top + 60);
    int left = area.right() + 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = area.left(); x < left; ++x) {
            if (changed(x, y)) {
                left = x;
                break;
            }
        }
    }
    long sumX = 0;
    long sumY = 0;
    long count = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= std::min(area.right(), left + 40); ++x) {
            if (changed(x, y)) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    return QPoint(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
}

class PlasmaJourney : public PlasmaDesktop {};

// The popover opens above the bottom panel at the item clicked, and KWin maps
// it there: X reports its frame nowhere else once mapped.
TEST_F(PlasmaJourney, ThePopoverIsMappedAboveThePanelAtTheItem) {
    popoversOpenAtTheClickedItem();
}

// The same item's popover, opened again: its window, made once, is mapped
// anew each time, and KWin makes it a new frame each time, which stands at
// the popover's place once mapped. (The window itself stands at 0,0 in its
// frame, where X reports it to those who read its own coordinates.)
TEST_F(PlasmaJourney, AnItemsPopoverIsMappedAtItsPlaceEachTimeItOpens) {
    std::unique_ptr<AppProcess> app;
    const std::vector<QRect> drawn = launchAmongThePanelsOwn(app);
    ASSERT_FALSE(drawn.empty());
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        watchWindowPlaces();
        const std::optional<QString> module = openPopover(*app, drawn.front().center());
        ASSERT_TRUE(module) << app->log().toStdString();
        const std::optional<QRect> popover = popoverBesideThePanel(*app);
        ASSERT_TRUE(popover) << "no popover window shown";
        const std::vector<QRect> seen = windowPlacesSinceMapped();
        EXPECT_FALSE(seen.empty()) << "X never reported the popover mapped";
        for (const QRect& place : seen) {
            std::cout << "opening " << opening << ": seen at " << place.x() << "," << place.y()
                      << "\n";
            EXPECT_EQ(place.topLeft(), popover->topLeft())
                << "the popover was seen at " << place.x() << "," << place.y()
                << " before it stood at " << popover->x() << "," << popover->y();
        }
        const int closed = countOf(*app, " popover closed");
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(waitUntil([&] { return countOf(*app, " popover closed") > closed; }, 3000))
            << "Escape did not close the popover";
    }
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

class PlasmaHiddenItemJourney : public PlasmaDesktop {
protected:
    PlasmaHiddenItemJourney() { hiddenItems = {QStringLiteral("quillmere-cpu")}; }

    // Opens the tray's popup of hidden items with its expander arrow; the
    // popup's window, once it is shown.
    std::optional<QRect> openHiddenItems(QPoint arrow) {
        click(arrow);
        std::optional<QRect> popup;
        waitUntil([&] { return (popup = shownShellPopup()).has_value(); }, 10000);
        return popup;
    }
    // The popup's tiles: below its heading, above the tool tip its arrow shows.
    static QRect tiles(const QRect& popup) { return popup.adjusted(4, 44, -4, -50); }
};

// The popover opens above the panel by the tray, where the item would stand
// were it shown, not at the point in the closed popup.
TEST_F(PlasmaHiddenItemJourney, AHiddenItemOpensItsPopoverAboveThePanelByTheTray) {
    // The panel painted and still, with the pointer off it.
    hover(QPoint(640, 300));
    const QRect bar = panel();
    QImage bare;
    ASSERT_TRUE(waitUntil(
        [&] {
            settle(300);
            const QImage before = bare;
            bare = screenshot(QStringLiteral("bare"));
            return !before.isNull() && before.copy(bar) == bare.copy(bar) && expander(bare);
        },
        30000))
        << "the panel was not painted";
    const QRect bareArrow = *expander(bare);

    // The popup of hidden items before the app comes, to tell its item by.
    std::optional<QRect> popup = openHiddenItems(bareArrow.center());
    ASSERT_TRUE(popup) << "the expander arrow at " << bareArrow.center().x() << ","
                       << bareArrow.center().y() << " opened no popup";
    QImage bareHidden;
    ASSERT_TRUE(waitUntil(
        [&] {
            settle(300);
            const QImage before = bareHidden;
            bareHidden = screenshot(QStringLiteral("hidden-items-bare"));
            return !before.isNull() && before.copy(*popup) == bareHidden.copy(*popup);
        },
        10000))
        << "the popup of hidden items did not settle";
    // Closed with Escape, or where the popup has not the keyboard, with its
    // arrow.
    key(QStringLiteral("Escape"));
    if (!waitUntil([&] { return !shownShellPopup(); }, 3000)) {
        click(bareArrow.center());
    }
    ASSERT_TRUE(waitUntil([&] { return !shownShellPopup(); }, 5000))
        << "the tray's popup did not close";

    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    const auto registered = registeredItems(3);
    ASSERT_TRUE(registered.contains(QStringLiteral("CPU")));
    // The others stand in the tray; CPU does not.
    const int shownCount = static_cast<int>(registered.size()) - 1;
    hover(QPoint(640, 300));
    std::vector<QRect> shown;
    QImage items;
    waitUntil(
        [&] {
            settle(300);
            items = screenshot(QStringLiteral("items"));
            shown = appItems(bare, items, shownCount);
            return static_cast<int>(shown.size()) == shownCount;
        },
        15000);
    ASSERT_EQ(static_cast<int>(shown.size()), shownCount) << "the shown items are not drawn";
    const std::optional<QRect> arrow = expander(items);
    ASSERT_TRUE(arrow) << "no expander arrow left of the clock";
    const int trayLeft = shown.front().left();
    const int trayRight = arrow->right();

    popup = openHiddenItems(arrow->center());
    ASSERT_TRUE(popup) << "the expander arrow opened no popup";
    // Found alike in two looks a moment apart: a popup still being drawn
    // differs from the bare one elsewhere.
    std::optional<QPoint> tile;
    waitUntil(
        [&] {
            settle(300);
            const std::optional<QPoint> before = tile;
            const QImage hidden = screenshot(QStringLiteral("hidden-items"));
            tile = firstNewTile(bareHidden, hidden, tiles(*popup));
            return tile && before && (*tile - *before).manhattanLength() <= 4;
        },
        10000);
    ASSERT_TRUE(tile) << "the popup of hidden items shows no new item";
    std::cout << "tray " << trayLeft << " to " << trayRight << ", popup at " << popup->x() << ","
              << popup->y() << " " << popup->width() << "x" << popup->height()
              << ", the hidden item at " << tile->x() << "," << tile->y() << "\n";

    watchWindowPlaces();
    const std::optional<QString> module = openPopover(*app, *tile);
    ASSERT_TRUE(module) << app->log().toStdString();
    EXPECT_EQ(module->toStdString(), "cpu");
    settle(500);
    screenshot(QStringLiteral("popover-open"));
    const std::vector<QRect> windows = shownWindows(*app);
    const auto popover = std::find_if(windows.begin(), windows.end(), [](const QRect& w) {
        return w.width() > 100 && w.height() > 100;
    });
    ASSERT_NE(popover, windows.end()) << "no popover window shown";
    std::cout << "popover at " << popover->x() << "," << popover->y() << " " << popover->width()
              << "x" << popover->height() << "\n";
    // Mapped at its place: KWin's frame of it stood nowhere else once mapped.
    const std::vector<QRect> seen = windowPlacesSinceMapped();
    EXPECT_FALSE(seen.empty()) << "X never reported the popover mapped";
    for (const QRect& place : seen) {
        std::cout << "popover seen at " << place.x() << "," << place.y() << "\n";
        EXPECT_EQ(place.topLeft(), popover->topLeft())
            << "the popover was seen at " << place.x() << "," << place.y() << " before it stood at "
            << popover->x() << "," << popover->y();
    }
    // Above the bottom panel, at its edge.
    EXPECT_FALSE(popover->intersects(bar))
        << "the popover (top " << popover->top() << ", bottom " << popover->bottom()
        << ") covers the panel (" << bar.top() << " to " << bar.bottom() << ")";
    EXPECT_LE(bar.top() - popover->bottom(), 12) << "the popover opens away from the panel";
    // By the tray.
    EXPECT_TRUE(popover->right() >= trayLeft - 4 && popover->left() <= trayRight + 4)
        << "the popover (" << popover->left() << " to " << popover->right()
        << ") opens away from the tray (" << trayLeft << " to " << trayRight << ")";

    const int closed = countOf(*app, " popover closed");
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return countOf(*app, " popover closed") > closed; }, 3000))
        << "Escape did not close the popover";
    screenshot(QStringLiteral("after-escape"));

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

}  // namespace
}  // namespace quillmere::acceptance
