/*
 * Drives the status bar controller with a fake tray, layout, event source and popover host on a
 * clock that the tests move by hand. A test builds a BarFixture, sets what the fakes should
 * answer, calls start(), then clicks items, activates menu entries by id or sends events. Sampling
 * is checked through the metrics active in the scheduler, and drawing through the records the fake
 * tray keeps. The clipping tests also need time to pass: 500 ms until a check runs and 2 s until
 * its finding is acted on. The fakes are held by shared pointers, so a test can change their
 * answers while the controller is using them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Foundation/AppSettings.h"
#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/MenuBar/StatusBarController.h"
#include "App/Recording/InsightsFeeds.h"
#include "Platform/RecordingSinks.h"
#include "Providers/LinuxProcessSource.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/MenuBar/FakeTray.h"
#include "tests/Support/FakeDisplayOptions.h"
#include "tests/Support/FakePopoverHost.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::FakeItemRecord;
using testing::FakePopoverHost;
using testing::FakeStatusBarHost;
using testing::FakeStatusItemHost;

// Turns each routed call into a string in one list, so a single comparison checks the target, the
// number of calls and their order. A module is written as its raw value, a process as "process
// 4242".
class RecordingRouter final : public WindowRouting {
public:
    void openModule(MenuBarModule module) override { record(std::string(rawValue(module))); }
    void openSettings() override { record("settings"); }
    void openInsights() override { record("insights"); }
    void openProcess(std::int32_t pid) override { record("process " + std::to_string(pid)); }
    std::vector<std::string> calls;
    // Whether a popover was open at each call, when the test tells how to
    // see it.
    std::function<bool()> popoverOpen;
    std::vector<bool> popoverOpenAtCall;

private:
    // When popoverOpen is set, it is asked at the moment of the call and not afterwards. The two
    // lists match index by index as long as the test sets it before the first call.
    void record(std::string call) {
        calls.push_back(std::move(call));
        if (popoverOpen) {
            popoverOpenAtCall.push_back(popoverOpen());
        }
    }
};

// An updater whose answers are plain fields. The observer is not kept and the token is empty, so
// changing canCheck or version tells nobody; set them before the menu is built.
class FakeUpdates final : public UpdateChecking {
public:
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    std::optional<Date> lastCheck() const override { return std::nullopt; }
    std::optional<std::string> availableVersion() const override { return version; }
    void checkForUpdates() override { ++checks; }
    ObserverToken observe(WeakObserver) override { return {}; }
    bool canCheck = true;
    std::optional<std::string> version;
    int checks = 0;
};

// The panel as a test lays it out: every item is shown whole on a plain
// screen unless the test says otherwise.
class FakeLayout final : public MenuBarLayoutReading {
public:
    bool isMenuBarVisible() const override { return menuBarVisible; }
    bool canJudge() const override { return judgeable; }
    std::optional<std::int32_t> frontmostProcessID() const override { return frontmost; }
    // The answers are layered: a whole item at x 1200 to 1240 on a screen 1512 wide, then a frame
    // at x -100 to -60, wholly off the left edge, for a clipped id, then an override, which
    // replaces everything before it. An item with an override is therefore unaffected by the
    // clipped set. The reference cast throws if it is given a host that is not the fake.
    ItemGeometry measure(const StatusItemHost& item) const override {
        const auto& id = dynamic_cast<const FakeStatusItemHost&>(item).record().identity.id;
        ItemGeometry geometry{LayoutRect{1200, 958, 40, 24}, screen, notch, true};
        if (clipped.count(id) != 0) {
            geometry.itemFrame = LayoutRect{-100, 958, 40, 24};
        }
        if (const auto it = overrides.find(id); it != overrides.end()) {
            geometry = it->second;
        }
        return geometry;
    }

    // Replaces the whole set, and "compact" is not in it. A test that wants the compact item
    // clipped as well has to add it after this call.
    void clipAllModules() { clipped = {"cpu", "memory", "network", "battery", "sensors"}; }

    bool menuBarVisible = true;
    bool judgeable = true;
    std::optional<std::int32_t> frontmost;
    LayoutRect screen{0, 0, 1512, 982};
    std::optional<NotchGap> notch;
    std::set<std::string> clipped;
    std::map<std::string, ItemGeometry> overrides;
};

class FakeEvents final : public MenuBarEventSource {
public:
    // Handlers are found again by their index, so entries are never erased. Ending an observation
    // just empties its handler, which leaves the indexes held by the other tokens right.
    ObserverToken observe(std::weak_ptr<const void> owner,
                          std::function<void(MenuBarEvent)> handler) override {
        handlers.push_back({std::move(owner), std::move(handler)});
        const auto index = handlers.size() - 1;
        return ObserverToken([this, index] { handlers[index].handler = nullptr; });
    }
    // Handlers run before send() returns. A cancelled entry is skipped, and so is one whose owner
    // has died, as a weak owner promises.
    void send(MenuBarEvent event) {
        for (const auto& entry : handlers) {
            if (entry.handler && !entry.owner.expired()) {
                entry.handler(event);
            }
        }
    }
    // Counts handlers that have not been cancelled, whether or not their owner still lives. A drop
    // to 0 therefore means that the listener was really released and not merely outlived.
    std::size_t live() const {
        return std::count_if(handlers.begin(), handlers.end(),
                             [](const auto& entry) { return static_cast<bool>(entry.handler); });
    }
    struct Entry {
        std::weak_ptr<const void> owner;
        std::function<void(MenuBarEvent)> handler;
    };
    std::vector<Entry> handlers;
};

using testing::FakeDisplayOptions;

// The order of the members matters. The settings are built from the defaults, and the controller
// comes last because it uses everything above it; being last, it is also destroyed first. The
// popover callback captures this, so a fixture has to stay where it was built and must not be
// copied or moved.
struct BarFixture {
    testing::SchedulerHarness harness;
    ModuleModels models{harness.scheduler, harness.executor,
                        std::make_shared<testing::FakeRunningApplications>()};
    std::shared_ptr<InMemoryUserDefaults> defaults;
    std::shared_ptr<MenuBarSettings> settings;
    std::shared_ptr<FakeStatusBarHost> bar = std::make_shared<FakeStatusBarHost>();
    std::shared_ptr<RecordingRouter> router = std::make_shared<RecordingRouter>();
    std::shared_ptr<FakeLayout> layout = std::make_shared<FakeLayout>();
    std::shared_ptr<FakeEvents> events = std::make_shared<FakeEvents>();
    std::shared_ptr<FakeDisplayOptions> displayOptions = std::make_shared<FakeDisplayOptions>();
    std::shared_ptr<FakePopoverHost::Record> windows = std::make_shared<FakePopoverHost::Record>();
    std::vector<PopoverContentRequest> requests;
    std::shared_ptr<StatusBarController> controller;

    // The stored values are in the defaults before the settings are built on them, as they would
    // be after an earlier run. The controller is created but not started, which leaves a test room
    // to change the layout, the tray or the callbacks before start().
    explicit BarFixture(bool hasBattery = true,
                        std::map<std::string, UserDefaults::Value, std::less<>> stored = {})
        : defaults(std::make_shared<InMemoryUserDefaults>(std::move(stored))),
          settings(std::make_shared<MenuBarSettings>(defaults, hasBattery)) {
        StatusBarController::Dependencies dependencies{
            .statusBar = bar,
            .models = models,
            .settings = settings,
            .router = router,
            .hasBattery = hasBattery,
            .palette = [] { return Theme::ChartPalette::monochrome; },
            .layout = layout,
            .clippingTiming = {500ms, 2s},
            .autosave = true,
            .main = harness.executor,
            .popovers = {FakePopoverHost::factory(windows),
                         [this](const PopoverContentRequest& request) {
                             // The request is kept and an empty content pointer handed back: the
                             // tests look at what a popover was asked to show and call its actions
                             // directly, without a view being built.
                             requests.push_back(request);
                             return PopoverContentPtr();
                         }},
            .events = events,
            .displayOptions = displayOptions,
        };
        controller = StatusBarController::create(std::move(dependencies));
    }
    // Runs for every fixture, also after a test has called stop() itself and for a controller that
    // was never started. Stopping therefore has to bear being repeated and being called first.
    ~BarFixture() { controller->stop(); }

    // Throws for a module without an item, such as the battery on a fixture built without one, or
    // any module once stop() has emptied the map.
    StatusItemController& item(MenuBarModule module) { return *controller->items().at(module); }
    // The id must be one the tray has been given. Where an item may be missing, ask shown(), which
    // checks for that first.
    FakeItemRecord& record(const std::string& id) { return *bar->item(id); }
    // An id the tray never got counts as not shown, so the same check serves machines with and
    // without a battery.
    bool shown(const std::string& id) {
        auto found = bar->item(id);
        return found && found->visible && !found->removed;
    }
    // Records stay in the list after their item is removed, hence the test of both flags. The ids
    // come back sorted, so expected lists are alphabetical and say nothing about the order in the
    // tray.
    std::vector<std::string> shownItems() {
        std::vector<std::string> ids;
        for (const auto& record : bar->records) {
            if (record->visible && !record->removed) {
                ids.push_back(record->identity.id);
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    TrayMenu menuOf(StatusItemController& item, bool optionHeld = false) {
        return item.menu(optionHeld);
    }
    // No value means that nothing samples the metric at all. When several leases are held on one
    // metric there is still one interval, so a test sees the combined result and not whose lease
    // it is.
    std::optional<Duration> intervalOf(const char* metric) {
        for (const auto& active : harness.activeMetrics()) {
            if (active.id.name() == metric) {
                return active.interval;
            }
        }
        return std::nullopt;
    }
    int subscribersOf(const char* metric) {
        for (const auto& active : harness.activeMetrics()) {
            if (active.id.name() == metric) {
                return active.subscribers;
            }
        }
        return 0;
    }
    void advance(Duration by) { harness.executor->advance(by); }
};

// Separators become "---", so comparing two lists checks the grouping of a menu as well as its
// wording.
std::vector<std::string> titles(const std::vector<TrayMenuEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) {
        result.push_back(entry.kind == TrayMenuEntry::Kind::separator ? "---" : entry.title);
    }
    return result;
}

// MARK: Items

TEST(StatusBarControllerTest, ModulesFollowTheMachineAndTheFirstModuleEndsUpLeftmost) {
    for (const bool hasBattery : {true, false}) {
        SCOPED_TRACE(hasBattery);
        BarFixture fixture(hasBattery);
        fixture.controller->start();

        std::vector<std::string> expected = {"cpu", "memory", "network", "sensors"};
        if (hasBattery) {
            // Index 3 of the four names is just before "sensors", which gives cpu, memory,
            // network, battery, sensors.
            expected.insert(expected.begin() + 3, "battery");
        }
        std::vector<std::string> modules;
        for (MenuBarModule module : fixture.controller->modules()) {
            modules.push_back(std::string(rawValue(module)));
        }
        EXPECT_EQ(modules, expected);

        // The tray places items in the order they come, left to right.
        std::vector<std::string> made;
        for (const auto& record : fixture.bar->records) {
            made.push_back(record->identity.id);
        }
        EXPECT_EQ(made, expected);

        // Sensors starts off; the rest on.
        EXPECT_FALSE(fixture.shown("sensors"));
        EXPECT_TRUE(fixture.shown("cpu"));
        // Without a battery no item is made for it, so this is false for want of a record and not
        // because an item is hidden.
        EXPECT_EQ(fixture.shown("battery"), hasBattery);

        const TrayMenu menu = fixture.menuOf(fixture.item(MenuBarModule::cpu));
        const auto* items = menu.find("items");
        ASSERT_NE(items, nullptr);
        std::vector<std::string> expectedTitles = {"CPU",     "Memory", "Network",
                                                   "Sensors", "---",    "Compact Item"};
        if (hasBattery) {
            expectedTitles.insert(expectedTitles.begin() + 3, "Battery");
        }
        EXPECT_EQ(titles(items->children), expectedTitles);
    }
}

TEST(StatusBarControllerTest, WithTheCompactSettingOnOnlyTheCompactItemShows) {
    BarFixture fixture(true, {{"menuBar.compact.enabled", true}});
    fixture.controller->start();

    EXPECT_EQ(fixture.shownItems(), std::vector<std::string>{"compact"});
    // The module items exist all the same and are merely hidden, which is why they can return as
    // soon as the compact setting goes off.
    EXPECT_EQ(fixture.controller->items().size(), 5u);
    EXPECT_EQ(fixture.record("compact").rendererStyle, ItemStyle::twoLine);
    const TrayMenu menu = fixture.menuOf(*fixture.controller->compactItem());
    // While the compact setting is on, the module entries cannot be used; the compact entry stays
    // enabled because it is the way back. Separators match neither branch.
    for (const auto& entry : menu.find("items")->children) {
        if (entry.id == "items.compact") {
            EXPECT_TRUE(entry.enabled);
            EXPECT_EQ(entry.checked, true);
        } else if (entry.kind == TrayMenuEntry::Kind::action) {
            EXPECT_FALSE(entry.enabled) << entry.id;
        }
    }
    EXPECT_EQ(menu.find("style"), nullptr);
}

TEST(StatusBarControllerTest,
     PausingDropsTheItemsLeasesButNotAnOpenPopoversAndResumingRetakesThem) {
    LogCapture logs;
    BarFixture fixture;
    fixture.controller->start();
    // The item's own lease asks for 2 s. The popover opened next adds a lease of 1 s on the same
    // metric, and the shorter interval wins. That difference shows below whose lease is left after
    // pausing.
    EXPECT_EQ(fixture.intervalOf("cpu"), 2s);

    fixture.item(MenuBarModule::cpu).handleClick({});  // the CPU popover opens: 1 s
    EXPECT_EQ(fixture.intervalOf("cpu"), 1s);

    // Chosen from the memory item's menu, yet it pauses the controller as a whole, so the loop
    // looks at all the module items.
    fixture.menuOf(fixture.item(MenuBarModule::memory)).activate("pause");
    EXPECT_TRUE(fixture.controller->paused());
    EXPECT_TRUE(logs.contains(LogLevel::info, "Menu bar sampling paused"));
    for (const auto& [module, item] : fixture.controller->items()) {
        EXPECT_FALSE(item->holdsLease()) << rawValue(module);
        EXPECT_TRUE(item->paused());
    }
    EXPECT_FALSE(fixture.intervalOf("memory"));
    EXPECT_EQ(fixture.intervalOf("cpu"), 1s);  // the popover's
    EXPECT_EQ(fixture.menuOf(fixture.item(MenuBarModule::cpu)).entries[0].title, "Resume Sampling");

    fixture.controller->setPaused(false);
    EXPECT_TRUE(logs.contains(LogLevel::info, "Menu bar sampling resumed"));
    // Memory has no popover open, so this interval can come from nothing but the item's retaken
    // lease.
    EXPECT_EQ(fixture.intervalOf("memory"), 2s);
    EXPECT_FALSE(fixture.item(MenuBarModule::sensors).holdsLease());  // hidden
    EXPECT_EQ(fixture.menuOf(fixture.item(MenuBarModule::cpu)).entries[0].title, "Pause Sampling");
}

// Started at login before any panel: the items wait, visible, for a tray,
// and nothing is sampled for them until one shows them, nor after it went.
TEST(StatusBarControllerTest, ItemsSampleOnlyWhileATrayShowsThem) {
    BarFixture fixture;
    // Has to be set before start(), since that is when the items are handed to the tray.
    fixture.bar->traysShow = false;
    fixture.controller->start();
    fixture.advance(30s);
    EXPECT_TRUE(fixture.harness.activeMetrics().empty());
    // Visible here means that the app wants the item shown. Whether a tray really shows it is a
    // separate matter, and that one decides the sampling.
    EXPECT_TRUE(fixture.controller->hasVisibleItem());

    // The sensors record is told that it is shown as well, though its setting is off. It must
    // still take no lease, so both conditions are needed before an item samples.
    for (const auto& record : fixture.bar->records) {
        FakeStatusBarHost::setShownByTray(*record, true);
    }
    fixture.advance(2s);
    for (const char* metric : {"cpu", "memory", "network"}) {
        EXPECT_EQ(fixture.intervalOf(metric), 2s) << metric;
    }
    EXPECT_FALSE(fixture.intervalOf("sensors"));  // hidden

    for (const auto& record : fixture.bar->records) {
        FakeStatusBarHost::setShownByTray(*record, false);
    }
    fixture.advance(2s);
    EXPECT_TRUE(fixture.harness.activeMetrics().empty());
}

// Once quitting has begun the items stay in the tray until their step
// removes them, as they are: they sample nothing, neither those the tray
// showed before nor those it comes to show only now, and nothing they show
// or tell the tray changes (a tray that reads them late would read the
// placeholder, or find them gone), whatever happens meanwhile.
TEST(StatusBarControllerTest, OnceQuittingHasBegunTheItemsKeepWhatTheyShowAndSampleNothing) {
    // What a tray has of an item.
    struct Shown {
        std::vector<ItemContent> draws;
        std::string accessibilityLabel;
        std::optional<ItemStyle> rendererStyle;
        double length;
        std::vector<bool> popoverShown;
        bool visible;
    };
    // Copies the values, because the record itself goes on living and could change underneath a
    // reference.
    const auto shownOf = [](const FakeItemRecord& record) {
        return Shown{record.draws,  record.accessibilityLabel, record.rendererStyle,
                     record.length, record.popoverShown,       record.visible};
    };
    for (const bool shownBefore : {true, false}) {
        SCOPED_TRACE(shownBefore ? "shown before" : "shown after quitting began");
        BarFixture fixture;
        fixture.bar->traysShow = shownBefore;
        fixture.controller->start();
        // The CPU popover is open: its readings go on until its step closes it.
        fixture.item(MenuBarModule::cpu).handleClick({});
        // Two of the items' 2 s periods, enough for a reading to replace what was drawn first.
        fixture.advance(4s);
        if (shownBefore) {
            // Without a drawn reading the comparison at the end would hold even for a controller
            // that never draws. In the other run no tray shows the items, so there is nothing to
            // require.
            ASSERT_NE(fixture.record("memory").draws.back(), fixture.record("memory").draws.front())
                << "no reading drawn before the quit";
        }
        std::vector<Shown> before;
        for (const auto& record : fixture.bar->records) {
            before.push_back(shownOf(*record));
        }

        fixture.controller->beginQuitting();
        for (const auto& record : fixture.bar->records) {
            // From here on everything that normally makes an item redraw or sample is tried: being
            // shown, a new appearance, a new style, a click, the passing of time and a closing
            // popover.
            FakeStatusBarHost::setShownByTray(*record, true);
            if (auto events = record->events.lock()) {
                events->appearanceChanged();
            }
        }
        fixture.controller->setStyle(ItemStyle::sparkline, MenuBarModule::memory);
        // A click on the way out opens nothing.
        const int popoversShown = fixture.windows->shows;
        fixture.item(MenuBarModule::memory).handleClick({});
        EXPECT_EQ(fixture.windows->shows, popoversShown);
        fixture.advance(4s);
        // Closing ends the popover's own sampling, without which the list of active metrics could
        // not be empty below. The tray must not hear of it: popoverShown is compared with its
        // state before the quit.
        fixture.item(MenuBarModule::cpu).popover()->close();

        for (std::size_t i = 0; i < before.size(); ++i) {
            const FakeItemRecord& record = *fixture.bar->records[i];
            SCOPED_TRACE(record.identity.id);
            const Shown now = shownOf(record);
            // Records are matched by index, which works because the tray's list keeps its order
            // and quitting removes nothing from it.
            EXPECT_EQ(now.draws.size(), before[i].draws.size());
            EXPECT_EQ(now.draws, before[i].draws);
            EXPECT_EQ(now.accessibilityLabel, before[i].accessibilityLabel);
            EXPECT_EQ(now.rendererStyle, before[i].rendererStyle);
            EXPECT_EQ(now.length, before[i].length);
            EXPECT_EQ(now.popoverShown, before[i].popoverShown);
            EXPECT_EQ(now.visible, before[i].visible);
        }
        for (const auto& [module, item] : fixture.controller->items()) {
            EXPECT_FALSE(item->holdsLease()) << rawValue(module);
        }
        EXPECT_TRUE(fixture.harness.activeMetrics().empty());
        EXPECT_TRUE(fixture.controller->hasVisibleItem());
    }
}

TEST(StatusBarControllerTest, EachPopoverLeasesItsModelAndTheProcessListWhereItShowsOne) {
    struct Row {
        MenuBarModule module;
        const char* metric;
        Duration interval;
        bool processes;
    };
    // Each interval is the one in force with the popover open. The battery stays at 2 s where the
    // others go to 1 s, and the network popover has no process list, so nothing may sample
    // processes for it.
    const Row rows[] = {
        {MenuBarModule::cpu, "cpu", 1s, true},
        {MenuBarModule::memory, "memory", 1s, true},
        {MenuBarModule::network, "network", 1s, false},
        // The battery's list ranks processes by energy.
        {MenuBarModule::battery, "battery", 2s, LinuxProcessSource::measuresEnergy},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.module));
        BarFixture fixture;
        fixture.controller->start();
        fixture.item(row.module).handleClick({});
        EXPECT_EQ(fixture.intervalOf(row.metric), row.interval);
        // The explicit optional gives the two branches a common type; a bare duration and nullopt
        // have none.
        EXPECT_EQ(fixture.intervalOf("processes"),
                  row.processes ? std::optional<Duration>(3s) : std::nullopt);
        ASSERT_EQ(fixture.requests.size(), 1u);
        EXPECT_EQ(fixture.requests[0].module, row.module);
        EXPECT_EQ(fixture.requests[0].environment.view.chartPalette,
                  Theme::ChartPalette::monochrome);
        EXPECT_FALSE(fixture.requests[0].environment.insights);

        fixture.item(row.module).handleClick({});  // closed: only the item's lease stays
        EXPECT_FALSE(fixture.intervalOf("processes"));
    }
}

// Where a click on the next item reaches it while a popover is open (the
// popover does not take the pointer), that item's popover takes the open
// one's place, as a tray's own menus do.
TEST(StatusBarControllerTest, OpeningAPopoverClosesTheOneOpen) {
    BarFixture fixture;
    fixture.controller->start();
    fixture.item(MenuBarModule::cpu).handleClick({});
    fixture.item(MenuBarModule::memory).handleClick({});
    // Two shows against one close leave a single popover open, so the CPU popover was closed by
    // the opening of the other and not by a click of its own.
    EXPECT_EQ(fixture.windows->shows, 2);
    EXPECT_EQ(fixture.windows->closes, 1);
    EXPECT_TRUE(fixture.windows->host->isShown());  // the memory popover
    EXPECT_EQ(fixture.requests.back().module, MenuBarModule::memory);

    fixture.item(MenuBarModule::memory).handleClick({});  // its own item still closes it
    EXPECT_EQ(fixture.windows->closes, 2);
}

TEST(StatusBarControllerTest, TheCompactPopoverLeasesTheCPUAndMemoryFeedsAndTheProcessList) {
    BarFixture fixture(true, {{"menuBar.compact.enabled", true}});
    fixture.controller->start();
    fixture.controller->compactItem()->handleClick({});
    EXPECT_EQ(fixture.intervalOf("cpu"), 1s);
    EXPECT_EQ(fixture.intervalOf("memory"), 1s);
    EXPECT_EQ(fixture.intervalOf("processes"), 3s);
    ASSERT_EQ(fixture.requests.size(), 1u);
    // The compact item belongs to no single module, and its request says so by leaving the module
    // empty.
    EXPECT_FALSE(fixture.requests[0].module);

    // The popover's ways out reach the router.
    fixture.requests[0].openInWindow(MenuBarModule::memory);
    fixture.requests[0].environment.openProcess->handler(4242);
    EXPECT_EQ(fixture.router->calls, (std::vector<std::string>{"memory", "process 4242"}));
}

// Whatever opens the desktop window closes the open popover first: a popup
// that holds the pointer and the keyboard would otherwise stand over the
// window and keep the keyboard from it.
TEST(StatusBarControllerTest, EveryWayToTheWindowClosesTheOpenPopoverFirst) {
    struct Row {
        const char* name;
        std::function<void(BarFixture&)> open;
        const char* routed;
    };
    // Every row starts from an open CPU popover. The Settings row goes through the memory item's
    // menu, so the popover has to close even when the request comes from another item than the one
    // it belongs to.
    const Row rows[] = {
        {"Open in Window",
         [](BarFixture& f) { f.requests.back().openInWindow(MenuBarModule::cpu); }, "cpu"},
        {"a process row",
         [](BarFixture& f) { f.requests.back().environment.openProcess->handler(4242); },
         "process 4242"},
        // The item's own way to the window, where a tray delivers it with the
        // popover open, and the quick menu's Settings.
        {"the item's Open in Window",
         [](BarFixture& f) { f.item(MenuBarModule::cpu).openWindow(); }, "cpu"},
        {"Settings",
         [](BarFixture& f) {
             EXPECT_TRUE(f.menuOf(f.item(MenuBarModule::memory)).activate("settings"));
         },
         "settings"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BarFixture fixture;
        // Read inside the routed call, this tells whether the popover was closed before the window
        // was asked for; a look after the fact could not tell the order. The host is null until
        // the first popover opens, hence the check.
        fixture.router->popoverOpen = [&] {
            return fixture.windows->host != nullptr && fixture.windows->host->isShown();
        };
        fixture.controller->start();
        fixture.item(MenuBarModule::cpu).handleClick({});
        ASSERT_TRUE(fixture.item(MenuBarModule::cpu).popover()->isShown());

        row.open(fixture);
        EXPECT_EQ(fixture.router->calls, std::vector<std::string>{row.routed});
        EXPECT_EQ(fixture.router->popoverOpenAtCall, std::vector<bool>{false});
        // Exactly one close: routing and the popover's own clean-up must not both count. The
        // leases have to be gone with it, or the process list would go on being sampled behind the
        // window.
        EXPECT_EQ(fixture.windows->closes, 1);
        EXPECT_EQ(fixture.item(MenuBarModule::cpu).popover()->heldLeaseCount(), 0U);
    }
}

TEST(StatusBarControllerTest, EveryPopoverFollowsTheReduceMotionOption) {
    struct Row {
        const char* name;
        bool compact;
    };
    for (const Row row : {Row{"module item", false}, Row{"compact item", true}}) {
        SCOPED_TRACE(row.name);
        BarFixture fixture(true, {{"menuBar.compact.enabled", row.compact}});
        fixture.controller->start();
        StatusItemController& item =
            row.compact ? *fixture.controller->compactItem() : fixture.item(MenuBarModule::cpu);

        // Set before the click, so the popover has to take the option up as it opens;
        // animatesAtShow keeps what was in force at that moment.
        fixture.displayOptions->reduce = true;
        item.handleClick({});
        ASSERT_TRUE(fixture.windows->host);
        EXPECT_EQ(fixture.windows->animatesAtShow, std::vector<bool>{false});

        // Switched while open: the open popover follows at once.
        fixture.displayOptions->set(false);
        EXPECT_TRUE(fixture.windows->host->animates());

        // The first click closes the open popover and the second opens it again, which adds one
        // entry to the list: the first show without motion, the second with it.
        item.handleClick({});
        item.handleClick({});
        EXPECT_EQ(fixture.windows->animatesAtShow, (std::vector<bool>{false, true}));
    }
}

TEST(StatusBarControllerTest, ModuleItemsOfferTheirOwnStylesOnly) {
    BarFixture fixture;
    fixture.controller->start();
    fixture.controller->setEnabled(true, MenuBarModule::sensors);
    struct Row {
        MenuBarModule module;
        const char* title;
    };
    for (const Row& row :
         {Row{MenuBarModule::cpu, "CPU Style"}, Row{MenuBarModule::sensors, "Sensors Style"}}) {
        SCOPED_TRACE(row.title);
        const TrayMenu menu = fixture.menuOf(fixture.item(row.module));
        const auto* styles = menu.find("style");
        ASSERT_NE(styles, nullptr);
        EXPECT_EQ(styles->title, row.title);
        std::vector<std::string> expected;
        // The expected titles are built from the module's own list of styles, so order and
        // completeness are checked without repeating names here. The sensors list is spelled out
        // further down, which catches a change of the list itself.
        for (ItemStyle style : supportedStyles(row.module)) {
            expected.push_back(std::string(title(style)));
        }
        EXPECT_EQ(titles(styles->children), expected);
        for (const auto& entry : styles->children) {
            // Checked for every entry, so exactly the current style is ticked and no other.
            EXPECT_EQ(
                entry.checked,
                entry.id == "style." + std::string(rawValue(fixture.settings->style(row.module))));
        }
    }
    const TrayMenu sensors = fixture.menuOf(fixture.item(MenuBarModule::sensors));
    EXPECT_EQ(titles(sensors.find("style")->children),
              (std::vector<std::string>{"Two Lines", "Icon and Value"}));

    // Picking a style re-renders the existing item.
    auto* item = &fixture.item(MenuBarModule::cpu);
    fixture.menuOf(*item).activate("style.tinyBar");
    EXPECT_EQ(fixture.settings->style(MenuBarModule::cpu), ItemStyle::tinyBar);
    // The address is the same, so the item was restyled in place. A rebuilt item would lose its
    // place in the tray and any popover or lease it holds.
    EXPECT_EQ(&fixture.item(MenuBarModule::cpu), item);
    EXPECT_EQ(item->style(), ItemStyle::tinyBar);
}

TEST(StatusBarControllerTest, AStyleTheModuleCannotDrawChangesNeitherSettingNorItem) {
    BarFixture fixture;
    fixture.controller->start();
    // Counted after start(), which may draw, so that an equal count below means that the refused
    // style caused no redraw.
    const auto drawn = fixture.record("sensors").draws.size();
    fixture.controller->setStyle(ItemStyle::miniPie, MenuBarModule::sensors);
    EXPECT_EQ(fixture.item(MenuBarModule::sensors).style(), defaultStyle(MenuBarModule::sensors));
    EXPECT_EQ(fixture.settings->style(MenuBarModule::sensors),
              defaultStyle(MenuBarModule::sensors));
    EXPECT_EQ(fixture.record("sensors").draws.size(), drawn);
}

TEST(StatusBarControllerTest, TheQuickMenuReadsInItsOrderWithItsKeys) {
    BarFixture fixture;
    fixture.controller->start();
    const TrayMenu menu = fixture.menuOf(fixture.item(MenuBarModule::cpu));
    // Titles are listed for hidden entries too. Self-Monitor is in this list although the menu was
    // built without Alt held, where its visible flag is false.
    EXPECT_EQ(titles(menu.entries),
              (std::vector<std::string>{"Pause Sampling", "---", "Panel Items", "CPU Style", "---",
                                        "Self-Monitor\xE2\x80\xA6", "Settings\xE2\x80\xA6", "---",
                                        "Quit Quillmere"}));
    EXPECT_EQ(menu.find("settings")->keyEquivalent, ",");
    EXPECT_EQ(menu.find("quit")->keyEquivalent, "q");
    // The search by id also goes into submenus: these entries sit below Panel Items.
    EXPECT_EQ(menu.find("items.cpu")->checked, true);
    EXPECT_EQ(menu.find("items.sensors")->checked, false);
    EXPECT_EQ(menu.find("items.compact")->checked, false);
}

TEST(StatusBarControllerTest, QuickMenuActionsReachSettingsRouterAndApp) {
    BarFixture fixture;
    int quits = 0;
    int monitors = 0;
    fixture.controller->onQuit = [&] { ++quits; };
    fixture.controller->start();
    TrayMenu menu = fixture.menuOf(fixture.item(MenuBarModule::cpu));

    // An item entry toggles its module. Sensors starts off, so activating it writes the setting
    // and makes the item appear.
    EXPECT_TRUE(menu.activate("items.sensors"));
    EXPECT_TRUE(fixture.settings->isEnabled(MenuBarModule::sensors));
    EXPECT_TRUE(fixture.shown("sensors"));
    EXPECT_TRUE(menu.activate("settings"));
    EXPECT_EQ(fixture.router->calls, std::vector<std::string>{"settings"});
    EXPECT_TRUE(menu.activate("quit"));
    EXPECT_EQ(quits, 1);
    // Without a self-monitor the entry does nothing; with one it opens it.
    menu = fixture.menuOf(fixture.item(MenuBarModule::cpu), true);
    EXPECT_TRUE(menu.activate("selfMonitor"));
    // The menu was built before this callback was set and still reaches it, so the action looks
    // the callback up when activated and not when the menu is made. The earlier activation
    // returned true with nothing to call.
    fixture.controller->onShowSelfMonitor = [&] { ++monitors; };
    EXPECT_TRUE(menu.activate("selfMonitor"));
    EXPECT_EQ(monitors, 1);
    // Every change of settings tells the tray its menus are stale.
    EXPECT_GT(fixture.record("cpu").menuChanges, 0);

    // Actions outliving the controller do nothing.
    fixture.controller->stop();
    auto weak = std::weak_ptr<StatusBarController>(fixture.controller);
    auto keep = fixture.controller;
    // The fixture's destructor calls stop() on its controller, so a new one takes the old one's
    // place instead of a null pointer. Meanwhile keep holds the old one until the line that lets
    // it go on purpose.
    fixture.controller = StatusBarController::create({.statusBar = fixture.bar,
                                                      .models = fixture.models,
                                                      .settings = fixture.settings,
                                                      .router = fixture.router,
                                                      .layout = fixture.layout,
                                                      .main = fixture.harness.executor});
    keep.reset();
    // The menu is still alive here, so its actions cannot be holding the controller strongly. If
    // they did, a menu kept by the tray would keep the whole controller alive.
    ASSERT_TRUE(weak.expired());
    EXPECT_TRUE(menu.activate("items.sensors"));
    // The entry is a toggle and sensors was on, so an action that still worked would have switched
    // it off. Staying on is the proof that nothing happened.
    EXPECT_TRUE(fixture.settings->isEnabled(MenuBarModule::sensors));
}

TEST(StatusBarControllerTest, SelfMonitorShowsOnlyWithAltHeld) {
    BarFixture fixture;
    fixture.controller->start();
    auto& item = fixture.item(MenuBarModule::cpu);
    EXPECT_FALSE(fixture.menuOf(item, false).find("selfMonitor")->visible);
    EXPECT_TRUE(fixture.menuOf(item, true).find("selfMonitor")->visible);
}

TEST(StatusBarControllerTest, TheUpdateEntryFollowsTheUpdater) {
    struct Row {
        const char* name;
        bool hasUpdater;
        bool canCheck;
        std::optional<std::string> version;
        std::optional<std::string> title;
        bool enabled;
    };
    // An empty title stands for no entry at all. In the last row a version that was found keeps
    // the entry enabled although the updater cannot check just then: there is something to
    // install, so a check is not needed first.
    const Row rows[] = {
        {"no updater, no entry", false, true, std::nullopt, std::nullopt, false},
        {"idle updater", true, true, std::nullopt, "Check for Updates\xE2\x80\xA6", true},
        {"busy updater", true, false, std::nullopt, "Check for Updates\xE2\x80\xA6", false},
        {"update found", true, false, "2.1", "Update to Quillmere 2.1\xE2\x80\xA6", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BarFixture fixture;
        auto updates = std::make_shared<FakeUpdates>();
        updates->canCheck = row.canCheck;
        updates->version = row.version;
        if (row.hasUpdater) {
            fixture.controller->updates = updates;
        }
        fixture.controller->start();
        const TrayMenu menu = fixture.menuOf(fixture.item(MenuBarModule::cpu));
        const auto* entry = menu.find("update");
        // Fails the test when the entry is there and should not be, or the other way round. The
        // row without an updater then has nothing more to look at.
        ASSERT_EQ(entry != nullptr, row.title.has_value());
        if (!entry) {
            continue;
        }
        EXPECT_EQ(entry->title, *row.title);
        EXPECT_EQ(entry->enabled, row.enabled);
        EXPECT_EQ(entry->symbol.has_value(), row.version.has_value());
        if (row.version) {
            EXPECT_EQ(*entry->symbol, "arrow.down.circle");
            EXPECT_EQ(entry->symbolDescription, "Update available");
        }
        // Activated even where the entry is disabled: such an entry must not reach the updater, so
        // the count stays 0 for the busy one.
        menu.activate("update");
        EXPECT_EQ(updates->checks, row.enabled ? 1 : 0);
    }
}

TEST(StatusBarControllerTest, ReopeningWithNothingVisibleRestoresTheDefaultItemsButNotSensors) {
    for (const bool hasBattery : {true, false}) {
        SCOPED_TRACE(hasBattery);
        BarFixture fixture(hasBattery);
        fixture.controller->start();
        for (MenuBarModule module : fixture.controller->modules()) {
            fixture.controller->setEnabled(false, module);
        }
        EXPECT_FALSE(fixture.controller->hasVisibleItem());

        // Every module was switched off by setting, so restoring has to write the settings again
        // and not just show items.
        fixture.controller->restoreDefaultItems();
        EXPECT_TRUE(fixture.controller->hasVisibleItem());
        std::vector<std::string> expected = {"cpu", "memory", "network"};
        if (hasBattery) {
            // At the front here, unlike in the tray's order, because shownItems() sorts by id.
            expected.insert(expected.begin(), "battery");
        }
        EXPECT_EQ(fixture.shownItems(), expected);
        EXPECT_FALSE(fixture.settings->isEnabled(MenuBarModule::sensors));
    }
}

TEST(StatusBarControllerTest, ReopeningWithTheCompactSettingOnShowsTheCompactItemAgain) {
    BarFixture fixture(true, {{"menuBar.compact.enabled", true}});
    fixture.controller->start();
    // Hides the item and leaves the compact setting on. That is why restoring brings back the
    // compact item and not the module items.
    fixture.controller->compactItem()->setVisible(false);
    EXPECT_FALSE(fixture.controller->hasVisibleItem());
    fixture.controller->restoreDefaultItems();
    EXPECT_EQ(fixture.shownItems(), std::vector<std::string>{"compact"});
}

TEST(StatusBarControllerTest, TakingAnItemAwayTurnsItsSettingOff) {
    BarFixture fixture;
    fixture.controller->start();
    // The removal starts in the tray, so the controller has to carry it back into the setting;
    // otherwise the item would come back the next time the settings are applied.
    FakeStatusBarHost::userRemoves(fixture.record("memory"));
    EXPECT_FALSE(fixture.settings->isEnabled(MenuBarModule::memory));
    EXPECT_FALSE(fixture.shown("memory"));

    fixture.controller->setCompactEnabled(true);
    EXPECT_EQ(fixture.shownItems(), std::vector<std::string>{"compact"});
    FakeStatusBarHost::userRemoves(fixture.record("compact"));
    EXPECT_FALSE(fixture.settings->compactEnabled());
    // With the compact setting off again the module items return according to their own settings:
    // memory is missing because it was taken away above, and sensors because it was never on.
    EXPECT_EQ(fixture.shownItems(), (std::vector<std::string>{"battery", "cpu", "network"}));
}

TEST(StatusBarControllerTest, OpenInWindowGoesToTheItemsModuleAndTheCompactItemToCPU) {
    BarFixture fixture(true, {{"menuBar.compact.enabled", true}});
    fixture.controller->start();
    fixture.item(MenuBarModule::network).openWindow();
    // A middle click goes straight to the window without a popover. The compact item has no module
    // of its own to open, so CPU stands for it.
    fixture.controller->compactItem()->handleClick({StatusItemButton::middle});
    EXPECT_EQ(fixture.router->calls, (std::vector<std::string>{"network", "cpu"}));
}

TEST(StatusBarControllerTest, WithoutInsightsThePopoverGetsNoInsightActions) {
    BarFixture fixture;
    fixture.controller->start();
    fixture.item(MenuBarModule::cpu).handleClick({});
    ASSERT_EQ(fixture.requests.size(), 1u);
    EXPECT_FALSE(fixture.requests[0].environment.insights);
}

TEST(StatusBarControllerTest, WithInsightsThePopoverReadsThemAndOpensTheirPage) {
    BarFixture fixture;
    InsightsController::Environment environment;
    // The insights share the test's executor, and both of their clocks are fixed at 0, so no real
    // time can enter.
    environment.main = fixture.harness.executor;
    environment.monotonic = [] { return std::uint64_t{0}; };
    environment.currentDate = [] { return 0.0; };
    auto insights = InsightsController::make(
        InsightsFeeds::from(fixture.models, true),
        std::make_shared<AppSettings>(std::make_shared<InMemoryUserDefaults>()), true, nullptr,
        environment);
    fixture.controller->insights = insights;
    fixture.controller->start();
    fixture.item(MenuBarModule::cpu).handleClick({});
    ASSERT_EQ(fixture.requests.size(), 1u);
    // A reference into the list of requests. It holds while no further popover is opened, since
    // another request could move the elements.
    const auto& notices = fixture.requests[0].environment.insights;
    ASSERT_TRUE(notices);
    EXPECT_TRUE(notices->active().empty());
    EXPECT_EQ(notices->source.lock(), insights);
    notices->open();
    EXPECT_EQ(fixture.router->calls, std::vector<std::string>{"insights"});

    // Once the controller is gone the list is empty and nothing breaks.
    fixture.controller->insights.reset();
    // The second of two strong references: the status bar controller held one and the test this
    // one. Only with both gone does the weak source in the notices expire.
    insights.reset();
    EXPECT_TRUE(notices->active().empty());
}

TEST(StatusBarControllerTest, StopRemovesItemsListenersAndThePendingCheck) {
    BarFixture fixture(true, {{"menuBar.compact.enabled", true}});
    fixture.controller->start();
    EXPECT_EQ(fixture.events->live(), 1u);
    // Starting schedules a first clipping check by itself. Having one pending here is what gives
    // the check after stop() its meaning.
    EXPECT_TRUE(fixture.controller->hasPendingClippingCheck());

    fixture.controller->stop();
    EXPECT_EQ(fixture.events->live(), 0u);
    EXPECT_FALSE(fixture.controller->hasPendingClippingCheck());
    EXPECT_TRUE(fixture.controller->items().empty());
    EXPECT_FALSE(fixture.controller->compactItem());
    // The tray's records outlive their items, so removal can be confirmed for each of them after
    // the controller has emptied its own lists.
    for (const auto& record : fixture.bar->records) {
        EXPECT_TRUE(record->removed) << record->identity.id;
    }
    // Subscriptions end on the scheduler's own turn, after the releases.
    fixture.harness.executor->runUntilIdle();
    EXPECT_TRUE(fixture.harness.activeMetrics().empty());
}

// MARK: Clipping and the compact fallback

TEST(CompactFallbackTest, OneItemOverTheNotchIsCountedWithoutAFallback) {
    BarFixture fixture;
    fixture.layout->notch = NotchGap{650, 862};
    // The item spans x 630 to 670 and the notch begins at 650, so its right half lies under the
    // notch. Touching the notch in part is enough to count as clipped.
    fixture.layout->overrides["memory"] = ItemGeometry{
        LayoutRect{630, 958, 40, 24}, fixture.layout->screen, NotchGap{650, 862}, true};
    fixture.controller->start();
    fixture.controller->setEnabled(false, MenuBarModule::battery);
    fixture.advance(500ms);

    EXPECT_EQ(fixture.controller->clippedItems(), std::set<std::string>{"memory"});
    // The first two numbers are the items counted and the items hidden. Battery was just switched
    // off and sensors starts off, so cpu, memory and network make 3, of which memory is 1.
    EXPECT_EQ(fixture.controller->clipping().state(),
              (ClippingState{3, 1, false, false, false, true}));
    // Nothing waits for confirmation, since the fallback is for the case where no module item fits
    // and two still do.
    EXPECT_FALSE(fixture.controller->hasPendingClippingCheck());
    EXPECT_EQ(fixture.menuOf(fixture.item(MenuBarModule::cpu)).find("clipping.hidden")->title,
              "1 item is hidden by the panel");
}

// Every text of the quick menu, its submenus' too, in the order shown.
void collectTexts(const std::vector<TrayMenuEntry>& entries, std::vector<std::string>& out) {
    for (const TrayMenuEntry& entry : entries) {
        out.push_back(entry.title);
        out.push_back(entry.symbolDescription);
        collectTexts(entry.children, out);
    }
}

// The items live in a desktop panel: no entry of the quick menu speaks of a
// menu bar, with items hidden or not, on a module item or on the compact
// item standing in.
TEST(CompactFallbackTest, NoQuickMenuTextSaysMenuBar) {
    BarFixture fixture;
    fixture.layout->clipAllModules();
    fixture.controller->start();
    std::vector<std::string> texts;
    // Taken before any check has run, while the second menu is taken with the compact item
    // standing in. Between them they cover the wording with and without hidden items; the helper
    // appends, so both end up in one list.
    collectTexts(fixture.menuOf(fixture.item(MenuBarModule::cpu)).entries, texts);
    fixture.advance(500ms);
    fixture.advance(2s);
    ASSERT_TRUE(fixture.controller->fallback());
    collectTexts(fixture.menuOf(*fixture.controller->compactItem()).entries, texts);
    for (std::string text : texts) {
        // The parameter is unsigned because std::tolower is undefined for negative values, and the
        // titles contain bytes outside ASCII that may be negative as plain char.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_EQ(text.find("menu bar"), std::string::npos) << text;
    }
}

TEST(CompactFallbackTest, TheCompactItemStandsInOnlyAfterTheHoldWithoutOtherRequests) {
    LogCapture logs;
    BarFixture fixture;
    fixture.layout->clipAllModules();
    fixture.layout->frontmost = 100;
    fixture.controller->start();

    fixture.advance(500ms);  // evaluated: a confirmation is pending
    // Four and not five, although all five ids are clipped in the layout: sensors is off, and an
    // item that is not shown is not counted.
    EXPECT_EQ(fixture.controller->clipping().state().hiddenCount, 4);
    EXPECT_TRUE(logs.contains(
        LogLevel::info, "Clipped status items: [\"battery\", \"cpu\", \"memory\", \"network\"]"));
    EXPECT_FALSE(fixture.controller->fallback());
    fixture.advance(1500ms);
    // Evaluated at 0.5 s, an undisturbed wait would end at 2.5 s. The event at 2.0 s puts that
    // off, so at 3.9 s nothing stands in yet, and at 6.0 s the fallback is on. A panel that is
    // still moving thus does not bring the compact item up.
    fixture.events->send(MenuBarEvent::windowOcclusionChanged);  // restarts the wait
    fixture.advance(1900ms);
    EXPECT_FALSE(fixture.controller->fallback());
    EXPECT_FALSE(fixture.shown("compact"));

    fixture.advance(100ms);  // evaluated again: confirmation pending
    fixture.advance(2s);     // confirmed
    EXPECT_TRUE(fixture.controller->fallback());
    EXPECT_TRUE(
        logs.contains(LogLevel::info, "Every module item is clipped: the compact item stands in"));
    EXPECT_EQ(fixture.shownItems(), std::vector<std::string>{"compact"});
    // The app in front when the fallback engaged is remembered as one under which the items do not
    // fit. Later switches between apps are weighed against this set.
    EXPECT_EQ(fixture.controller->clippingApps(), std::set<std::int32_t>{100});
    EXPECT_EQ(fixture.controller->clipping().state(),
              (ClippingState{4, 4, false, true, false, false}));

    // The standing-in item's menu says so.
    const TrayMenu menu = fixture.menuOf(*fixture.controller->compactItem());
    // The wording follows the count: "4 items are" here, "1 item is" for a single one.
    EXPECT_EQ(menu.find("clipping.hidden")->title, "4 items are hidden by the panel");
    EXPECT_EQ(menu.find("clipping.fallback")->title, "Compact Item shown until they fit");
    EXPECT_NE(menu.find("clipping.useCompact"), nullptr);
    EXPECT_EQ(menu.find("style"), nullptr);

    // Standing in, the counts of the moment it engaged stay.
    fixture.advance(500ms);
    EXPECT_EQ(fixture.controller->clipping().state(),
              (ClippingState{4, 4, false, true, false, false}));
}

// Brings a fixture to the fallback standing in, under frontmost app 100.
void engageFallback(BarFixture& fixture) {
    // Layout and frontmost app are set before start(), so the very first check finds every module
    // item clipped.
    fixture.layout->clipAllModules();
    fixture.layout->frontmost = 100;
    fixture.controller->start();
    fixture.advance(500ms);
    fixture.advance(2s);
    // Engaging the fallback changes the tray itself and brings one more check. This step lets it
    // run out, so tests start with none pending and can tell that a later one came from their own
    // event.
    fixture.advance(500ms);
    ASSERT_TRUE(fixture.controller->fallback());
    ASSERT_FALSE(fixture.controller->hasPendingClippingCheck());
}

TEST(CompactFallbackTest, AnotherAppBringsAProbeThatEndsTheFallbackWhenTheItemsFit) {
    LogCapture logs;
    BarFixture fixture;
    engageFallback(fixture);

    // The fakes are changed first and the event sent after, because the event carries no details:
    // the controller reads the app and the frames from the layout when its check runs.
    fixture.layout->frontmost = 200;
    fixture.layout->clipped.clear();
    fixture.events->send(MenuBarEvent::applicationActivated);
    fixture.advance(500ms);  // probe pending
    EXPECT_FALSE(fixture.controller->probing());
    fixture.advance(2s);
    EXPECT_TRUE(fixture.controller->probing());
    EXPECT_TRUE(
        logs.contains(LogLevel::info, "Trying the module items again behind the compact fallback"));
    // During the probe the module items stand beside the compact one. They have to be shown for
    // their places to be judged, and the compact item stays so that the panel is never left
    // without a usable item.
    EXPECT_EQ(fixture.shownItems(),
              (std::vector<std::string>{"battery", "compact", "cpu", "memory", "network"}));

    fixture.advance(500ms);
    EXPECT_FALSE(fixture.controller->fallback());
    EXPECT_FALSE(fixture.controller->probing());
    EXPECT_TRUE(logs.contains(LogLevel::info,
                              "Module items fit again: the compact item stops standing in"));
    EXPECT_EQ(fixture.shownItems(),
              (std::vector<std::string>{"battery", "cpu", "memory", "network"}));

    // Back under the app where they did not fit, they fit now: it is forgotten.
    EXPECT_EQ(fixture.controller->clippingApps(), std::set<std::int32_t>{100});
    // App 100 is still remembered when it comes to the front. The next check finds the items
    // fitting under it, which contradicts the memory, so the entry is dropped and no probe is
    // needed.
    fixture.layout->frontmost = 100;
    fixture.events->send(MenuBarEvent::applicationActivated);
    fixture.advance(500ms);
    EXPECT_TRUE(fixture.controller->clippingApps().empty());
    EXPECT_FALSE(fixture.controller->hasPendingClippingCheck());
}

TEST(CompactFallbackTest, AProbeThatFailsRemembersTheAppSoSwitchingBackProbesNoMore) {
    BarFixture fixture;
    engageFallback(fixture);

    fixture.layout->frontmost = 200;
    // The clipped set is left as it was, so the probe under app 200 finds the items hidden again.
    // The module items then go away, and 200 joins 100 in the remembered set.
    fixture.events->send(MenuBarEvent::applicationActivated);
    fixture.advance(500ms);
    fixture.advance(2s);
    ASSERT_TRUE(fixture.controller->probing());
    fixture.advance(500ms);
    EXPECT_TRUE(fixture.controller->fallback());
    EXPECT_FALSE(fixture.controller->probing());
    EXPECT_EQ(fixture.shownItems(), std::vector<std::string>{"compact"});
    EXPECT_EQ(fixture.controller->clippingApps(), (std::set<std::int32_t>{100, 200}));

    // Both apps are known not to fit, so switching between them runs the check and ends there.
    // Without the memory the module items would flash up at every switch.
    for (const std::int32_t pid : {100, 200, 100}) {
        fixture.layout->frontmost = pid;
        fixture.events->send(MenuBarEvent::applicationActivated);
        fixture.advance(500ms);
        EXPECT_FALSE(fixture.controller->hasPendingClippingCheck()) << pid;
    }
}

TEST(CompactFallbackTest, SomeEventsForgetTheRememberedApps) {
    struct Row {
        MenuBarEvent event;
        bool forgets;
    };
    const Row rows[] = {
        {MenuBarEvent::screenParametersChanged, true},
        {MenuBarEvent::screensDidWake, true},
        {MenuBarEvent::sessionDidBecomeActive, true},
        {MenuBarEvent::screenUnlocked, true},
        {MenuBarEvent::screenSaverDidStop, true},
        {MenuBarEvent::windowOcclusionChanged, false},
        {MenuBarEvent::applicationActivated, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.event));
        BarFixture fixture;
        engageFallback(fixture);
        fixture.events->send(row.event);
        // Looked at with no time advanced, so the forgetting happens as the event arrives and not
        // in the check it brings. That check is scheduled for all the events, also for those that
        // forget nothing.
        EXPECT_EQ(fixture.controller->clippingApps().empty(), row.forgets);
        EXPECT_TRUE(fixture.controller->hasPendingClippingCheck());
    }
}

TEST(CompactFallbackTest, NothingIsJudgedWhileTheScreenCannotBeSeenAndAProbeEnds) {
    struct Row {
        const char* name;
        void (*hide)(BarFixture&);
    };
    const Row rows[] = {
        {"cannot judge", [](BarFixture& f) { f.layout->judgeable = false; }},
        {"panel hidden", [](BarFixture& f) { f.layout->menuBarVisible = false; }},
        {"screen saver", [](BarFixture& f) { f.events->send(MenuBarEvent::screenSaverDidStart); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BarFixture fixture;
        engageFallback(fixture);
        fixture.layout->frontmost = 200;
        fixture.events->send(MenuBarEvent::applicationActivated);
        // One step covers both waits, 500 ms until the check and 2 s until the probe. It stops
        // there, before the further 500 ms after which the probe would be judged.
        fixture.advance(2500ms);
        ASSERT_TRUE(fixture.controller->probing());
        const auto clipped = fixture.controller->clippedItems();
        const auto state = fixture.controller->clipping().state();

        row.hide(fixture);
        // The items would now fit, so a probe that was judged would end the fallback. That it
        // stays on, with the old counts and ids, shows that the measurements were not used.
        fixture.layout->clipped.clear();
        fixture.advance(500ms);
        EXPECT_FALSE(fixture.controller->probing());
        EXPECT_TRUE(fixture.controller->fallback());
        EXPECT_EQ(fixture.shownItems(), std::vector<std::string>{"compact"});
        EXPECT_EQ(fixture.controller->clippedItems(), clipped);
        EXPECT_EQ(fixture.controller->clipping().state(), state);
    }
}

TEST(CompactFallbackTest, WithTheCompactSettingOnOnlyTheCompactItemCounts) {
    for (const bool compactClipped : {false, true}) {
        SCOPED_TRACE(compactClipped);
        BarFixture fixture(true, {{"menuBar.compact.enabled", true}});
        fixture.layout->clipAllModules();
        if (compactClipped) {
            fixture.layout->clipped.insert("compact");
        }
        fixture.controller->start();
        fixture.advance(500ms);
        // One item is counted, the compact one. The clipped module items add nothing, since the
        // setting hides them anyway.
        EXPECT_EQ(fixture.controller->clipping().state(),
                  (ClippingState{1, compactClipped ? 1 : 0, true, false, false, false}));
        // Even a clipped compact item starts no wait: it is already the smallest choice, and there
        // is nothing left to fall back to.
        EXPECT_FALSE(fixture.controller->hasPendingClippingCheck());
        EXPECT_EQ(fixture.menuOf(*fixture.controller->compactItem()).find("clipping.hidden"),
                  nullptr);
    }
}

TEST(CompactFallbackTest, ADismissedFallbackStaysAwayUntilASettingChanges) {
    LogCapture logs;
    BarFixture fixture;
    engageFallback(fixture);

    // The same gesture as on a compact item that was chosen in the settings, but here it was only
    // standing in. The controller therefore ends and dismisses the fallback instead of switching a
    // setting off.
    FakeStatusBarHost::userRemoves(fixture.record("compact"));
    EXPECT_TRUE(logs.contains(LogLevel::info, "Compact fallback removed by the user"));
    EXPECT_TRUE(fixture.controller->fallbackDismissed());
    EXPECT_FALSE(fixture.controller->fallback());
    EXPECT_EQ(fixture.shownItems(),
              (std::vector<std::string>{"battery", "cpu", "memory", "network"}));

    // Four times as long as the 2.5 s the fallback would need to engage. The count of 4 below
    // shows that the items are still clipped, so it is the dismissal that keeps the compact item
    // away.
    fixture.advance(10s);
    EXPECT_FALSE(fixture.controller->fallback());
    EXPECT_EQ(fixture.controller->clipping().state().hiddenCount, 4);

    // Sensors was in the clipped set from the start, so the newly shown item does not fit either.
    // Every visible module item is still hidden, and the fallback can engage again after the usual
    // waits.
    fixture.controller->setEnabled(true, MenuBarModule::sensors);  // resets the fallback
    EXPECT_FALSE(fixture.controller->fallbackDismissed());
    fixture.advance(500ms);
    fixture.advance(2s);
    EXPECT_TRUE(fixture.controller->fallback());
}

TEST(CompactFallbackTest, WithNoModuleItemVisibleAProbeEndsTheFallback) {
    BarFixture fixture;
    engageFallback(fixture);
    fixture.layout->frontmost = 200;
    fixture.events->send(MenuBarEvent::applicationActivated);
    fixture.advance(2500ms);
    ASSERT_TRUE(fixture.controller->probing());
    // Every module item hidden by the tray while probing: nothing is clipped
    // because nothing is shown.
    for (auto& [module, item] : fixture.controller->items()) {
        // Written straight into the tray's record, past the controller, so its own idea of which
        // items are on is unchanged.
        fixture.record(std::string(rawValue(module))).visible = false;
    }
    fixture.advance(500ms);
    EXPECT_FALSE(fixture.controller->fallback());
}

TEST(CompactFallbackTest, AnItemOnePointOffScreenStillCountsAsShown) {
    BarFixture fixture;
    // The screen ends at 1512. The CPU item ends at 1473 + 40 = 1513, one point over, and passes;
    // memory ends at 1474 + 40 = 1514, two points over, and counts as clipped.
    fixture.layout->overrides["cpu"] =
        ItemGeometry{LayoutRect{1473, 958, 40, 24}, fixture.layout->screen, std::nullopt, true};
    fixture.layout->overrides["memory"] =
        ItemGeometry{LayoutRect{1474, 958, 40, 24}, fixture.layout->screen, std::nullopt, true};
    fixture.controller->start();
    fixture.advance(500ms);
    EXPECT_EQ(fixture.controller->clippedItems(), std::set<std::string>{"memory"});
}

}  // namespace
}  // namespace quillmere
