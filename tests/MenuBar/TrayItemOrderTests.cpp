#include "App/MenuBar/TrayItemOrder.h"
#include "App/MenuBar/TrayHostProfile.h"
#include "App/MenuBar/TraySavedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using Ids = std::vector<std::string>;

using std::chrono::milliseconds;
using std::chrono::seconds;

const char* sideName(TrayInsertion side) {
    return side == TrayInsertion::append ? "append" : "prepend";
}

TrayBehaviour bySequence(TrayInsertion side) {
    return {side, false, false};
}

const TrayBehaviour xfceTray = trayHostProfile(TrayHost::xfcePanel).behaviour;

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
// and reading its item before asking for the next, as a tray does; returns the
// registrations made.
template <class Panel>
Ids settle(TrayItemOrder& order, Panel& panel) {
    Ids made;
    while (auto id = order.next(Duration{})) {
        made.push_back(*id);
        panel.registered(*id);
        order.answered(*id, TrayAnswer::accepted, Duration{});
        order.read(*id);
        if (made.size() > 20) {
            ADD_FAILURE() << "the order does not settle";
            break;
        }
    }
    return made;
}

TEST(TrayItemOrderTests, EachTrayHasItsWayOfPlacingItems) {
    struct Case {
        TrayHost host;
        TrayBehaviour behaviour;
    };
    const Case cases[] = {
        // Reads an item 100 ms after its signal, when the shell is idle.
        {TrayHost::gnomeShell,
         {TrayInsertion::prepend, false, false, false, std::chrono::milliseconds(300)}},
        // Also shows Title and description where an item offers no tool tip.
        {TrayHost::xfcePanel, {TrayInsertion::prepend, true, false, true}},
        {TrayHost::lxqtPanel, {TrayInsertion::append, false, false}},
        // Sorted by Category and Title; among equal Titles an item that
        // comes while the tray runs goes first.
        {TrayHost::plasma, {TrayInsertion::prepend, false, true}},
        {TrayHost::mateNotificationArea, {TrayInsertion::append, false, false}},
        // The first item at the bar's end, each later one before it.
        {TrayHost::swaybar, {TrayInsertion::prepend, false, false}},
        {TrayHost::other, {TrayInsertion::append, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.host));
        EXPECT_EQ(trayHostProfile(c.host).behaviour, c.behaviour);
    }
}

TEST(TrayItemOrderTests, OnlyATimeoutOrAMissingReplyIsNoAnswer) {
    struct Case {
        const char* error;
        TrayAnswer answer;
    };
    const Case cases[] = {
        {"org.freedesktop.DBus.Error.NoReply", TrayAnswer::noAnswer},
        {"org.freedesktop.DBus.Error.Timeout", TrayAnswer::noAnswer},
        {"org.freedesktop.DBus.Error.TimedOut", TrayAnswer::noAnswer},
        {"org.freedesktop.DBus.Error.ServiceUnknown", TrayAnswer::refused},
        {"org.freedesktop.DBus.Error.UnknownMethod", TrayAnswer::refused},
        {"org.freedesktop.DBus.Error.AccessDenied", TrayAnswer::refused},
        {"org.kde.StatusNotifierWatcher.Error", TrayAnswer::refused},
        {"", TrayAnswer::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(trayAnswerOfError(c.error), c.answer);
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
        const Ids made = trayRegistrations(bySequence(c.side), c.wanted, c.onTray);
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

// xfce4-panel's tray: it shows the items it knows in the order of its own
// list (`known-items`, which the user edits), whatever the sequence they
// registered in; an item new to the list goes first.
class KnownItemsPanel {
public:
    explicit KnownItemsPanel(Ids known = {}) : known_(std::move(known)) {}

    void registered(const std::string& id) {
        ++registrations;
        if (std::find(known_.begin(), known_.end(), id) == known_.end()) {
            known_.insert(known_.begin(), id);
        }
        present_.insert(id);
    }
    void leave(const std::string& id) { present_.erase(id); }
    // What the app does before an item registers: adds it to the tray's list
    // at its place among ours, unless the list holds it.
    void place(const std::string& id, const Ids& ranked) {
        if (auto placed = withItemPlaced(known_, ranked, id)) {
            known_ = *placed;
        }
    }
    const Ids& known() const { return known_; }
    Ids shown() const {
        Ids ids;
        for (const std::string& id : known_) {
            if (present_.count(id) != 0) {
                ids.push_back(id);
            }
        }
        return ids;
    }

    int registrations = 0;

private:
    Ids known_;
    std::set<std::string> present_;
};

TEST(TrayItemOrderTests, ATrayWithItsOwnOrderGetsOnlyTheMissingItemsRightToLeft) {
    struct Case {
        const char* what;
        Ids wanted;
        Ids onTray;
        Ids registrations;
    };
    const Case cases[] = {
        {"launch", {"cpu", "memory", "network"}, {}, {"network", "memory", "cpu"}},
        {"in its own order: left alone",
         {"cpu", "memory", "network"},
         {"network", "memory", "cpu"},
         {}},
        {"one back", {"cpu", "memory", "network"}, {"network", "cpu"}, {"memory"}},
        {"hidden items on the tray do not count", {"cpu"}, {"cpu", "memory"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trayRegistrations(xfceTray, c.wanted, c.onTray), c.registrations);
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

TrayItemOrder threeItems() {
    TrayItemOrder order;
    for (const char* id : {"cpu", "memory", "network", "battery", "sensors"}) {
        order.add(id);
    }
    for (const char* id : {"cpu", "memory", "network"}) {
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
        EXPECT_FALSE(order.next(Duration{}));

        order.trayAppeared(bySequence(side));
        settle(order, panel);
        EXPECT_EQ(panel.shown(), inOrder);
        EXPECT_EQ(order.onTray(), inOrder);

        // Memory off and on from the quick menu.
        order.setShown("memory", false);
        panel.leave("memory");
        EXPECT_FALSE(order.next(Duration{}));
        EXPECT_EQ(panel.shown(), (Ids{"cpu", "network", "battery", "sensors"}));
        order.setShown("memory", true);
        const Ids moved = settle(order, panel);
        EXPECT_EQ(panel.shown(), inOrder);
        EXPECT_EQ(moved.size(), side == TrayInsertion::append ? 4U : 2U);

        // The panel restarts: a new tray with none of ours.
        order.trayVanished();
        EXPECT_FALSE(order.next(Duration{}));
        PanelModel restarted(side);
        order.trayAppeared(bySequence(side));
        settle(order, restarted);
        EXPECT_EQ(restarted.shown(), inOrder);
    }
}

// What an Xfce user sees where the app cannot add its items to the tray's
// list (no xfconfd): our order on a first launch; a list they saved (by
// hand, or an earlier build) kept; an item turned off and on back in its
// place; an item turned on for the first time first. Never a registration
// only to move an item.
TEST(TrayItemOrderTests, OnXfceTheItemsRegisterOnceAndTheTraysListDecides) {
    {
        SCOPED_TRACE("first launch, empty list");
        TrayItemOrder order = threeItems();
        KnownItemsPanel panel;
        order.trayAppeared(xfceTray);
        settle(order, panel);
        EXPECT_EQ(panel.shown(), (Ids{"cpu", "memory", "network"}));
        EXPECT_EQ(panel.registrations, 3);

        order.setShown("memory", false);
        panel.leave("memory");
        order.setShown("memory", true);
        EXPECT_EQ(settle(order, panel), Ids{"memory"});
        EXPECT_EQ(panel.shown(), (Ids{"cpu", "memory", "network"}));

        order.setShown("sensors", true);
        EXPECT_EQ(settle(order, panel), Ids{"sensors"});
        EXPECT_EQ(panel.shown(), (Ids{"sensors", "cpu", "memory", "network"}));
    }
    {
        SCOPED_TRACE("a list saved in another order");
        TrayItemOrder order = threeItems();
        KnownItemsPanel panel({"network", "memory", "cpu"});
        order.trayAppeared(xfceTray);
        settle(order, panel);
        EXPECT_EQ(panel.shown(), (Ids{"network", "memory", "cpu"}));
        EXPECT_EQ(panel.registrations, 3);
    }
}

// An item new to the tray's list goes into it at its place among ours before
// it registers: right of the last of ours ranked before it, else left of the
// first ranked after it, else first. Ids there never move, nor do other
// programs'.
TEST(TraySavedListTests, ANewItemGoesToItsPlaceAmongOursAndNothingElseMoves) {
    const Ids ranked{"cpu", "memory", "network", "battery", "sensors"};
    struct Case {
        const char* what;
        Ids list;
        std::string id;
        std::optional<Ids> placed;
    };
    const std::vector<Case> cases = {
        {"an empty list", {}, "network", Ids{"network"}},
        {"left of those ranked after it",
         {"memory", "network"},
         "cpu",
         Ids{"cpu", "memory", "network"}},
        {"right of those ranked before it",
         {"cpu", "memory", "network"},
         "sensors",
         Ids{"cpu", "memory", "network", "sensors"}},
        {"between",
         {"cpu", "memory", "network", "sensors"},
         "battery",
         Ids{"cpu", "memory", "network", "battery", "sensors"}},
        {"others' ids stay where they are",
         {"nm-applet", "memory", "keepassxc", "network"},
         "cpu",
         Ids{"nm-applet", "cpu", "memory", "keepassxc", "network"}},
        {"after the last of ours before it, in a list saved in another order",
         {"network", "nm-applet", "memory", "cpu"},
         "sensors",
         Ids{"network", "nm-applet", "memory", "cpu", "sensors"}},
        {"none of ours: first, where the tray would put it",
         {"nm-applet", "keepassxc"},
         "memory",
         Ids{"memory", "nm-applet", "keepassxc"}},
        {"known already: left alone", {"network", "memory", "cpu"}, "memory", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(withItemPlaced(c.list, ranked, c.id), c.placed);
    }
}

// The tray's plugin number, from the command line of the process that runs
// it; nothing from any other.
TEST(TraySavedListTests, TheTrayPluginComesFromItsWrappersCommandLine) {
    const std::string wrapper = "/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0";
    const std::string module = "/usr/lib/x86_64-linux-gnu/xfce4/panel/plugins/libsystray.so";
    struct Case {
        const char* what;
        Ids arguments;
        std::optional<int> plugin;
    };
    const std::vector<Case> cases = {
        {"the tray's wrapper",
         {wrapper, module, "6", "2097164", "systray", "Status Tray Plugin", "Provides ..."},
         6},
        {"another plugin's wrapper",
         {wrapper, "libactions.so", "14", "2097165", "actions", "Action Buttons"},
         std::nullopt},
        {"the panel itself", {"xfce4-panel", "--disable-wm-check"}, std::nullopt},
        {"no number", {wrapper, module, "six", "2097164", "systray"}, std::nullopt},
        {"no command line", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xfceTrayPluginOf(c.arguments), c.plugin);
    }
}

// What an Xfce user sees when the app adds each item new to the tray's list
// at its place before registering it: our order on a first launch, and an
// item turned on for the first time in its place, with the list's other
// entries, ours and others', where they were.
TEST(TrayItemOrderTests, OnXfceAnItemNewToTheTraysListStandsInItsPlace) {
    const Ids ranked{"cpu", "memory", "network", "battery", "sensors"};
    const auto settlePlacing = [&](TrayItemOrder& order, KnownItemsPanel& panel) {
        Ids made;
        while (auto id = order.next(Duration{})) {
            made.push_back(*id);
            panel.place(*id, ranked);
            panel.registered(*id);
            order.answered(*id, TrayAnswer::accepted, Duration{});
            order.read(*id);
        }
        return made;
    };
    {
        SCOPED_TRACE("first launch, empty list");
        TrayItemOrder order = threeItems();
        KnownItemsPanel panel;
        order.trayAppeared(xfceTray);
        settlePlacing(order, panel);
        EXPECT_EQ(panel.shown(), (Ids{"cpu", "memory", "network"}));
        order.setShown("sensors", true);
        EXPECT_EQ(settlePlacing(order, panel), Ids{"sensors"});
        EXPECT_EQ(panel.shown(), (Ids{"cpu", "memory", "network", "sensors"}));
        order.setShown("battery", true);
        EXPECT_EQ(settlePlacing(order, panel), Ids{"battery"});
        EXPECT_EQ(panel.shown(), (Ids{"cpu", "memory", "network", "battery", "sensors"}));
    }
    {
        SCOPED_TRACE("a list saved in another order, with another program's item");
        TrayItemOrder order = threeItems();
        KnownItemsPanel panel({"network", "nm-applet", "memory", "cpu"});
        order.trayAppeared(xfceTray);
        settlePlacing(order, panel);
        EXPECT_EQ(panel.shown(), (Ids{"network", "memory", "cpu"}));
        order.setShown("sensors", true);
        EXPECT_EQ(settlePlacing(order, panel), Ids{"sensors"});
        EXPECT_EQ(panel.shown(), (Ids{"network", "memory", "cpu", "sensors"}));
        EXPECT_EQ(panel.known(), (Ids{"network", "nm-applet", "memory", "cpu", "sensors"}));
    }
}

// Plasma sorts its entries by Category and Title: what registers there, in
// whichever sequence, stands in our order, so only the items missing from it
// register, each once.
TEST(TrayItemOrderTests, OnATrayThatSortsByTitleOnlyTheMissingItemsRegister) {
    const TrayBehaviour plasma = trayHostProfile(TrayHost::plasma).behaviour;
    EXPECT_EQ(trayRegistrations(plasma, {"cpu", "memory", "network"}, {}),
              (Ids{"network", "memory", "cpu"}));
    EXPECT_EQ(trayRegistrations(plasma, {"cpu", "memory", "network"}, {"cpu", "network"}),
              Ids{"memory"});
    EXPECT_TRUE(trayRegistrations(plasma, {"cpu", "memory"}, {"memory", "cpu"}).empty());

    TrayItemOrder order = fiveItems();
    order.trayAppeared(plasma);
    PanelModel panel(TrayInsertion::prepend);
    EXPECT_EQ(settle(order, panel).size(), 5U);
    const Ids inOrder{"cpu", "memory", "network", "battery", "sensors"};
    EXPECT_EQ(order.onTray(), inOrder);
    order.setShown("memory", false);
    order.setShown("memory", true);
    EXPECT_EQ(settle(order, panel), Ids{"memory"});
    EXPECT_EQ(order.onTray(), inOrder);
}

// The Titles and Categories that sort in our order on Plasma: within a
// category by Title, CPU, Memory and Network first as the application's
// status, Battery and Sensors after them as the state of hardware.
TEST(TrayItemOrderTests, OnPlasmaTheTitlesNameTheModuleAndTheCategoriesKeepOurOrder) {
    const TrayBehaviour plasma = trayHostProfile(TrayHost::plasma).behaviour;
    EXPECT_EQ(trayTitle(plasma, "CPU"), "Quillmere CPU");
    EXPECT_EQ(trayTitle(plasma, "Sensors"), "Quillmere Sensors");
    for (TrayHost host : {TrayHost::gnomeShell, TrayHost::xfcePanel, TrayHost::lxqtPanel,
                          TrayHost::other}) {
        EXPECT_EQ(trayTitle(trayHostProfile(host).behaviour, "CPU"), "CPU");
    }
    struct Case {
        const char* id;
        const char* title;
        TrayCategory category;
    };
    const Case inOrder[] = {
        {"cpu", "CPU", TrayCategory::applicationStatus},
        {"memory", "Memory", TrayCategory::applicationStatus},
        {"network", "Network", TrayCategory::applicationStatus},
        {"battery", "Battery", TrayCategory::hardware},
        {"sensors", "Sensors", TrayCategory::hardware},
    };
    EXPECT_EQ(trayCategoryOf("compact"), TrayCategory::applicationStatus);
    EXPECT_EQ(trayCategoryName(TrayCategory::applicationStatus), "ApplicationStatus");
    EXPECT_EQ(trayCategoryName(TrayCategory::hardware), "Hardware");
    // Plasma's order of categories.
    const auto rank = [](TrayCategory category) {
        return category == TrayCategory::applicationStatus ? 1 : 4;
    };
    for (std::size_t i = 0; i + 1 < std::size(inOrder); ++i) {
        const Case& left = inOrder[i];
        const Case& right = inOrder[i + 1];
        SCOPED_TRACE(left.id);
        EXPECT_EQ(trayCategoryOf(left.id), left.category);
        EXPECT_EQ(trayCategoryOf(right.id), right.category);
        const bool sortsBefore =
            rank(left.category) != rank(right.category)
                ? rank(left.category) < rank(right.category)
                : trayTitle(plasma, left.title) < trayTitle(plasma, right.title);
        EXPECT_TRUE(sortsBefore) << left.id << " does not sort before " << right.id;
    }
}

// The tray's watcher answers, then reads the item: the next registration
// waits for both, and for neither for long.
TEST(TrayItemOrderTests, TheNextRegistrationWaitsUntilTheTrayHasAnsweredAndReadTheLast) {
    TrayItemOrder order = fiveItems();
    order.trayAppeared(trayHostProfile(TrayHost::xfcePanel).behaviour);
    Duration now{};
    ASSERT_EQ(order.next(now), "sensors");
    EXPECT_FALSE(order.next(now));
    EXPECT_EQ(order.awaited(), "sensors");

    // Another item's answer, or one for an item not asked, changes nothing.
    order.answered("battery", TrayAnswer::accepted, now);
    order.read("battery");
    EXPECT_FALSE(order.next(now));

    // Answered: still waiting for the tray to read it.
    now += milliseconds(5);
    order.answered("sensors", TrayAnswer::accepted, now);
    EXPECT_FALSE(order.next(now));
    EXPECT_EQ(order.wakeAt(), now + TrayItemOrder::readWait);
    order.read("sensors");
    EXPECT_EQ(order.next(now), "battery");

    // A tray that reads before it answers (GNOME's) is done at its answer.
    order.read("battery");
    EXPECT_FALSE(order.next(now));
    order.answered("battery", TrayAnswer::accepted, now);
    EXPECT_EQ(order.next(now), "network");

    // A tray that never reads holds the next one back for `readWait`.
    order.answered("network", TrayAnswer::accepted, now);
    EXPECT_FALSE(order.next(now + TrayItemOrder::readWait - milliseconds(1)));
    EXPECT_EQ(order.next(now + TrayItemOrder::readWait), "memory");
    EXPECT_EQ(order.onTray(), (Ids{"network", "battery", "sensors"}));
}

// A tray that is slow to answer (GNOME's, while the shell starts) delays the
// other items by `answerWait` only; its late answers mend the order where the
// tray places items by their registrations.
TEST(TrayItemOrderTests, ASlowAnswerHoldsTheOthersBackOnlyBrieflyAndTheOrderIsMendedOnceItComes) {
    for (TrayInsertion side : {TrayInsertion::append, TrayInsertion::prepend}) {
        SCOPED_TRACE(sideName(side));
        TrayItemOrder order = threeItems();
        PanelModel panel(side);
        order.trayAppeared(bySequence(side));
        Duration now{};
        const std::optional<std::string> slow = order.next(now);
        ASSERT_TRUE(slow);
        EXPECT_EQ(order.wakeAt(), now + TrayItemOrder::answerWait);
        EXPECT_FALSE(order.next(now + TrayItemOrder::answerWait - milliseconds(1)));

        // The others go, one at a time, while the first stays outstanding.
        now += TrayItemOrder::answerWait;
        for (int i = 0; i < 2; ++i) {
            const std::optional<std::string> id = order.next(now);
            ASSERT_TRUE(id);
            EXPECT_NE(*id, *slow);
            panel.registered(*id);
            order.answered(*id, TrayAnswer::accepted, now);
            order.read(*id);
        }
        EXPECT_FALSE(order.next(now));
        EXPECT_EQ(order.outstanding(), Ids{*slow});

        // The tray takes it at last, at its end: the order is mended.
        now += seconds(20);
        panel.registered(*slow);
        order.answered(*slow, TrayAnswer::accepted, now);
        order.read(*slow);
        settle(order, panel);
        EXPECT_EQ(panel.shown(), (Ids{"cpu", "memory", "network"}));
        EXPECT_TRUE(order.outstanding().empty());
    }
}

TEST(TrayItemOrderTests, ASlowAnswerOnXfceIsNotMendedThere) {
    TrayItemOrder order = threeItems();
    KnownItemsPanel panel;
    order.trayAppeared(xfceTray);
    ASSERT_EQ(order.next(Duration{}), "network");
    const Duration later = TrayItemOrder::answerWait;
    for (const char* id : {"memory", "cpu"}) {
        ASSERT_EQ(order.next(later), id);
        panel.registered(id);
        order.answered(id, TrayAnswer::accepted, later);
        order.read(id);
    }
    panel.registered("network");
    order.answered("network", TrayAnswer::accepted, later + seconds(10));
    order.read("network");
    EXPECT_EQ(settle(order, panel), Ids{});
    EXPECT_EQ(panel.shown(), (Ids{"network", "cpu", "memory"}));
    EXPECT_EQ(panel.registrations, 3);
}

// A registration that times out is made again; only a refusal keeps an item
// off, and turning it off and on tries again.
TEST(TrayItemOrderTests, NoAnswerIsRetriedAndOnlyARefusalKeepsAnItemOffUntilItIsTurnedOn) {
    TrayItemOrder order = threeItems();
    PanelModel panel(TrayInsertion::append);
    order.trayAppeared(bySequence(TrayInsertion::append));
    ASSERT_EQ(order.next(Duration{}), "cpu");
    Duration timedOut = seconds(25);
    order.answered("cpu", TrayAnswer::noAnswer, timedOut);
    timedOut += TrayItemOrder::retryWait;
    EXPECT_EQ(order.next(timedOut), "cpu");
    order.answered("cpu", TrayAnswer::refused, timedOut);
    settle(order, panel);
    EXPECT_EQ(panel.shown(), (Ids{"memory", "network"}));
    EXPECT_FALSE(order.next(timedOut + seconds(60)));

    // Off and on from the quick menu: it registers, and the order is mended.
    order.setShown("cpu", false);
    order.setShown("cpu", true);
    settle(order, panel);
    EXPECT_EQ(panel.shown(), (Ids{"cpu", "memory", "network"}));

    // A new tray may take a refused item too.
    ASSERT_EQ(order.next(Duration{}), std::nullopt);
    order.setShown("battery", true);
    ASSERT_EQ(order.next(Duration{}), "battery");
    order.answered("battery", TrayAnswer::refused, Duration{});
    PanelModel next(TrayInsertion::append);
    order.trayAppeared(bySequence(TrayInsertion::append));
    settle(order, next);
    EXPECT_EQ(next.shown(), (Ids{"cpu", "memory", "network", "battery"}));
}

// A watcher that takes the call and never answers: every registration runs
// into the bus's timeout. Each item tries again after a wait that doubles up
// to five minutes, never sooner, and the others are not held back meanwhile.
TEST(TrayItemOrderTests, ASilentTrayIsAskedAgainLessAndLessOften) {
    TrayItemOrder order = fiveItems();
    order.trayAppeared(bySequence(TrayInsertion::append));
    const Duration timeout = seconds(25);
    std::map<std::string, Duration> timesOutAt;  // the outstanding calls
    std::map<std::string, std::vector<Duration>> waits;
    std::map<std::string, int> registrations;
    int inFirstFiveMinutes = 0;
    Duration now{};
    while (now < std::chrono::hours(1)) {
        while (const auto id = order.next(now)) {
            if (const auto retry = order.retryAt(*id)) {
                EXPECT_GE(now, *retry) << *id << " registered before its wait ran out";
            }
            ++registrations[*id];
            inFirstFiveMinutes += now < std::chrono::minutes(5) ? 1 : 0;
            timesOutAt[*id] = now + timeout;
        }
        // To the next timeout or the order's own wake, whichever comes first.
        Duration then = now + std::chrono::hours(1);
        for (const auto& [id, at] : timesOutAt) {
            then = std::min(then, at);
        }
        if (const auto wake = order.wakeAt()) {
            then = std::min(then, std::max(*wake, now));
        }
        ASSERT_GT(then, now - milliseconds(1));
        now = then;
        for (auto it = timesOutAt.begin(); it != timesOutAt.end();) {
            if (it->second <= now) {
                order.answered(it->first, TrayAnswer::noAnswer, now);
                waits[it->first].push_back(*order.retryAt(it->first) - now);
                it = timesOutAt.erase(it);
            } else {
                ++it;
            }
        }
    }
    using std::chrono::minutes;
    const std::vector<Duration> expected{seconds(25),  seconds(50), seconds(100),
                                         seconds(200), minutes(5),  minutes(5)};
    for (const char* id : {"cpu", "memory", "network", "battery", "sensors"}) {
        SCOPED_TRACE(id);
        ASSERT_GE(waits[id].size(), expected.size());
        EXPECT_EQ(std::vector<Duration>(waits[id].begin(), waits[id].begin() + 6), expected);
        EXPECT_EQ(order.unanswered(id), registrations[id] - (timesOutAt.count(id) ? 1 : 0));
    }
    // Every 25 seconds each, as before, would be sixty in five minutes.
    EXPECT_LE(inFirstFiveMinutes, 20);
}

// The waits end when the tray answers, when the item is turned off and on, and
// when another tray takes over.
TEST(TrayItemOrderTests, AnAnswerAnOffAndOnOrANewTrayEndsTheWaits) {
    TrayItemOrder order = threeItems();
    order.trayAppeared(bySequence(TrayInsertion::append));
    const Duration later = seconds(25);
    for (const char* id : {"cpu", "memory", "network"}) {
        ASSERT_EQ(order.next(Duration{}), id);
        order.answered(id, TrayAnswer::noAnswer, later);
    }
    EXPECT_EQ(order.next(later), std::nullopt);
    EXPECT_EQ(order.wakeAt(), later + TrayItemOrder::retryWait);

    order.setShown("memory", false);
    order.setShown("memory", true);
    EXPECT_EQ(order.retryAt("memory"), std::nullopt);
    EXPECT_EQ(order.next(later), "memory");
    order.answered("memory", TrayAnswer::accepted, later);
    order.read("memory");

    ASSERT_EQ(order.next(later + TrayItemOrder::retryWait), "cpu");
    order.answered("cpu", TrayAnswer::accepted, later);
    EXPECT_EQ(order.unanswered("cpu"), 0);
    EXPECT_EQ(order.retryAt("cpu"), std::nullopt);

    order.trayAppeared(bySequence(TrayInsertion::append));
    EXPECT_EQ(order.retryAt("network"), std::nullopt);
    EXPECT_EQ(order.next(later), "cpu");
}

TEST(TrayItemOrderTests, HidingTheAwaitedItemLetsTheNextOneGo) {
    TrayItemOrder order = fiveItems();
    order.trayAppeared(bySequence(TrayInsertion::append));
    ASSERT_EQ(order.next(Duration{}), "cpu");
    order.setShown("cpu", false);
    EXPECT_EQ(order.next(Duration{}), "memory");
    // The hidden item's late answer does not put it on the tray.
    order.answered("cpu", TrayAnswer::accepted, Duration{});
    EXPECT_EQ(order.onTray(), Ids{});
}

TEST(TrayItemOrderTests, TheTrayGoingAwayDropsTheOutstandingRegistrations) {
    TrayItemOrder order = fiveItems();
    order.trayAppeared(bySequence(TrayInsertion::append));
    ASSERT_EQ(order.next(Duration{}), "cpu");
    order.trayVanished();
    order.answered("cpu", TrayAnswer::refused, Duration{});
    EXPECT_FALSE(order.hasTray());
    EXPECT_FALSE(order.next(Duration{}));
    order.trayAppeared(bySequence(TrayInsertion::append));
    EXPECT_EQ(order.next(Duration{}), "cpu");
}

TEST(TrayItemOrderTests, ALaterItemRanksRightOfTheEarlierOnesAndARemovedOneIsForgotten) {
    TrayItemOrder order = fiveItems();
    PanelModel panel(TrayInsertion::prepend);
    order.trayAppeared(bySequence(TrayInsertion::prepend));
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
