/*
 * Checks the logic behind the settings page without any widgets: the login item, the menu bar
 * rows, history recording and deletion, the endpoint's port, updates and appearance. Tests call
 * the page model as the controls would, drain the executor with run where work is queued, and then
 * look at the settings, the fakes and the model's own answers. Listener results are raised by hand
 * through the fixture's log, so a port counts as bound only when a test says so. Several tests are
 * tables whose rows share one fixture and reset what the row before left.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "App/Desktop/DeleteHistoryConfirmation.h"
#include "App/Shell/LaunchAtLoginModel.h"
#include "App/Shell/MenuBarStyleSample.h"
#include "App/Shell/SettingsPageModel.h"
#include "tests/Shell/SettingsFixture.h"
#include "tests/Support/TestObserver.h"

namespace quillmere {
namespace {

using Section = SettingsPageModel::Section;
using testing::FakeLoginItem;

// --- Launch at login. ---

TEST(LaunchAtLoginModelTests, FollowsTheSystemAndExplainsFailedChanges) {
    // The first three values after the name set up the fake system, act is what the user does, and
    // the last three are what the model must then report.
    struct Case {
        const char* name;
        LoginItemStatus system;
        // What the system reports once an enabling has gone through; a row where the change fails
        // does not reach it.
        LoginItemStatus afterEnable;
        bool fails;
        std::function<void(LaunchAtLoginModel&)> act;
        LoginItemStatus status;
        bool isEnabled;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases = {
        {"made but not refreshed reads off whatever the system says", LoginItemStatus::enabled,
         LoginItemStatus::enabled, false, [](auto&) {}, LoginItemStatus::disabled, false,
         std::nullopt},
        {"a refresh reads the registration", LoginItemStatus::enabled, LoginItemStatus::enabled,
         false, [](auto& m) { m.refresh(); }, LoginItemStatus::enabled, true, std::nullopt},
        {"an item still to be approved reads as on", LoginItemStatus::disabled,
         LoginItemStatus::requiresApproval, false, [](auto& m) { m.setEnabled(true); },
         LoginItemStatus::requiresApproval, true, std::nullopt},
        {"a refused registration explains itself", LoginItemStatus::disabled,
         LoginItemStatus::enabled, true, [](auto& m) { m.setEnabled(true); },
         LoginItemStatus::disabled, false, "Quillmere could not be set to open at login."},
        {"a refused removal stays on when the system still has the item", LoginItemStatus::enabled,
         LoginItemStatus::enabled, true,
         [](auto& m) {
             // A model that has not refreshed reads off, whatever the system holds. Refreshing
             // first makes this a real change from on to off, which the system then refuses.
             m.refresh();
             m.setEnabled(false);
         },
         LoginItemStatus::enabled, true, "Quillmere could not be stopped from opening at login."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = std::make_shared<FakeLoginItem>();
        item->system = c.system;
        item->afterEnable = c.afterEnable;
        item->fails = c.fails;
        LaunchAtLoginModel model(item);
        c.act(model);
        EXPECT_EQ(model.status().get(), c.status);
        EXPECT_EQ(model.isEnabled(), c.isEnabled);
        EXPECT_EQ(model.errorMessage().get(), c.message);
    }
}

// A refresh reads the system's status again but is no answer to the failed change, so it must not
// wipe the explanation before the user has seen it.
TEST(LaunchAtLoginModelTests, TheMessageStaysThroughRefreshesUntilAChangeSucceeds) {
    auto item = std::make_shared<FakeLoginItem>();
    item->fails = true;
    LaunchAtLoginModel model(item);
    model.setEnabled(true);
    model.refresh();
    EXPECT_TRUE(model.errorMessage().get().has_value());
    item->fails = false;
    model.setEnabled(true);
    EXPECT_EQ(model.errorMessage().get(), std::nullopt);
    EXPECT_TRUE(model.isEnabled());
}

// --- The page. ---

class SettingsPageModelTest : public ::testing::Test, protected testing::SettingsFixture {
protected:
    // Builds a model over the services as they stand now. Tests that replace or remove a service
    // do so first and then make a new model.
    std::shared_ptr<SettingsPageModel> make() { return SettingsPageModel::create(services); }

    // Writes filler and not a real database, which is enough where just the file's size matters.
    // The directory has to be created first, as ofstream does not create one. The temporary stream
    // closes at the end of the statement, so the full size is on disk when the method returns.
    void writeHistoryFile(std::size_t bytes) {
        std::filesystem::create_directories(location.directory());
        std::ofstream(location.databaseURL(), std::ios::binary) << std::string(bytes, 'x');
    }
};

TEST_F(SettingsPageModelTest, SectionsFollowTheServicesThatExist) {
    const std::vector<Section> all{Section::general, Section::menuBar, Section::history,
                                   Section::endpoint, Section::updates, Section::appearance};
    EXPECT_EQ(make()->sections(), all);

    // Removing a service removes its section and leaves the order of the others alone. General,
    // menu bar and appearance do not depend on these three.
    services->updates = nullptr;
    services->endpoint = nullptr;
    services->history = nullptr;
    EXPECT_EQ(make()->sections(),
              (std::vector<Section>{Section::general, Section::menuBar, Section::appearance}));
}

TEST_F(SettingsPageModelTest, ModuleRowsFollowTheMenuBarSettings) {
    auto model = make();
    std::vector<std::string> titles;
    for (const auto& row : model->moduleRows()) {
        titles.push_back(row.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"CPU", "Memory", "Network", "Battery", "Sensors"}));

    // A copy of the rows as they are now. It does not follow later changes, so the checks below
    // ask the model again after each one.
    const auto rows = model->moduleRows();
    EXPECT_EQ(rows[0].pickerName, "CPU style");
    EXPECT_EQ(rows[0].switchName, "Show CPU");
    std::vector<std::string> networkStyles;
    for (const auto& [style, name] : rows[2].styleOptions) {
        networkStyles.push_back(name);
    }
    EXPECT_EQ(networkStyles, (std::vector<std::string>{"Two Lines", "Icon and Value", "Sparkline"}));

    // An item switched off: dimmed preview, no style choice, switch still usable.
    model->setModuleEnabled(MenuBarModule::memory, false);
    // Row 1 is Memory in the order checked above. Its row stays enabled while its picker is not,
    // because the row holds the switch that turns the item back on.
    const auto memory = model->moduleRows()[1];
    EXPECT_FALSE(memory.enabled);
    EXPECT_DOUBLE_EQ(memory.previewOpacity, 0.4);
    EXPECT_FALSE(memory.pickerEnabled);
    EXPECT_TRUE(memory.rowEnabled);

    // The compact item disables every row, not its own toggle.
    model->setCompactEnabled(true);
    for (const auto& row : model->moduleRows()) {
        EXPECT_FALSE(row.rowEnabled) << row.title;
    }
    EXPECT_TRUE(model->compactEnabled());

    // The compact item is still on and the rows are disabled, yet the style is stored: the
    // disabled state is for the controls to honour, and the model does not refuse the call.
    model->setModuleStyle(MenuBarModule::cpu, ItemStyle::miniPie);
    EXPECT_EQ(menuBarSettings->style(MenuBarModule::cpu), ItemStyle::miniPie);
}

TEST_F(SettingsPageModelTest, WithoutBatteryOrMenuBar) {
    // The second argument is false here and true in the fixture. Without a battery its row is left
    // out, so five rows become four.
    auto noBattery = std::make_shared<testing::FakeMenuBar>(menuBarSettings, false);
    services->menuBar = noBattery;
    EXPECT_EQ(make()->moduleRows().size(), 4u);

    // With no menu bar at all the model offers no rows and no notice, and a request for the
    // compact item must leave the stored setting unchanged.
    services->menuBar.reset();
    auto model = make();
    EXPECT_TRUE(model->moduleRows().empty());
    EXPECT_EQ(model->clippingNotice(), std::nullopt);
    model->setCompactEnabled(true);
    EXPECT_FALSE(menuBarSettings->compactEnabled());
}

TEST_F(SettingsPageModelTest, ClippingNoticeOffersTheCompactItemOnlyWhenTheMessageDoes) {
    auto model = make();
    EXPECT_EQ(model->clippingNotice(), std::nullopt);

    ClippingState hidden;
    hidden.itemCount = 3;
    hidden.hiddenCount = 1;
    // Set after the model was made: the notice follows the menu bar's current state.
    menuBar->clipping().setState(hidden);
    // The expected text comes from the state itself, so this checks that the model passes the
    // message on, whatever its wording.
    const auto message = hidden.message();
    ASSERT_TRUE(message.text.has_value());
    auto notice = model->clippingNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->text, *message.text);
    EXPECT_EQ(notice->actionTitle.has_value(), message.offersCompactItem);

    // With the compact item already in use and itself hidden, a button that offers it would lead
    // nowhere. A notice whose message makes no such offer must carry no action title.
    ClippingState compactHidden;
    compactHidden.itemCount = 1;
    compactHidden.hiddenCount = 1;
    compactHidden.isCompactItem = true;
    menuBar->clipping().setState(compactHidden);
    if (const auto n = model->clippingNotice(); n && !compactHidden.message().offersCompactItem) {
        EXPECT_EQ(n->actionTitle, std::nullopt);
    }
}

TEST_F(SettingsPageModelTest, ApprovalRowAndLoginMessage) {
    // The system accepts the item but wants the user's approval. That counts as on, and adds the
    // approval row.
    loginItem->afterEnable = LoginItemStatus::requiresApproval;
    auto model = make();
    EXPECT_FALSE(model->showsApprovalRow());
    model->setLaunchAtLogin(true);
    EXPECT_TRUE(model->launchAtLoginOn());
    EXPECT_TRUE(model->showsApprovalRow());

    // Approved in the meantime: the page reads it when shown again.
    loginItem->system = LoginItemStatus::enabled;
    // A change made outside the app sends the model no notice here; the refresh is what reads it.
    model->refreshOnAppear();
    EXPECT_FALSE(model->showsApprovalRow());
    EXPECT_TRUE(model->launchAtLoginOn());
}

TEST_F(SettingsPageModelTest, RecordHistoryStartsAndStopsTheController) {
    auto model = make();
    int notices = 0;
    // The callback writes to a local counter, so the subscription is cancelled before the test
    // returns. The same holds for the other tests that observe.
    auto token = model->observe(testing::whileTestRuns([&] { ++notices; }));

    model->setRecordHistory(true);
    // The controller acts on the setting through the executor, so the recorder is there only after
    // a drain.
    run();
    EXPECT_TRUE(settings->historyEnabled());
    EXPECT_NE(history->recorder(), nullptr);
    EXPECT_TRUE(model->recordHistory());
    EXPECT_GT(notices, 0);

    // Kept to compare by identity: a restart would put a different recorder in its place, even
    // though recording would look the same from outside.
    auto recording = history->recorder();
    model->setRecordHistory(true);  // unchanged: nothing restarts
    EXPECT_EQ(history->recorder(), recording);

    model->setRecordHistory(false);
    run();
    EXPECT_FALSE(settings->historyEnabled());
    EXPECT_EQ(history->recorder(), nullptr);

    // Switching on again after a stop must work too, so stopping may not leave the controller
    // unusable.
    model->setRecordHistory(true);
    run();
    EXPECT_NE(history->recorder(), nullptr);
    token.cancel();
}

TEST_F(SettingsPageModelTest, HistoryStateLines) {
    struct Case {
        HistoryState state;
        // No value means the page shows no line at all, as for the two states that need no
        // explaining.
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {HistoryState::readOnly(9, 3),
         "The history file was saved by a newer version of Quillmere. It is kept as it is, and "
         "nothing new is saved."},
        {HistoryState::failed("disk I/O error"),
         "History cannot be saved right now. Recent readings stay available until Quillmere quits."},
        {HistoryState::stopped(), std::nullopt},
        {HistoryState::recording(), std::nullopt},
    };
    for (const auto& c : cases) {
        // The text for a failure is the same whatever the cause; the detail "disk I/O error" does
        // not reach the user.
        EXPECT_EQ(SettingsPageModel::historyStateText(c.state), c.text);
    }
}

TEST_F(SettingsPageModelTest, StoredSizeTexts) {
    // Zero has its own fixed text. Other sizes go through the shared formatter on the decimal
    // scale, where 2,500,000 bytes is two and a half million and not a multiple of 1024.
    EXPECT_EQ(SettingsPageModel::storedSizeText(0), "Zero KB");
    EXPECT_EQ(SettingsPageModel::storedSizeText(2'500'000),
              DisplayValue::fromBytes(2'500'000.0, ByteScale::decimal).text());
}

// The size is cleared by the deletion having happened, not by the button press. The model is not
// refreshed after the erase, so its fall to 0 must come from following the history's generation.
TEST_F(SettingsPageModelTest, DeletingFollowsTheGenerationNotTheClick) {
    writeHistoryFile(64 * 1024);
    auto model = make();
    EXPECT_EQ(model->historySize(), 0) << "read when the page shows, not when made";
    EXPECT_FALSE(model->canDeleteHistory());
    model->refreshOnAppear();
    EXPECT_GT(model->historySize(), 0);
    EXPECT_TRUE(model->canDeleteHistory());

    model->setConfirmDelete(true);
    EXPECT_TRUE(model->confirmDelete());
    // The actions work on the history controller and not on this page's model, so other windows
    // can offer the same deletion and the page still notices.
    const auto actions = DeleteHistoryConfirmation::actions(history);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].title, "Delete History");
    EXPECT_TRUE(actions[0].destructive);
    const auto generation = history->generation();
    actions[0].perform();
    // The dialog goes away before the erase has run. Dismissing it must not cancel the deletion
    // that perform has already asked for.
    model->setConfirmDelete(false);
    run();
    // The generation rises by one for one deletion, which is how observers tell that what they
    // have read is out of date.
    EXPECT_EQ(history->generation(), generation + 1);
    EXPECT_EQ(model->historySize(), 0);
    EXPECT_FALSE(model->canDeleteHistory());
}

TEST_F(SettingsPageModelTest, DeletingWhileRecordingKeepsRecordingAndTwoDeletionsRunInTurn) {
    auto model = make();
    model->setRecordHistory(true);
    run();
    ASSERT_NE(history->recorder(), nullptr);
    // Collects the generation at each notice. Getting 1 and then 2 shows that the two requests ran
    // one after the other and were not merged into one.
    std::vector<std::int64_t> generations;
    auto token = history->generationValue().observe(
        testing::whileTestRuns([&] { generations.push_back(history->generation()); }));

    DeleteHistoryConfirmation::actions(history)[0].perform();  // from this page
    DeleteHistoryConfirmation::actions(history)[0].perform();  // from the window's dialog
    run();
    EXPECT_EQ(generations, (std::vector<std::int64_t>{1, 2}));
    // The deletion may replace the recorder, so this asks just that there is one, and the setting
    // has to stay on as well.
    EXPECT_NE(history->recorder(), nullptr);
    EXPECT_TRUE(settings->historyEnabled());
    token.cancel();
}

TEST_F(SettingsPageModelTest, ConfirmationNeedsHistoryControl) {
    services->history = nullptr;
    auto model = make();
    // Without a history service there is nothing to delete, so the request to open the dialog is
    // ignored.
    model->setConfirmDelete(true);
    EXPECT_FALSE(model->confirmDelete());
    EXPECT_EQ(DeleteHistoryConfirmation::message(),
              "This removes the last 24 hours of history from this computer. It cannot be undone.");
}

TEST_F(SettingsPageModelTest, ApplyPortStoresOnlyUsablePortsAndMovesARunningListener) {
    // The listener's state when the port is committed: not serving, bound, or refused its port.
    enum class Before { off, listening, failed };
    // Leaving the field commits what was typed; Return also asks again for it.
    enum class Commit { leave, returnKey };
    struct Case {
        const char* name;
        Before before;
        long long typed;
        Commit commit;
        // The port the settings must hold afterwards. A refused value leaves 9273, the port each
        // case starts from.
        std::uint16_t stored;
        std::vector<std::uint16_t> starts;  // after the first
    };
    // The two ends of the range differ: anything below 1024 is refused and the old port kept,
    // while anything above 65535 is lowered to it, so 70000 becomes 65535. A listener is started
    // only if serving is on and either the port really changed or Return repeats a port that
    // failed. An empty list of starts means nothing was tried.
    const std::vector<Case> cases = {
        {"80 is refused", Before::off, 80, Commit::leave, 9273, {}},
        {"1023 is refused", Before::off, 1023, Commit::leave, 9273, {}},
        {"1024 is stored", Before::off, 1024, Commit::leave, 1024, {}},
        {"70000 is stored as the highest port", Before::off, 70000, Commit::leave, 65535, {}},
        {"a negative number is refused", Before::off, -5, Commit::leave, 9273, {}},
        {"the same port again does nothing", Before::listening, 9273, Commit::leave, 9273, {}},
        {"a new port moves the listener", Before::listening, 9300, Commit::leave, 9300, {9300}},
        // The failure's message asks for another port; choosing one tries it.
        {"a new port after a port in use is tried",
         Before::failed,
         9300,
         Commit::leave,
         9300,
         {9300}},
        {"a refused port after a failure tries nothing",
         Before::failed,
         80,
         Commit::leave,
         9273,
         {}},
        // The other program may have let the port go: Return tries it again.
        {"Return on the same port after a failure tries it again",
         Before::failed,
         9273,
         Commit::returnKey,
         9273,
         {9273}},
        {"leaving the field on the same port after a failure does nothing",
         Before::failed,
         9273,
         Commit::leave,
         9273,
         {}},
        {"Return on a new port after a failure tries it once",
         Before::failed,
         9300,
         Commit::returnKey,
         9300,
         {9300}},
        {"Return on a refused port after a failure tries nothing",
         Before::failed,
         80,
         Commit::returnKey,
         9273,
         {}},
        {"Return on the same port does not restart a listener",
         Before::listening,
         9273,
         Commit::returnKey,
         9273,
         {}},
        {"Return while serving is off starts nothing",
         Before::off,
         9273,
         Commit::returnKey,
         9273,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the row before: it may have stored another port, such as 65535, and its start
        // must not be counted in this one.
        settings->setEndpointPort(9273);
        endpoint->stop();
        listenerLog->starts.clear();
        auto model = make();
        if (c.before != Before::off) {
            // Serving has to be on first, because making the listener is what fills the log's
            // events. Calling ready or failed before that would reach no listener of this case.
            model->setServeMetrics(true);
            if (c.before == Before::listening) {
                listenerLog->events.ready(9273);
            } else {
                listenerLog->events.failed(
                    {LoopbackListener::Failure::Kind::addressInUse, "Address already in use"});
            }
            run();
            // Drops the first start on 9273, so the list holds just what the commit causes. For a
            // new port after a failure it goes from empty to 9300.
            listenerLog->starts.clear();
        }
        if (c.commit == Commit::returnKey) {
            model->submitPort(c.typed);
        } else {
            model->applyPort(c.typed);
        }
        run();
        EXPECT_EQ(settings->endpointPort(), c.stored);
        EXPECT_EQ(listenerLog->starts, c.starts);
        // Where a new start is expected, the case is played to its end: once the port is bound,
        // the address names it and an earlier failure's message is gone.
        if (!c.starts.empty()) {
            listenerLog->events.ready(c.stored);
            run();
            EXPECT_EQ(model->address(),
                      "http://127.0.0.1:" + std::to_string(c.stored) + "/metrics");
            EXPECT_EQ(model->endpointError(), std::nullopt);
        }
        // Leaves serving off, as the next case expects to find it.
        model->setServeMetrics(false);
    }
}

// At quit the endpoint stops first; the settings window closes after it and
// commits a port that was typed but not yet committed. That must bind nothing.
TEST_F(SettingsPageModelTest, APortCommittedWhileTheAppQuitsStartsNothing) {
    enum class Before { listening, failed };
    for (const Before before : {Before::listening, Before::failed}) {
        SCOPED_TRACE(before == Before::listening ? "listening" : "failed");
        // Stopping at quit is final for an endpoint, so the second round needs a new one. The
        // model is made after it, to pick up the new endpoint from the services.
        makeEndpoint();
        // The round before left serving switched on in the settings. Turning it off makes the
        // later setServeMetrics a real change that starts a listener.
        settings->setEndpointEnabled(false);
        settings->setEndpointPort(9273);
        auto model = make();
        model->setServeMetrics(true);
        if (before == Before::listening) {
            listenerLog->events.ready(9273);
        } else {
            listenerLog->events.failed(
                {LoopbackListener::Failure::Kind::addressInUse, "Address already in use"});
        }
        run();
        listenerLog->starts.clear();

        // The three commits cover a new port on leaving the field, the same port again with
        // Return, and another new port with Return. While the app runs, such commits can start a
        // listener; after this call none may.
        endpoint->stopAtQuit();
        model->applyPort(9300);
        model->submitPort(9300);
        model->submitPort(9400);
        run();
        EXPECT_EQ(listenerLog->starts, std::vector<std::uint16_t>{});
        EXPECT_FALSE(endpoint->hasListener());
        EXPECT_EQ(model->address(), std::nullopt);
        // The last value typed wins, so the next launch uses 9400.
        EXPECT_EQ(settings->endpointPort(), 9400) << "what was typed is still kept";
    }
}

TEST_F(SettingsPageModelTest, AddressShowsOnlyWhileListening) {
    auto model = make();
    int notices = 0;
    auto token = model->observe(testing::whileTestRuns([&] { ++notices; }));
    model->setServeMetrics(true);
    EXPECT_TRUE(settings->endpointEnabled());
    EXPECT_EQ(model->address(), std::nullopt) << "not until the port is bound";
    listenerLog->events.ready(9273);
    run();
    EXPECT_EQ(model->address(), "http://127.0.0.1:9273/metrics");

    model->applyPort(12345);
    // The old address goes as soon as the new port is applied, before the executor is drained. In
    // between nothing is bound to the new port, and an address shown then could not be opened.
    EXPECT_EQ(model->address(), std::nullopt);
    // The move made a new listener, whose callbacks have replaced the first one's in the log, so
    // this reports the second bind.
    listenerLog->events.ready(12345);
    run();
    EXPECT_EQ(model->address(), "http://127.0.0.1:12345/metrics");

    model->setServeMetrics(false);
    EXPECT_FALSE(settings->endpointEnabled());
    EXPECT_EQ(model->address(), std::nullopt);
    EXPECT_GT(notices, 0);
    token.cancel();
}

TEST_F(SettingsPageModelTest, UpdatesSectionReadsAndWritesTheUpdater) {
    auto model = make();
    int notices = 0;
    auto token = model->observe(testing::whileTestRuns([&] { ++notices; }));
    EXPECT_EQ(model->availableText(), std::nullopt);
    EXPECT_EQ(model->checkButtonTitle(), "Check Now");

    model->setAutomaticChecks(true);
    EXPECT_TRUE(updates->automatic);
    // The notice is given during the call itself, without a drain, and once for one change.
    EXPECT_EQ(notices, 1);

    // Set on the fake without a notice: the model asks the updater each time, so both texts change
    // at the next read.
    updates->version = "2.1";
    EXPECT_EQ(model->availableText(), "Quillmere 2.1 is available.");
    EXPECT_EQ(model->checkButtonTitle(), "Get Update…");

    updates->canCheck = false;
    EXPECT_FALSE(model->canCheck());
    // The model passes the check on even while canCheck is false, and the updater counts it.
    // Holding the user back is left to the button, which reads canCheck.
    model->checkForUpdates();
    EXPECT_EQ(updates->checks, 1);
    token.cancel();
}

TEST_F(SettingsPageModelTest, AppearanceWritesTheSettings) {
    auto model = make();
    model->setDensity(Theme::Density::compact);
    model->setChartPalette(Theme::ChartPalette::monochrome);
    EXPECT_EQ(settings->density(), Theme::Density::compact);
    EXPECT_EQ(settings->chartPalette(), Theme::ChartPalette::monochrome);
}

TEST(MenuBarStyleSampleTests, SampleReadingsPerModule) {
    const auto network = MenuBarStyleSample::sampleContent(MenuBarModule::network);
    EXPECT_EQ(network.symbol, "network");
    // Compared as display values built by the shared formatter, so the sample in the settings
    // looks like a real reading in the menu bar.
    EXPECT_EQ(network.value, DisplayValue::fromByteRate(1'200'000.0, ByteScale::decimal));
    EXPECT_EQ(network.secondary, DisplayValue::fromByteRate(34'000.0, ByteScale::decimal));
    EXPECT_EQ(network.sparkline.size(), 14u);

    const auto sensors = MenuBarStyleSample::sampleContent(MenuBarModule::sensors);
    // Sensors have no share of a whole, so there is neither a fraction nor a sparkline; the second
    // value is a fan speed.
    EXPECT_EQ(sensors.fraction, std::nullopt);
    EXPECT_TRUE(sensors.sparkline.empty());
    EXPECT_EQ(sensors.secondary, DisplayValue::fromRPM(1910.0));

    const auto battery = MenuBarStyleSample::sampleContent(MenuBarModule::battery);
    // The literal is a float like the stored fraction. The double 0.8 would not compare equal to
    // it.
    EXPECT_EQ(battery.fraction, 0.8F);
    EXPECT_TRUE(battery.sparkline.empty());
}

}  // namespace
}  // namespace quillmere
