// The app in Xfce's panel (xfce4-panel's notification area on an X server of
// the journey's own): the items' order, every item drawn, the tray's own
// saved order kept, the quick menu as the panel shows it, and the popover
// opening beside the panel and closing on Escape.

#include <gtest/gtest.h>

#include <QDBusPendingCall>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tests/Acceptance/TrayHostDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere::acceptance {
namespace {

class XfceJourney : public XfceDesktop {};

// Xfce's panel with a screen reader: Orca on the desktop's accessibility
// bus.
class XfceReaderJourney : public XfceDesktop {
protected:
    XfceReaderJourney() { readsHostControls = true; }
};

// Xfce's panels as Xfce ships them: the tray near the top panel's end,
// between the pager and the clock.
class XfceDefaultLayoutJourney : public XfceDesktop {
protected:
    XfceDefaultLayoutJourney() { defaultLayout = true; }
};

class XfceBottomPanelJourney : public XfceDesktop {
protected:
    XfceBottomPanelJourney() { bottomPanel = true; }
};

// The panel with "Reserve space on borders" off, at the top or the bottom:
// the usable area is the whole screen, and xfwm4 keeps the panel in a frame.
class XfceNoSpaceReservedJourney : public XfceDesktop {
protected:
    XfceNoSpaceReservedJourney() { reservesNoSpace = true; }
};

class XfceBottomNoSpaceReservedJourney : public XfceDesktop {
protected:
    XfceBottomNoSpaceReservedJourney() {
        bottomPanel = true;
        reservesNoSpace = true;
    }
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

// The notification area drawing items at 16, 22 (its default) or 24 pixels.
class XfceCellSizeJourney : public XfceDesktop, public ::testing::WithParamInterface<int> {
protected:
    XfceCellSizeJourney() { iconSize = GetParam(); }
};

const QByteArray itemRegisteredLine = "item registered with the tray";

// The rows of `area` that hold ink: pixels far from the panel's colour.
int inkHeight(const QImage& screen, const QRect& area) {
    const QRgb panel = screen.pixel(area.left(), area.top());
    const auto lightness = [](QRgb c) {
        return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
    };
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (std::abs(lightness(screen.pixel(x, y)) - lightness(panel)) > 100) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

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
        lister.asyncCall(registeredItemsQuery());
        testing::settle(5);
    }
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    waitForItemsDrawn(3);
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
    waitForItemsDrawn(3);
    EXPECT_EQ(itemsLeftToRight(*app, QStringLiteral("at-launch")).join(' ').toStdString(),
              "network memory cpu");
    EXPECT_EQ(countOf(*app, itemRegisteredLine), 3);

    // Memory off and on: back in its place; only Memory registered again.
    ASSERT_TRUE(choose(cpu, QStringLiteral("Memory")));
    EXPECT_TRUE(testing::waitUntil(
        [&] { return !registeredItems(0).contains(QStringLiteral("Memory")); }, 10000));
    // The panel no longer draws it.
    EXPECT_TRUE(testing::waitUntil(
        [&] { return drawnItems(screenshot(QStringLiteral("memory-off"))).size() == 2; }, 10000));
    std::size_t callsFrom = callsSeen();
    ASSERT_TRUE(choose(cpu, QStringLiteral("Memory")));
    EXPECT_TRUE(registeredItems(3).contains(QStringLiteral("Memory")));
    waitForItemsDrawn(3, callsFrom, 1);
    EXPECT_EQ(itemsLeftToRight(*app, QStringLiteral("memory-off-and-on")).join(' ').toStdString(),
              "network memory cpu");
    EXPECT_EQ(countOf(*app, itemRegisteredLine), 4);

    // Sensors for the first time.
    callsFrom = callsSeen();
    ASSERT_TRUE(choose(cpu, QStringLiteral("Sensors")));
    EXPECT_TRUE(registeredItems(4).contains(QStringLiteral("Sensors")));
    waitForItemsDrawn(4, callsFrom, 1);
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

TEST_F(XfceReaderJourney, OrcaReadsThePopoverAsItOpensAndAsTheKeyboardMoves) {
    popoverIsHeardAsItOpensAndAsTheKeyboardMoves(true);
}

// The popover opens above a panel at the screen's bottom.
TEST_F(XfceBottomPanelJourney, EscapeClosesThePopover) {
    escapeClosesThePopover();
}

TEST_F(XfceNoSpaceReservedJourney, ThePopoverOpensBelowAPanelThatReservesNoSpace) {
    escapeClosesThePopover();
}

TEST_F(XfceBottomNoSpaceReservedJourney, ThePopoverOpensAboveAPanelThatReservesNoSpace) {
    escapeClosesThePopover();
}

// Each item says what it shows in the cell the panel gives it: its symbol in
// a small cell, a caption over its value in a larger one, drawn as high as
// the cell, not a line of small figures in its middle.
TEST_P(XfceCellSizeJourney, EachItemFillsItsCellWithItsNameOrSymbol) {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    const QString cpu = registeredItems(3).value(QStringLiteral("CPU"));
    ASSERT_FALSE(cpu.isEmpty());
    // The panel scales the largest picture to its cell: the item draws its
    // pictures for the cell the tray's settings give.
    const auto sides = [&] {
        std::vector<int> found;
        for (const QImage& image : reader->iconImages(cpu)) {
            found.push_back(image.width());
        }
        return found;
    };
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            return sides() == std::vector<int>{GetParam(), 2 * GetParam()};
        },
        8000))
        << "pictures of " << ::testing::PrintToString(sides());
    testing::settle(3000);
    hover(QPoint(640, 500));
    testing::settle(300);
    const QImage screen = screenshot(QStringLiteral("items-at-%1px").arg(GetParam()));
    // Xfce puts 16-pixel cells in two rows; the network item's arrows and
    // values may read as columns of their own.
    const std::vector<QRect> drawn = drawnItems(screen);
    ASSERT_GE(drawn.size(), 2U) << "no items drawn";
    QRect all;
    for (const QRect& item : drawn) {
        all |= item;
        const int height = inkHeight(screen, item);
        std::cout << "item at " << item.x() << ": " << item.width() << " wide, ink " << height
                  << " high\n";
        EXPECT_GE(height, GetParam() * 3 / 5) << "an item drawn small in its cell";
    }
    const QRect shown = all.adjusted(-4, 0, 4, 0);
    testing::saveScreenshot(
        screen.copy(shown).scaled(shown.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation),
        "acceptance/XfceCellSizeJourney-items-at-" + std::to_string(GetParam()) + "px-magnified");
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

INSTANTIATE_TEST_SUITE_P(CellSizes, XfceCellSizeJourney, ::testing::Values(16, 22, 24),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "px";
                         });

// The host's own menu, clicked as a person does: the app pauses.
TEST_F(XfceJourney, PauseSamplingChosenInTheHostsMenuPausesTheApp) {
    hostMenuPausesSampling();
}

// Xfce shows the tool tip of the item under the pointer below the panel: over
// the top of a popover open beneath it. The pointer rests on the item after
// the click that opens its popover; the popover's grab sends the panel a
// leave, and the panel asks for the tool tip again on every reading of any
// item. It shows an item's Title and description where the item offers no
// tool tip. While a popover is open no item offers any of the three: not the
// one whose popover it is, nor the one the pointer moves to on its way to
// open the next (or that comes in under the pointer as the items arrive).
// They come back once it closes. The click comes as soon as the items are
// drawn: a popover opened then used to close by itself half a second later.
TEST_F(XfceJourney, TheToolTipStaysOffTheOpenPopover) {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    const QHash<QString, QString> items = registeredItems(3);
    ASSERT_EQ(items.size(), 3) << QStringList(items.keys()).join(' ').toStdString();
    std::vector<QRect> drawn;
    ASSERT_TRUE(testing::waitUntil(
        [&] { return (drawn = drawnItems(screenshot(QStringLiteral("items")))).size() >= 3; },
        8000))
        << "the items are not all drawn in the tray";
    // Whether the panel shows a tool tip before our items have changed three
    // times more: on each change of an item (a reading that changes its
    // picture or its text) the panel reads it, twice, and asks for the tool
    // tip of the item under the pointer again, which it shows half a second
    // later. Readings that change nothing are not read: where none changes
    // for a while the panel has had no occasion to show one.
    const auto toolTipShowsWhileRead = [&] {
        const std::size_t callsFrom = callsSeen();
        const auto reads = [&] {
            const auto calls = hostCallsSince(callsFrom, QStringLiteral("GetAll"));
            return std::count_if(calls.begin(), calls.end(), [&](const auto& call) {
                return std::find(items.begin(), items.end(), call.destination) != items.end();
            });
        };
        bool shown = false;
        const bool read = testing::waitUntil(
            [&] {
                shown = shownToolTip().has_value();
                return shown || reads() >= 6;
            },
            15000);
        if (!read) {
            std::cout << "the panel read our items " << reads()
                      << " times meanwhile: their readings changed little\n";
        }
        if (shown) {
            const QString service = items.value(QStringLiteral("CPU"));
            std::cout
                << "a tool tip showed; CPU's item offers \""
                << reader->toolTip(service).text.toStdString() << "\", its Title \""
                << reader->itemProperty(service, QStringLiteral("Title")).toString().toStdString()
                << "\"\n";
        }
        return shown;
    };

    // A click on the first item, the pointer coming from elsewhere.
    const std::optional<QString> first = openPopover(*app, drawn[0].center());
    ASSERT_TRUE(first) << app->log().toStdString();
    EXPECT_FALSE(toolTipShowsWhileRead()) << "the item's tool tip showed over its open popover";
    screenshot(QStringLiteral("popover-open"));

    // One click on the next item switches popovers; the pointer goes back to
    // the first, whose tool tip would stand over the next one's popover.
    const std::optional<QString> next = openPopover(*app, drawn[1].center());
    ASSERT_TRUE(next) << app->log().toStdString();
    ASSERT_NE(*next, *first);
    hover(drawn[0].center());
    EXPECT_FALSE(toolTipShowsWhileRead()) << "another item's tool tip showed over the open popover";
    screenshot(QStringLiteral("pointer-on-another-item"));

    const int closed = countOf(*app, " popover closed");
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(
        testing::waitUntil([&] { return countOf(*app, " popover closed") > closed; }, 3000));
    hover(QPoint(640, 500));
    testing::settle(500);
    hover(drawn[0].center());
    // The panel shows the item's tool tip again (and at all).
    EXPECT_TRUE(testing::waitUntil([&] { return shownToolTip().has_value(); }, 8000))
        << "the tool tip did not come back after the popover closed";
    screenshot(QStringLiteral("tool-tip-again"));

    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

// A click on CPU and on Memory, among the default panel's plugins, opens
// that item's popover below the panel, over the item; Escape closes it.
TEST_F(XfceDefaultLayoutJourney, ThePopoverOpensUnderTheClickedItem) {
    popoversOpenAtTheClickedItem();
}

// One click on the next item switches popovers, one on the applications menu
// at the top panel's start opens that menu: the click that closes the
// popover reaches what it was aimed at.
TEST_F(XfceDefaultLayoutJourney, AClickOutsideThePopoverReachesWhatItWasAimedAt) {
    aClickOutsideReachesWhatItAimedAt(QPoint(14, 13));
}

// With a popover open, one click in another program's window gives it the
// keyboard through xfwm4, as with none open.
TEST_F(XfceDefaultLayoutJourney, AClickInAnotherWindowFocusesIt) {
    aClickInAnotherWindowFocusesIt();
}

// A popover open as the window is raised from outside (a second launch, the
// intent command): the popover closes and lets go of the keyboard, which
// the window and xfwm4 have again.
TEST_F(XfceDefaultLayoutJourney, AWindowRaisedFromOutsideClosesThePopoverAndTakesTheKeyboard) {
    aWindowRaisedFromOutsideTakesTheKeyboard();
}

}  // namespace
}  // namespace quillmere::acceptance
