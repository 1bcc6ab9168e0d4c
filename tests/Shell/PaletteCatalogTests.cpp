/*
 * Checks the commands that PaletteCommand offers for each area of the app: ids, titles, order,
 * check marks, disabled reasons and what running them does. CatalogFixture adds services one at a
 * time, so a test can see a group missing without its service and present with it. A command list
 * is a snapshot: titles, check marks and reasons are fixed when it is built, so tests build it
 * again after a change. Actions, by contrast, work on the live objects when run, and old lists are
 * run on purpose to check that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "App/Foundation/UpdateChecking.h"
#include "App/MenuBar/MenuBarControlling.h"
#include "App/MenuBar/MenuBarSettings.h"
#include "App/Pages/OverviewConfiguration.h"
#include "App/Publishing/LiveSnapshotService.h"
#include "App/Publishing/MetricsEndpoint.h"
#include "App/Recording/InsightNotifying.h"
#include "App/Recording/InsightsController.h"
#include "App/Recording/InsightsFeeds.h"
#include "App/Shell/PaletteCommand.h"
#include "App/Shell/SettingsPageModel.h"
#include "tests/Desktop/SessionFixture.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/Shell/ShellFakes.h"
#include "tests/Support/TestObserver.h"

namespace quillmere {
namespace {

using Category = PaletteCommand::Category;

using testing::FakeUpdates;

// Answers the permission request at once, inside the call, and drops the findings it is given.
// With the default answer, turning notifications on is granted without a system dialog.
class SilentNotifier final : public InsightNotifying {
public:
    void requestAuthorization(std::function<void(bool)> done) override { done(answer); }
    void post(const Finding&) override {}
    bool answer = true;
};

using testing::QuietListener;

// The helpers whose names begin with "with" each add one service; what a test leaves out is absent
// from the catalog. Set hasBattery before calling them, because they pass it on when they build
// their objects.
struct CatalogFixture : testing::SessionFixture {
    bool hasBattery = true;

    // Makes a new session at each call from the shared services and models. The history tests add
    // their controller first, then create the session they read it from.
    std::shared_ptr<DesktopSession> session() {
        return DesktopSession::create(models, overview, services, hasBattery, defaults,
                                      FrameClock::create(harness.executor), environment());
    }

    // The settings object goes both to the services and to the fake bar, so the commands and the
    // bar look at the same state. Keep the returned pointer: the services do not own the bar, and
    // once it is released the whole group is empty.
    std::shared_ptr<testing::FakeMenuBar> withMenuBar() {
        services->menuBarSettings = std::make_shared<MenuBarSettings>(defaults, hasBattery);
        auto bar = std::make_shared<testing::FakeMenuBar>(services->menuBarSettings, hasBattery);
        services->menuBar = bar;
        return bar;
    }

    // The main, loop and erase work all use the harness executor, so none of it runs on a thread
    // the test does not control. The caller owns the folder.
    std::shared_ptr<HistoryController> withHistoryAt(const std::filesystem::path& folder) {
        HistoryController::Dependencies d;
        d.settings = settings;
        d.scheduler = harness.scheduler;
        d.main = harness.executor;
        d.timerFactory = harness.timers;
        d.loopQueue = harness.executor;
        d.eraseQueue = harness.executor;
        d.location = HistoryLocation(folder);
        services->history = std::make_shared<HistoryController>(std::move(d));
        return services->history;
    }

    std::shared_ptr<InsightsController> withInsights(std::shared_ptr<SilentNotifier> notifier) {
        InsightsController::Environment e;
        e.main = harness.executor;
        // Both clocks stand still and there is no recorder, so the controller works without
        // passing time or recorded history.
        e.monotonic = [] { return std::uint64_t{1}; };
        e.currentDate = [] { return 0.0; };
        e.recorder = [] { return std::shared_ptr<HistoryRecorder>(); };
        services->insights = InsightsController::make(InsightsFeeds::from(models, hasBattery),
                                                      settings, hasBattery, notifier, e);
        return services->insights;
    }

    std::shared_ptr<MetricsEndpoint> withEndpoint() {
        auto snapshots = LiveSnapshotService::create(models, nullptr, hasBattery, harness.executor);
        // The factory gives the endpoint a QuietListener whatever events it is passed. The tests
        // then ask hasListener whether the endpoint holds one.
        services->endpoint = MetricsEndpoint::create(
            snapshots, settings, harness.executor,
            [](LoopbackListener::Events) { return std::make_unique<QuietListener>(); });
        return services->endpoint;
    }
};

std::vector<PaletteCommand> ofCategory(const std::vector<PaletteCommand>& all, Category category) {
    std::vector<PaletteCommand> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [&](const PaletteCommand& c) { return c.category == category; });
    return out;
}

// The result refers into the given list. With a list built inside the call it is valid only until
// the end of that statement, so a command needed for longer is copied. An unknown id records a
// failure and returns an empty static command, which keeps the reference valid for the checks that
// follow.
const PaletteCommand& byID(const std::vector<PaletteCommand>& all, const std::string& id) {
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const PaletteCommand& c) { return c.id == id; });
    if (found == all.end()) {
        static const PaletteCommand missing;
        ADD_FAILURE() << "no command " << id;
        return missing;
    }
    return *found;
}

bool has(const std::vector<PaletteCommand>& all, const std::string& id) {
    return std::any_of(all.begin(), all.end(), [&](const PaletteCommand& c) { return c.id == id; });
}

// Not every command carries a function: processes.find has a kind of its own. The assertion leaves
// only this helper, so the calling test goes on after a mismatch.
void run(const PaletteCommand& command) {
    ASSERT_EQ(command.action.kind, PaletteCommand::Action::Kind::run) << command.id;
    command.action.run();
}

TEST(PaletteCatalog, PagesFollowTheSidebarWithCtrlDigitsAndThePowerRule) {
    struct Case {
        const char* id;
        const char* withBattery;
        const char* withoutBattery;
        std::optional<std::string> shortcut;
    };
    // Only the battery page has two titles; its id and shortcut stay the same. The first nine
    // pages take the digits in order, so index i has Ctrl+(i+1), and the last three have no
    // shortcut.
    const std::vector<Case> cases{
        {"page.overview", "Overview", "Overview", "Ctrl+1"},
        {"page.cpu", "CPU", "CPU", "Ctrl+2"},
        {"page.gpu", "GPU & Neural Engine", "GPU & Neural Engine", "Ctrl+3"},
        {"page.memory", "Memory", "Memory", "Ctrl+4"},
        {"page.disk", "Disk", "Disk", "Ctrl+5"},
        {"page.network", "Network", "Network", "Ctrl+6"},
        {"page.sensors", "Sensors", "Sensors", "Ctrl+7"},
        {"page.battery", "Battery & Power", "Power", "Ctrl+8"},
        {"page.processes", "Processes", "Processes", "Ctrl+9"},
        {"page.history", "History", "History", std::nullopt},
        {"page.insights", "Insights & Alerts", "Insights & Alerts", std::nullopt},
        {"page.settings", "Settings", "Settings", std::nullopt},
    };
    for (bool battery : {true, false}) {
        SCOPED_TRACE(battery ? "battery" : "no battery");
        CatalogFixture f;
        f.hasBattery = battery;
        auto session = f.session();
        const auto pages = PaletteCommand::pageCommands(*session);
        // Must stop the test on a mismatch, since the loop indexes both lists with the same
        // counter.
        ASSERT_EQ(pages.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].id);
            EXPECT_EQ(pages[i].id, cases[i].id);
            EXPECT_EQ(pages[i].title, battery ? cases[i].withBattery : cases[i].withoutBattery);
            EXPECT_EQ(pages[i].shortcut, cases[i].shortcut);
            EXPECT_EQ(pages[i].category, Category::page);
            EXPECT_EQ(pages[i].isChecked, i == 0);  // the stored selection is none: overview
        }
    }
}

TEST(PaletteCatalog, PageActionsSelectAndForgetAClosedSession) {
    CatalogFixture f;
    auto session = f.session();
    auto pages = PaletteCommand::pageCommands(*session);
    run(byID(pages, "page.memory"));
    EXPECT_EQ(session->selection(), DesktopSection::memory);
    // Reads a fresh list, because the check marks in the old one still show the selection from
    // when it was built.
    EXPECT_TRUE(byID(PaletteCommand::pageCommands(*session), "page.memory").isChecked);

    // The old list outlives the session. Its actions must neither keep the session alive nor fail
    // once it is gone.
    session->tearDown();
    session.reset();
    run(byID(pages, "page.cpu"));  // nothing to act on, nothing happens
}

TEST(PaletteCatalog, HistoryGroupOnlyWithAController) {
    CatalogFixture f;
    // Made before the controller is added, so it shows the group is absent and not merely
    // disabled.
    auto without = f.session();
    EXPECT_TRUE(PaletteCommand::historyCommands(*without).empty());

    testing::TemporaryDirectory folder;
    f.withHistoryAt(folder.path());
    auto session = f.session();
    const auto history = PaletteCommand::historyCommands(*session);
    std::vector<std::string> ids;
    std::vector<std::string> titles;
    for (const auto& c : history) {
        ids.push_back(c.id);
        titles.push_back(c.title);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"history.range.fiveMinutes",
                                             "history.range.fifteenMinutes", "history.range.hour",
                                             "history.range.sixHours", "history.range.day",
                                             "history.recording", "history.delete"}));
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Show Last 5 Min", "Show Last 15 Min", "Show Last 1 Hour",
                                        "Show Last 6 Hours", "Show Last 24 Hours", "Record History",
                                        "Delete History…"}));
    // Asks the controller for its current range instead of naming one, so the check does not
    // depend on which range is the default.
    EXPECT_EQ(byID(history, "history.range." + std::string(rawValue(session->history->range())))
                  .isChecked,
              true);

    // A range shows the History page at that range.
    run(byID(history, "history.range.sixHours"));
    // One command does two things: it sets the range on the controller and moves the window to the
    // History page.
    EXPECT_EQ(session->history->range(), HistoryRange::sixHours);
    EXPECT_EQ(session->selection(), DesktopSection::history);
    EXPECT_TRUE(
        byID(PaletteCommand::historyCommands(*session), "history.range.sixHours").isChecked);
}

TEST(PaletteCatalog, DeleteHistoryNeedsSomethingRecordedAndAsksFirst) {
    CatalogFixture f;
    testing::TemporaryDirectory folder;
    f.withHistoryAt(folder.path());
    auto session = f.session();
    EXPECT_EQ(byID(PaletteCommand::historyCommands(*session), "history.delete").disabledReason,
              std::optional<std::string>("Nothing recorded"));

    // Filler of 8192 bytes is enough for the command to count something as recorded, though it is
    // not a database. The stream closes within this statement, so the size is on disk before the
    // list below is built.
    std::ofstream(folder.path() / "history.sqlite") << std::string(8192, 'x');
    const auto history = PaletteCommand::historyCommands(*session);
    // Refers into the history list, which therefore has to stay alive while the command is used.
    const PaletteCommand& erase = byID(history, "history.delete");
    EXPECT_EQ(erase.disabledReason, std::nullopt);
    // Running it just opens Settings and raises the confirmation flag.
    run(erase);
    EXPECT_EQ(session->selection(), DesktopSection::settings);
    EXPECT_TRUE(session->confirmsHistoryDelete());
    // Nothing is deleted before the window's confirmation.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "history.sqlite"));
}

TEST(PaletteCatalog, RecordingToggleActsOnlyWhenTheSettingDiffers) {
    CatalogFixture f;
    testing::TemporaryDirectory folder;
    auto controller = f.withHistoryAt(folder.path());
    f.settings->setHistoryEnabled(true);
    auto session = f.session();
    // Copied out of the temporary list, because the command is run after the setting has changed.
    const PaletteCommand stop =
        byID(PaletteCommand::historyCommands(*session), "history.recording");
    EXPECT_EQ(stop.title, "Stop Recording History");
    EXPECT_EQ(stop.symbol, "stop.circle");

    // Meanwhile the setting reached the target: running changes nothing.
    f.settings->setHistoryEnabled(false);
    int notices = 0;
    // Observes only from here, so the change just above is not counted and any notice would come
    // from the command. The token is held in a variable to keep the observation in place.
    auto token = f.settings->observe(AppSettings::Property::historyEnabled,
                                     testing::whileTestRuns([&] { ++notices; }));
    run(stop);
    EXPECT_FALSE(f.settings->historyEnabled());
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(controller->recorder(), nullptr);

    const PaletteCommand record =
        byID(PaletteCommand::historyCommands(*session), "history.recording");
    EXPECT_EQ(record.title, "Record History");
    EXPECT_EQ(record.symbol, "record.circle");
}

TEST(PaletteCatalog, MenuBarGroupFollowsItemsStylesAndTheCompactItem) {
    CatalogFixture f;
    auto bar = f.withMenuBar();
    auto session = f.session();
    MenuBarSettings& settings = *f.services->menuBarSettings;
    // Fixes one module on and one off, so that both wordings and the disabled reason can be seen
    // in the same list.
    settings.setEnabled(true, MenuBarModule::cpu);
    settings.setEnabled(false, MenuBarModule::network);

    auto group = PaletteCommand::menuBarCommands(*f.services);
    EXPECT_EQ(group.front().id, "menuBar.item.cpu");
    EXPECT_EQ(byID(group, "menuBar.item.cpu").title, "Hide CPU in Panel");
    EXPECT_EQ(byID(group, "menuBar.item.network").title, "Show Network in Panel");
    EXPECT_EQ(byID(group, "menuBar.style.cpu.glyphValue").title, "CPU Style: Icon and Value");
    EXPECT_EQ(byID(group, "menuBar.style.cpu.glyphValue").disabledReason, std::nullopt);
    EXPECT_EQ(byID(group, "menuBar.style.network.twoLine").disabledReason,
              std::optional<std::string>("Network is not in the panel"));
    // Without a stored style the default carries the check mark.
    EXPECT_TRUE(byID(group, "menuBar.style.network.twoLine").isChecked);
    EXPECT_FALSE(byID(group, "menuBar.style.network.glyphValue").isChecked);
    EXPECT_TRUE(byID(group, "menuBar.style.sensors.twoLine").isChecked);
    // Module order, each item before its styles, then compact and pause.
    std::vector<std::string> order;
    for (const auto& c : group) {
        order.push_back(c.id);
    }
    // The styles differ by module: network offers neither tinyBar nor miniPie, and battery has no
    // sparkline. A generic list for all modules would fail here.
    const std::vector<std::string> expected{"menuBar.item.cpu",
                                            "menuBar.style.cpu.glyphValue",
                                            "menuBar.style.cpu.sparkline",
                                            "menuBar.style.cpu.tinyBar",
                                            "menuBar.style.cpu.miniPie",
                                            "menuBar.item.memory",
                                            "menuBar.style.memory.glyphValue",
                                            "menuBar.style.memory.sparkline",
                                            "menuBar.style.memory.tinyBar",
                                            "menuBar.style.memory.miniPie",
                                            "menuBar.item.network",
                                            "menuBar.style.network.twoLine",
                                            "menuBar.style.network.glyphValue",
                                            "menuBar.style.network.sparkline",
                                            "menuBar.item.battery",
                                            "menuBar.style.battery.glyphValue",
                                            "menuBar.style.battery.tinyBar",
                                            "menuBar.style.battery.miniPie",
                                            "menuBar.item.sensors",
                                            "menuBar.style.sensors.twoLine",
                                            "menuBar.style.sensors.glyphValue",
                                            "menuBar.compact",
                                            "menuBar.pause"};
    EXPECT_EQ(order, expected);

    run(byID(group, "menuBar.item.network"));
    run(byID(group, "menuBar.style.cpu.sparkline"));
    run(byID(group, "menuBar.compact"));
    run(byID(group, "menuBar.pause"));
    // The fake records the calls it receives, in order. This shows that the commands go through
    // the bar controller with the intended target state, such as show or on.
    EXPECT_EQ(bar->calls, (std::vector<std::string>{"show network", "style cpu sparkline",
                                                    "compact on", "pause"}));
    // Needs a new list: the pause took effect on the bar, and the title is worked out when the
    // list is built.
    EXPECT_EQ(byID(PaletteCommand::menuBarCommands(*f.services), "menuBar.pause").title,
              "Resume Panel Sampling");

    // The compact item disables every item and style command.
    settings.setCompactEnabled(true);
    group = PaletteCommand::menuBarCommands(*f.services);
    for (const auto& c : group) {
        SCOPED_TRACE(c.id);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (c.id.rfind("menuBar.item.", 0) == 0 || c.id.rfind("menuBar.style.", 0) == 0) {
            EXPECT_EQ(c.disabledReason, std::optional<std::string>("The compact item is on"));
        } else {
            // Compact and pause must stay usable, or the compact item could not be turned off
            // again from the palette.
            EXPECT_EQ(c.disabledReason, std::nullopt);
        }
    }
    EXPECT_EQ(byID(group, "menuBar.compact").title, "Stop Using Compact Item");
}

TEST(PaletteCatalog, MenuBarGroupWithoutBatteryOrWithoutController) {
    CatalogFixture f;
    // Set before withMenuBar, which gives the flag to both the settings and the fake bar.
    f.hasBattery = false;
    auto bar = f.withMenuBar();
    auto group = PaletteCommand::menuBarCommands(*f.services);
    for (const auto& c : group) {
        // Looks for the word anywhere in the id, so it covers the item command as well as its
        // styles.
        EXPECT_EQ(c.id.find("battery"), std::string::npos) << c.id;
    }
    auto command = byID(group, "menuBar.pause");
    // Releases the last owner. The new list is then empty, and the command copied earlier must
    // find its target gone and do nothing.
    bar.reset();  // the status bar is gone
    EXPECT_TRUE(PaletteCommand::menuBarCommands(*f.services).empty());
    run(command);  // held weakly: nothing to call
}

TEST(PaletteCatalog, InsightsCommandsFlipTheirSettings) {
    CatalogFixture f;
    EXPECT_TRUE(PaletteCommand::insightsCommands(*f.services).empty());
    auto notifier = std::make_shared<SilentNotifier>();
    auto insights = f.withInsights(notifier);
    // Sets both to off first, since the titles name the opposite of the current state and would
    // otherwise depend on the defaults.
    f.settings->setInsightsInBackground(false);
    f.settings->setInsightNotifications(false);

    auto group = PaletteCommand::insightsCommands(*f.services);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0].title, "Analyze in Background");
    EXPECT_EQ(group[1].title, "Turn On Alert Notifications");
    EXPECT_EQ(group[1].symbol, "bell");
    int notices = 0;
    auto token = insights->observers().add(testing::whileTestRuns([&] { ++notices; }));
    run(group[0]);
    run(group[1]);
    // Runs what was posted to the executor before the results are checked.
    f.harness.executor->runUntilIdle();
    EXPECT_TRUE(f.settings->insightsInBackground());
    EXPECT_TRUE(f.settings->insightNotifications());
    // Asks for at least one notice, not an exact number: observers must hear of the change, but
    // how often is left open.
    EXPECT_GE(notices, 1);

    group = PaletteCommand::insightsCommands(*f.services);
    EXPECT_EQ(group[0].title, "Stop Analyzing in Background");
    EXPECT_EQ(group[1].title, "Turn Off Alert Notifications");
    EXPECT_EQ(group[1].symbol, "bell.slash");
}

TEST(PaletteCatalog, EndpointCommandStoresAndStartsOrStops) {
    CatalogFixture f;
    // Without an endpoint service there is no command at all.
    EXPECT_TRUE(PaletteCommand::integrationCommands(*f.services).empty());
    auto endpoint = f.withEndpoint();
    f.settings->setEndpointEnabled(false);
    auto group = PaletteCommand::integrationCommands(*f.services);
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group[0].title, "Turn On Metrics Endpoint");
    run(group[0]);
    // The setting and the listener are checked together, because the command has to store the
    // choice and also act on it right away. The second half checks the same pair in the other
    // direction.
    EXPECT_TRUE(f.settings->endpointEnabled());
    EXPECT_TRUE(endpoint->hasListener());

    group = PaletteCommand::integrationCommands(*f.services);
    EXPECT_EQ(group[0].title, "Turn Off Metrics Endpoint");
    run(group[0]);
    EXPECT_FALSE(f.settings->endpointEnabled());
    EXPECT_FALSE(endpoint->hasListener());
}

TEST(PaletteCatalog, AppearanceListsDensitiesThenPalettesWithTheCurrentChecked) {
    CatalogFixture f;
    f.settings->setDensity(Theme::Density::compact);
    f.settings->setChartPalette(Theme::ChartPalette::monochrome);
    const auto group = PaletteCommand::appearanceCommands(f.settings);
    struct Row {
        const char* id;
        const char* title;
        bool checked;
    };
    // Exactly one density and one palette are checked, and neither is the first of its kind, so a
    // mark that simply stayed on the first row would be noticed.
    const std::vector<Row> rows{
        {"appearance.density.comfortable", "Density: Comfortable", false},
        {"appearance.density.compact", "Density: Compact", true},
        {"appearance.palette.standard", "Chart Colors: Standard", false},
        {"appearance.palette.colorBlindSafe", "Chart Colors: Color-Blind Safe", false},
        {"appearance.palette.monochrome", "Chart Colors: Monochrome", true},
    };
    ASSERT_EQ(group.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(group[i].id, rows[i].id);
        EXPECT_EQ(group[i].title, rows[i].title);
        EXPECT_EQ(group[i].isChecked, rows[i].checked);
    }
    // Runs two rows that are not checked, indexes 0 and 3, so both settings have to change for the
    // expectations to hold.
    run(group[0]);
    run(group[3]);
    EXPECT_EQ(f.settings->density(), Theme::Density::comfortable);
    EXPECT_EQ(f.settings->chartPalette(), Theme::ChartPalette::colorBlindSafe);
}

TEST(PaletteCatalog, AppCommandsFollowTheWelcomeOpenerAndTheUpdater) {
    CatalogFixture f;
    // With neither a welcome opener nor an updater the group is empty.
    EXPECT_TRUE(PaletteCommand::appCommands(*f.services).empty());

    int welcomes = 0;
    // The counter is captured by reference and is read after the commands have run.
    f.services->showWelcome = [&] { ++welcomes; };
    auto updates = std::make_shared<FakeUpdates>();
    f.services->updates = updates;
    auto group = PaletteCommand::appCommands(*f.services);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0].id, "app.welcome");
    EXPECT_EQ(group[0].title, "Welcome to Quillmere");
    EXPECT_EQ(group[1].title, "Check for Updates…");
    EXPECT_EQ(group[1].disabledReason, std::nullopt);
    run(group[0]);
    run(group[1]);
    EXPECT_EQ(welcomes, 1);
    EXPECT_EQ(updates->checks, 1);

    // The two values act separately: the version found changes the title, and canCheck alone
    // decides the disabled reason. Both show up only in a new list.
    updates->canCheck = false;
    updates->version = "2.1";
    group = PaletteCommand::appCommands(*f.services);
    EXPECT_EQ(group[1].title, "Update to Quillmere 2.1…");
    EXPECT_EQ(group[1].disabledReason, std::optional<std::string>("Checking for updates"));
}

TEST(PaletteCatalog, OverviewTilesInConfigurationOrderAndReset) {
    CatalogFixture f;
    auto configuration = std::make_shared<OverviewConfiguration>(f.defaults, true);
    // Hides one tile and moves another, so the list differs from the default in visibility and in
    // order.
    configuration->setVisible(DashboardModule::processes, false);
    configuration->move(DashboardModule::network, DashboardModule::cpu);
    // Taken after the changes, so the loop below compares with the changed order and not the
    // default one.
    const auto tiles = configuration->tiles();

    const auto group = PaletteCommand::overviewCommands(configuration);
    // One command for each tile plus the reset at the end. Hidden tiles are included, as they need
    // a command that shows them again.
    ASSERT_EQ(group.size(), tiles.size() + 1);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(group[i].id, "overview.tile." + std::string(rawValue(tiles[i].module)));
    }
    EXPECT_EQ(byID(group, "overview.tile.processes").title, "Show Top Processes Tile");
    EXPECT_EQ(byID(group, "overview.tile.cpu").title, "Hide CPU Tile");
    EXPECT_EQ(group.back().id, "overview.reset");

    run(byID(group, "overview.tile.processes"));
    EXPECT_TRUE(std::any_of(
        configuration->tiles().begin(), configuration->tiles().end(),
        [](const TileConfig& t) { return t.module == DashboardModule::processes && t.isVisible; }));
    run(group.back());
    // Reset undoes both the move and the visibility changes, so the whole list is compared with
    // the defaults for a machine with a battery.
    EXPECT_EQ(configuration->tiles(), OverviewConfiguration::defaultTiles(true));
}

// The app lives in a desktop panel (GNOME calls its own the top bar): no
// title, group or reason a person reads in the palette or in Settings
// speaks of a menu bar, in any state of the items.
TEST(PaletteCatalog, NoTextAPersonReadsSaysMenuBar) {
    // Lowercases before searching, so capitals make no difference. Taking unsigned char matters
    // because titles contain the ellipsis, whose UTF-8 bytes may be negative as plain char, and
    // tolower is not defined for such values.
    const auto saysMenuBar = [](std::string_view text) {
        std::string lower(text);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower.find("menu bar") != std::string::npos ||
               lower.find("menubar") != std::string::npos;
    };
    CatalogFixture f;
    auto bar = f.withMenuBar();
    auto session = f.session();
    MenuBarSettings& settings = *f.services->menuBarSettings;
    // Goes through all four combinations of compact and paused, since both alter titles or
    // reasons.
    for (const bool compact : {false, true}) {
        for (const bool paused : {false, true}) {
            settings.setCompactEnabled(compact);
            // An item that is off brings the "not in the panel" reason into the list while the
            // compact item is off.
            settings.setEnabled(false, MenuBarModule::network);
            bar->setPaused(paused);
            for (const PaletteCommand& c : PaletteCommand::catalog(*session, true)) {
                EXPECT_FALSE(saysMenuBar(c.title)) << c.title;
                EXPECT_FALSE(saysMenuBar(title(c.category))) << title(c.category);
                // A missing reason becomes an empty string, which never matches. The dereference
                // is evaluated only on failure, when there must have been a reason.
                EXPECT_FALSE(saysMenuBar(c.disabledReason.value_or(""))) << *c.disabledReason;
            }
        }
    }
    using Section = SettingsPageModel::Section;
    for (const Section section : {Section::general, Section::menuBar, Section::history,
                                  Section::endpoint, Section::updates, Section::appearance}) {
        EXPECT_FALSE(saysMenuBar(SettingsPageModel::title(section)))
            << SettingsPageModel::title(section);
    }
}

TEST(PaletteCatalog, WholeCatalogOrderTailAndInvariants) {
    CatalogFixture f;
    auto bar = f.withMenuBar();
    auto session = f.session();

    // The second argument stands for the Option key being held.
    auto all = PaletteCommand::catalog(*session, false);
    EXPECT_EQ(all.back().id, "processes.find");
    EXPECT_EQ(all.back().action.kind, PaletteCommand::Action::Kind::findProcess);
    // The debug command needs both the Option key and an opener.
    EXPECT_EQ(PaletteCommand::catalog(*session, true).back().id, "processes.find");
    int opened = 0;
    f.services->showSelfMonitor = [&] { ++opened; };
    // An opener alone is not enough: without the key the catalog ends as before.
    EXPECT_EQ(PaletteCommand::catalog(*session, false).back().id, "processes.find");
    all = PaletteCommand::catalog(*session, true);
    EXPECT_EQ(all.back().id, "debug.selfMonitor");
    EXPECT_EQ(all.back().title, "Show Self-Monitor");
    run(all.back());
    EXPECT_EQ(opened, 1);

    // Groups in palette order; the test session's overview is no tile
    // configuration, so it has no overview group; no Dock command on Linux.
    std::vector<Category> seen;
    std::set<std::string> ids;
    for (const PaletteCommand& c : all) {
        // Notes a category whenever it differs from the one before. A group split in two would
        // therefore appear twice and fail the comparison below.
        if (seen.empty() || seen.back() != c.category) {
            seen.push_back(c.category);
        }
        // insert reports false for an id that is already in the set, so this catches duplicates
        // across groups, not just within one.
        EXPECT_TRUE(ids.insert(c.id).second) << "twice: " << c.id;
        EXPECT_TRUE(c.isRecorded) << c.id;
        // Says that only pages may have a shortcut, not that all do. For History both sides are
        // false and it passes; a panel command with a shortcut would compare true with false and
        // fail.
        EXPECT_EQ(c.shortcut.has_value(), c.category == Category::page && c.shortcut) << c.id;
        EXPECT_FALSE(c.title.empty()) << c.id;
    }
    // History, insights and the metrics endpoint are missing because this fixture adds none of
    // their services, and the app group because there is neither an updater nor a welcome opener.
    EXPECT_EQ(seen, (std::vector<Category>{Category::page, Category::menuBar, Category::appearance,
                                           Category::processes, Category::debug}));
    EXPECT_FALSE(has(all, "app.showInDock"));
    EXPECT_TRUE(ofCategory(all, Category::overview).empty());
}

}  // namespace
}  // namespace quillmere
