#include "App/MenuBar/TrayItemOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using Ids = std::vector<std::string>;

const char* sideName(TrayInsertion side) {
    return side == TrayInsertion::append ? "append" : "prepend";
}

// A tray as the panels behave: it shows items in the sequence they registered,
// each new one at its own end; an item that leaves is gone, and one that comes
// back is new.
class PanelModel {
public:
    explicit PanelModel(TrayInsertion side) : side_(side) {}

    void registered(const std::string& id) {
        leave(id);
        if (side_ == TrayInsertion::append) {
            shown_.push_back(id);
        } else {
            shown_.insert(shown_.begin(), id);
        }
    }
    void leave(const std::string& id) {
        shown_.erase(std::remove(shown_.begin(), shown_.end(), id), shown_.end());
    }
    const Ids& shown() const { return shown_; }

private:
    TrayInsertion side_;
    Ids shown_;
};

// A panel of that side that shows `ids`, left to right.
PanelModel panelShowing(TrayInsertion side, const Ids& ids) {
    PanelModel panel(side);
    if (side == TrayInsertion::append) {
        for (const std::string& id : ids) {
            panel.registered(id);
        }
    } else {
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            panel.registered(*it);
        }
    }
    return panel;
}

// Runs the order's registrations one by one against the panel, answering each
// before asking for the next; returns the registrations made.
Ids settle(TrayItemOrder& order, PanelModel& panel) {
    Ids made;
    while (auto id = order.next()) {
        made.push_back(*id);
        panel.registered(*id);
        order.answered(*id, true);
        if (made.size() > 20) {
            ADD_FAILURE() << "the order does not settle";
            break;
        }
    }
    return made;
}

TEST(TrayItemOrderTests, EachKnownTrayProgramHasItsSide) {
    struct Case {
        const char* program;
        TrayInsertion side;
    };
    const Case cases[] = {
        {"/usr/bin/gnome-shell", TrayInsertion::prepend},  // the AppIndicator extension
        {"gnome-shell", TrayInsertion::prepend},           // a name alone
        // xfce4-panel's systray runs in its plugin wrapper.
        {"/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0", TrayInsertion::prepend},
        {"/usr/bin/xfce4-panel", TrayInsertion::prepend},
        {"/usr/bin/lxqt-panel", TrayInsertion::append},
        {"/usr/bin/kded5", TrayInsertion::append},  // Plasma's watcher
        {"/usr/bin/plasmashell", TrayInsertion::append},
        {"", TrayInsertion::append},                     // the owner could not be read
        {"/usr/bin/some-panel", TrayInsertion::append},  // unknown: the common case
        {"/usr/libexec/gnome-shell-calendar-server", TrayInsertion::append},  // names match whole
        {"/usr/lib/other/panel/wrapper-2.0", TrayInsertion::append},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(trayInsertionOf(c.program), c.side);
    }
}

TEST(TrayItemOrderTests, RegistrationsKeepTheItemsInPlaceAndMoveTheFewest) {
    struct Case {
        const char* what;
        TrayInsertion side;
        Ids wanted;
        Ids onTray;
        Ids registrations;
    };
    const Case cases[] = {
        {"launch, appending tray: left to right",
         TrayInsertion::append,
         {"cpu", "memory", "network"},
         {},
         {"cpu", "memory", "network"}},
        {"launch, prepending tray: right to left",
         TrayInsertion::prepend,
         {"cpu", "memory", "network"},
         {},
         {"network", "memory", "cpu"}},
        {"all in place", TrayInsertion::append, {"cpu", "memory"}, {"cpu", "memory"}, {}},
        {"all in place, prepending",
         TrayInsertion::prepend,
         {"cpu", "memory"},
         {"cpu", "memory"},
         {}},
        // Memory turned on again between CPU and Network: the items right of
        // it follow it on an appending tray...
        {"middle item back, appending",
         TrayInsertion::append,
         {"cpu", "memory", "network", "sensors"},
         {"cpu", "network", "sensors"},
         {"memory", "network", "sensors"}},
        // ...and the items left of it on a prepending one, nearest first.
        {"middle item back, prepending",
         TrayInsertion::prepend,
         {"cpu", "memory", "network", "sensors"},
         {"cpu", "network", "sensors"},
         {"memory", "cpu"}},
        {"last item back, appending: only it",
         TrayInsertion::append,
         {"cpu", "memory", "network"},
         {"cpu", "memory"},
         {"network"}},
        {"first item back, prepending: only it",
         TrayInsertion::prepend,
         {"cpu", "memory", "network"},
         {"memory", "network"},
         {"cpu"}},
        {"first item back, appending: all",
         TrayInsertion::append,
         {"cpu", "memory", "network"},
         {"memory", "network"},
         {"cpu", "memory", "network"}},
        // A tray that shows ours out of order (placed before this app knew
        // the tray's side): only what stands in order at the fixed end stays.
        {"reversed on an appending tray",
         TrayInsertion::append,
         {"cpu", "memory", "network"},
         {"network", "memory", "cpu"},
         {"memory", "network"}},
        {"reversed on a prepending tray",
         TrayInsertion::prepend,
         {"cpu", "memory", "network"},
         {"network", "memory", "cpu"},
         {"memory", "cpu"}},
        {"hidden items on the tray do not count",
         TrayInsertion::append,
         {"cpu", "network"},
         {"cpu", "memory", "network"},
         {}},
        {"nothing wanted", TrayInsertion::prepend, {}, {"cpu"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ids made = trayRegistrations(c.side, c.wanted, c.onTray);
        EXPECT_EQ(made, c.registrations);
        // Executed against a panel of that side, they give the wanted order.
        PanelModel panel = panelShowing(c.side, c.onTray);
        for (const std::string& id : made) {
            panel.registered(id);
        }
        Ids shownWanted;
        for (const std::string& id : panel.shown()) {
            if (std::find(c.wanted.begin(), c.wanted.end(), id) != c.wanted.end()) {
                shownWanted.push_back(id);
            }
        }
        EXPECT_EQ(shownWanted, c.wanted);
    }
}

TrayItemOrder fiveItems() {
    TrayItemOrder order;
    for (const char* id : {"cpu", "memory", "network", "battery", "sensors", "compact"}) {
        order.add(id);
    }
    for (const char* id : {"cpu", "memory", "network", "battery", "sensors"}) {
        order.setShown(id, true);
    }
    return order;
}

TEST(TrayItemOrderTests, OnEitherSideTheItemsStayInOrderThroughLaunchOffAndOnAndATrayRestart) {
    const Ids inOrder{"cpu", "memory", "network", "battery", "sensors"};
    for (TrayInsertion side : {TrayInsertion::append, TrayInsertion::prepend}) {
        SCOPED_TRACE(sideName(side));
        TrayItemOrder order = fiveItems();
        PanelModel panel(side);
        // Nothing registers before a tray is there.
        EXPECT_FALSE(order.next());

        order.trayAppeared(side);
        settle(order, panel);
        EXPECT_EQ(panel.shown(), inOrder);
        EXPECT_EQ(order.onTray(), inOrder);

        // Memory off and on from the quick menu.
        order.setShown("memory", false);
        panel.leave("memory");
        EXPECT_FALSE(order.next());
        EXPECT_EQ(panel.shown(), (Ids{"cpu", "network", "battery", "sensors"}));
        order.setShown("memory", true);
        const Ids moved = settle(order, panel);
        EXPECT_EQ(panel.shown(), inOrder);
        EXPECT_EQ(moved.size(), side == TrayInsertion::append ? 4U : 2U);

        // The panel restarts: a new tray with none of ours.
        order.trayVanished();
        EXPECT_FALSE(order.next());
        PanelModel restarted(side);
        order.trayAppeared(side);
        settle(order, restarted);
        EXPECT_EQ(restarted.shown(), inOrder);
    }
}

TEST(TrayItemOrderTests, OneRegistrationIsOutstandingUntilTheTrayAnswers) {
    TrayItemOrder order = fiveItems();
    order.trayAppeared(TrayInsertion::prepend);
    EXPECT_EQ(order.next(), "sensors");
    EXPECT_FALSE(order.next());
    EXPECT_EQ(order.outstanding(), "sensors");

    // Another tray's answer, or an answer for another item, changes nothing.
    order.answered("battery", true);
    EXPECT_FALSE(order.next());

    order.answered("sensors", true);
    EXPECT_EQ(order.next(), "battery");
}

TEST(TrayItemOrderTests, ARefusedItemStaysOffThatTrayAndTheOthersGoOn) {
    TrayItemOrder order = fiveItems();
    PanelModel panel(TrayInsertion::append);
    order.trayAppeared(TrayInsertion::append);
    ASSERT_EQ(order.next(), "cpu");
    order.answered("cpu", false);
    settle(order, panel);
    EXPECT_EQ(panel.shown(), (Ids{"memory", "network", "battery", "sensors"}));

    // A new tray may take it.
    PanelModel next(TrayInsertion::append);
    order.trayAppeared(TrayInsertion::append);
    settle(order, next);
    EXPECT_EQ(next.shown(), (Ids{"cpu", "memory", "network", "battery", "sensors"}));
}

TEST(TrayItemOrderTests, HidingTheOutstandingItemLetsTheNextOneGo) {
    TrayItemOrder order = fiveItems();
    order.trayAppeared(TrayInsertion::append);
    ASSERT_EQ(order.next(), "cpu");
    order.setShown("cpu", false);
    EXPECT_EQ(order.next(), "memory");
    // The hidden item's late answer does not put it on the tray.
    order.answered("cpu", true);
    EXPECT_EQ(order.onTray(), Ids{});
}

TEST(TrayItemOrderTests, TheTrayGoingAwayDropsTheOutstandingRegistration) {
    TrayItemOrder order = fiveItems();
    order.trayAppeared(TrayInsertion::append);
    ASSERT_EQ(order.next(), "cpu");
    order.trayVanished();
    order.answered("cpu", false);
    EXPECT_FALSE(order.hasTray());
    EXPECT_FALSE(order.next());
    order.trayAppeared(TrayInsertion::append);
    EXPECT_EQ(order.next(), "cpu");
}

TEST(TrayItemOrderTests, ALaterItemRanksRightOfTheEarlierOnesAndARemovedOneIsForgotten) {
    TrayItemOrder order = fiveItems();
    PanelModel panel(TrayInsertion::prepend);
    order.trayAppeared(TrayInsertion::prepend);
    settle(order, panel);
    order.setShown("compact", true);
    settle(order, panel);
    EXPECT_EQ(panel.shown(), (Ids{"cpu", "memory", "network", "battery", "sensors", "compact"}));

    order.remove("network");
    panel.leave("network");
    order.add("network");  // added again: now the rightmost
    order.setShown("network", true);
    settle(order, panel);
    EXPECT_EQ(panel.shown(), (Ids{"cpu", "memory", "battery", "sensors", "compact", "network"}));
}

}  // namespace
}  // namespace quillmere
