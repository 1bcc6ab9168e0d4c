/*
 * Checks the welcome window in three layers: the texts it shows, the model that feeds them from
 * settings and services, and the controller that decides when the window opens and closes. The
 * controller tests swap the real window for a fake one that writes its calls to a journal shared
 * with the test, so the order of calls can be compared as one list. Delays and queued closes run
 * on the fixture's executor, so nothing happens later until a test advances it or runs it until
 * idle.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "App/Shell/WelcomeModel.h"
#include "App/Shell/WelcomeText.h"
#include "App/Shell/WelcomeWindowController.h"
#include "Platform/RecordingSinks.h"
#include "tests/Shell/SettingsFixture.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

TEST(WelcomeTextTests, HiddenItemsMessage) {
    const std::string tail =
        " If an item goes missing, use the Compact Item: it combines CPU and Memory into one.";
    struct Case {
        int count;
        bool notch;
        bool compact;
        std::string message;
    };
    // Only a panel that has hidden one of ours is said to hide items: the
    // others are told how panels differ (Xfce's adds a row).
    const std::string panels =
        "Some panels hide items that do not fit, as GNOME's top bar does; others make room, as "
        "Xfce's adds a row.";
    // The Compact Item decides first: with it on, neither the count of 5 nor the notch is
    // mentioned. Otherwise a count of zero or below gives the general text about panels, 1 is
    // spelled "One" and 12 is written in digits. The notch only picks which sentence explains the
    // hiding.
    const std::vector<Case> cases = {
        {0, false, false, panels + tail},
        {1, true, false,
         "One of Quillmere's items did not fit in the panel when Quillmere last checked. "
         "Your desktop hides items that do not fit beside the camera notch." +
             tail},
        {1, false, false,
         "One of Quillmere's items did not fit in the panel when Quillmere last checked. "
         "Your panel hides items that do not fit." +
             tail},
        {12, false, false,
         "12 of Quillmere's items did not fit in the panel when Quillmere last checked. "
         "Your panel hides items that do not fit." +
             tail},
        {-3, false, false, panels + tail},
        {5, true, true,
         "The Compact Item is on: CPU and Memory share one item, which needs less room."},
    };
    for (const auto& c : cases) {
        // Two rows have a count of 1 and so share a trace; the message in the failure tells them
        // apart, since only one of them names the camera notch.
        SCOPED_TRACE(c.count);
        EXPECT_EQ(WelcomeText::clippedItemsMessage(c.count, c.notch, c.compact), c.message);
    }
}

TEST(WelcomeTextTests, TheClickRowAlsoTellsHowToOpenThePopoverWhereAClickOpensTheMenu) {
    // GNOME Shell's tray opens the quick menu on a click and activates the
    // item only on a double-click; the row must hold there too.
    const WelcomeText::Gesture& click = WelcomeText::gestures.front();
    EXPECT_EQ(click.gesture, "Click");
    // These look for fragments rather than the whole sentence, so its wording can change as long
    // as both ways of opening are told.
    EXPECT_NE(click.result.find("Opens its popover"), std::string::npos);
    EXPECT_NE(click.result.find("double-click"), std::string::npos);
}

TEST(WelcomeTextTests, NotchNeedsBothAreasApart) {
    using Areas = WelcomeModel::ScreenAreas;
    // A notch is a gap between two areas of the same screen: 700 and 812 leave 112 between them,
    // while 820 is already past 812 and leaves none. No screens at all, or a screen with one area
    // or neither, means no notch.
    EXPECT_FALSE(WelcomeModel::anyScreenHasNotch({}));
    EXPECT_FALSE(WelcomeModel::anyScreenHasNotch({Areas{}, Areas{100.0, std::nullopt}}));
    EXPECT_TRUE(WelcomeModel::anyScreenHasNotch({Areas{}, Areas{700.0, 812.0}}));
    EXPECT_FALSE(WelcomeModel::anyScreenHasNotch({Areas{820.0, 812.0}}));
}

class WelcomeModelTest : public ::testing::Test, protected testing::SettingsFixture {
protected:
    // The callback captures the fixture and reads hidden when it is called, not when the model is
    // made, so a test can change the count afterwards and have refresh() pick it up.
    std::shared_ptr<WelcomeModel> make() {
        return WelcomeModel::create(services, [this] { return hidden; });
    }
    int hidden = 0;
};

TEST_F(WelcomeModelTest, RefreshReadsHiddenItemsAndTheCompactItemSilencesTheWarning) {
    auto model = make();
    EXPECT_EQ(model->clippedItems(), 0) << "nothing read before the first refresh";
    hidden = 2;
    model->refresh();
    EXPECT_EQ(model->clippedItems(), 2);
    EXPECT_TRUE(model->offersCompactItem());
    EXPECT_FALSE(model->hasNotch());

    // No refresh follows here: the switch alone has to withdraw the offer, although the last count
    // read is still 2.
    model->setCompactEnabled(true);
    EXPECT_FALSE(model->offersCompactItem());
    EXPECT_EQ(model->clippedMessage(),
              "The Compact Item is on: CPU and Memory share one item, which needs less room.");

    // The count goes back to zero before the Compact Item is turned off, so after the refresh the
    // offer stays away because nothing is hidden and not because of the switch.
    hidden = 0;
    model->setCompactEnabled(false);
    model->refresh();
    EXPECT_FALSE(model->offersCompactItem());
}

TEST_F(WelcomeModelTest, EnabledModules) {
    auto model = make();
    // Start from nothing enabled, so that the lists below hold only what this test turns on,
    // whatever the defaults are.
    for (MenuBarModule module : allMenuBarModules) {
        menuBarSettings->setEnabled(false, module);
    }
    EXPECT_TRUE(model->enabledModules().empty());

    // Sensors is turned on before CPU, yet CPU is expected first: the list keeps an order of its
    // own, not the order of switching.
    menuBarSettings->setEnabled(true, MenuBarModule::sensors);
    menuBarSettings->setEnabled(true, MenuBarModule::cpu);
    EXPECT_EQ(model->enabledModules(),
              (std::vector<MenuBarModule>{MenuBarModule::cpu, MenuBarModule::sensors}));

    // Without the menu bar the settings alone decide, battery included.
    services->menuBar.reset();
    menuBarSettings->setEnabled(true, MenuBarModule::battery);
    EXPECT_EQ(model->enabledModules(),
              (std::vector<MenuBarModule>{MenuBarModule::cpu, MenuBarModule::battery,
                                          MenuBarModule::sensors}));
    EXPECT_FALSE(model->hasMenuBar());
}

TEST_F(WelcomeModelTest, RememberTopProcessesCanAlwaysBeTurnedOff) {
    auto model = make();
    EXPECT_FALSE(model->canRememberProcesses());
    model->setRecordHistory(true);
    run();
    EXPECT_TRUE(model->canRememberProcesses());
    model->setRememberProcesses(true);
    run();
    // Recording is turned off while remembering is still on. The choice has to stay available
    // then, or there would be no way left to turn remembering off; only with both off does it go
    // away.
    model->setRecordHistory(false);
    run();
    EXPECT_TRUE(model->canRememberProcesses()) << "process names are still kept";
    model->setRememberProcesses(false);
    run();
    EXPECT_FALSE(model->canRememberProcesses());

    // With no history service there is nothing to remember processes in. A new model is made for
    // this, so the answer does not rest on what the first one saw.
    services->history = nullptr;
    EXPECT_FALSE(make()->canRememberProcesses());
}

TEST_F(WelcomeModelTest, EverySwitchStartsOff) {
    auto model = make();
    EXPECT_FALSE(model->recordHistory());
    EXPECT_FALSE(model->rememberProcesses());
    EXPECT_FALSE(model->analyzeInBackground());
    EXPECT_FALSE(model->sendNotifications());
    EXPECT_FALSE(model->launchAtLogin().isEnabled());
    EXPECT_FALSE(model->compactEnabled());
}

// --- The window's controller. ---

class FakeWelcomeWindow final : public WelcomeWindowHost {
public:
    // The journal is held by reference, so it has to outlive the window. The test adds its own
    // entries to the same list, which puts calls on the window and "overview" in one order.
    explicit FakeWelcomeWindow(std::vector<std::string>& journal) : journal_(journal) {}
    void installContent(std::shared_ptr<WelcomeModel>, std::function<void()> overview,
                        std::function<void()> done) override {
        // The model passed in is not kept, so the fake never prolongs its life. The two callbacks
        // are kept, and a test presses a button by calling them.
        journal_.push_back("install");
        onOpenOverview = std::move(overview);
        onDone = std::move(done);
    }
    void removeContent() override { journal_.push_back("remove"); }
    void center() override { journal_.push_back("center"); }
    void bringToFront() override { journal_.push_back("front"); }
    void close() override {
        journal_.push_back("close");
        // Closing reports back as a window would, through a weak pointer: once the controller is
        // gone, the close is still written down but nobody is told.
        if (auto live = events.lock()) {
            live->windowWillClose();
        }
    }

    std::weak_ptr<WelcomeWindowEvents> events;
    std::function<void()> onOpenOverview;
    std::function<void()> onDone;

private:
    std::vector<std::string>& journal_;
};

class WelcomeWindowControllerTest : public ::testing::Test, protected testing::SettingsFixture {
protected:
    void SetUp() override {
        WelcomeWindowController::Dependencies d;
        d.services = services;
        d.clippedItems = [] { return 0; };
        d.openOverview = [this] { journal.push_back("overview"); };
        d.main = executor;
        // Runs only when the controller wants a window, so "make" in the journal marks the moment
        // of creation and fake stays null until then.
        d.makeWindow = [this](std::weak_ptr<WelcomeWindowEvents> events) {
            journal.push_back("make");
            auto window = std::make_unique<FakeWelcomeWindow>(journal);
            window->events = std::move(events);
            // The caller gets ownership and the test keeps a plain pointer to press buttons with.
            // It is valid only as long as that window lives.
            fake = window.get();
            return window;
        };
        controller = WelcomeWindowController::create(std::move(d));
    }

    // Counts openings by the exact log line, so a change to that text has to be made here as well.
    std::size_t opened() const {
        std::size_t n = 0;
        for (const auto& line : logs.messages("welcome")) {
            n += line == "Welcome opened" ? 1 : 0;
        }
        return n;
    }

    LogCapture logs;
    std::vector<std::string> journal;
    FakeWelcomeWindow* fake = nullptr;
    // Declared after journal and so destroyed before it, while the reference held by the fake
    // window is still valid.
    std::shared_ptr<WelcomeWindowController> controller;
};

TEST_F(WelcomeWindowControllerTest, SkipsAtLoginAndOnceShown) {
    struct Case {
        const char* name;
        bool atLogin;
        bool shownBefore;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"at login, never shown", true, false, "Welcome skipped: launched at login"},
        {"at login and shown before: login wins", true, true, "Welcome skipped: launched at login"},
        {"an ordinary launch after the first", false, true, "Welcome skipped: shown before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One controller serves all the rows, and each row expects exactly one line in the log, so
        // the lines of the row before have to go.
        logs.clear();
        settings->setWelcomeShown(c.shownBefore);
        EXPECT_FALSE(controller->showIfNeeded(c.atLogin));
        // Five seconds is well past the delay of one second, so an opening that had been scheduled
        // anyway would show up here.
        executor->advance(5s);
        EXPECT_EQ(fake, nullptr);
        EXPECT_EQ(settings->welcomeShown(), c.shownBefore) << "a skip never marks it shown";
        EXPECT_EQ(logs.messages("welcome"), std::vector<std::string>{c.logged});
    }
}

TEST_F(WelcomeWindowControllerTest, AFreshInstallOpensAfterOneSecond) {
    EXPECT_TRUE(controller->showIfNeeded(false));
    // Stops 1 ms short of the second to pin the delay from both sides. The welcome is marked as
    // shown only when it opens, not when it is scheduled.
    executor->advance(999ms);
    EXPECT_EQ(fake, nullptr);
    EXPECT_FALSE(settings->welcomeShown());
    executor->advance(1ms);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"make", "install", "center", "front"}));
    EXPECT_TRUE(settings->welcomeShown());
    EXPECT_EQ(opened(), 1u);
    EXPECT_NE(controller->model(), nullptr);
    EXPECT_EQ(policy->openWindows().count(ActivationPolicyController::AppWindow::welcome), 1u);
}

TEST_F(WelcomeWindowControllerTest, AShowDuringTheDelayOpensOnce) {
    controller->showIfNeeded(false);
    controller->show();  // the Help menu
    // Runs past the end of the delay, when a pending show that had survived the direct one would
    // open or report a second time.
    executor->advance(2s);
    EXPECT_EQ(opened(), 1u);
    EXPECT_FALSE(controller->hasPendingShow());
}

TEST_F(WelcomeWindowControllerTest, QuittingDuringTheDelayOpensNothing) {
    controller->showIfNeeded(false);
    // Closing before anything is open has to cancel the pending show. The shown mark stays unset,
    // so the next ordinary launch can still offer the welcome.
    controller->close();
    executor->advance(2s);
    EXPECT_EQ(fake, nullptr);
    EXPECT_FALSE(settings->welcomeShown());
}

TEST_F(WelcomeWindowControllerTest, ShowingWhileOpenOnlyBringsItForward) {
    controller->show();
    const auto model = controller->model();
    // The second show adds just one "front" to the journal: no second install, and the model stays
    // the same object, so what the window holds is not reset.
    controller->show();
    EXPECT_EQ(opened(), 1u);
    EXPECT_EQ(controller->model(), model);
    EXPECT_EQ(journal, (std::vector<std::string>{"make", "install", "center", "front", "front"}));
}

TEST_F(WelcomeWindowControllerTest, ButtonsAndEscapeCloseAfterTheirHandlingAndReopenKeepsThePlace) {
    controller->show();
    // The press writes "overview" at once but only queues the close. Closing within the callback
    // would take the content away while its own handler is still running.
    fake->onOpenOverview();
    EXPECT_NE(controller->model(), nullptr) << "closing waits for the handler to return";
    executor->runUntilIdle();
    EXPECT_EQ(controller->model(), nullptr);
    EXPECT_TRUE(policy->openWindows().empty());
    EXPECT_EQ(journal, (std::vector<std::string>{"make", "install", "center", "front", "overview",
                                                 "close", "remove"}));
    EXPECT_EQ(logs.messages("welcome").back(), "Welcome closed");

    journal.clear();
    // Content was removed at the close, so it is installed again, but neither "make" nor "center"
    // appears: the window is reused and stays where the user left it.
    controller->show();
    EXPECT_EQ(journal, (std::vector<std::string>{"install", "front"}))
        << "same window, not centred";
    EXPECT_EQ(opened(), 2u);

    controller->escapePressed();
    executor->runUntilIdle();
    EXPECT_EQ(controller->model(), nullptr);

    controller->show();
    // The reopening installed new callbacks, so this is the one that belongs to the present
    // content, not the one from the first opening.
    fake->onDone();
    executor->runUntilIdle();
    EXPECT_EQ(controller->model(), nullptr);
}

// The window's buttons hold the controller weakly: a press that comes after
// the controller is gone, or whose close is still queued when it goes, opens
// nothing, closes nothing and logs nothing.
TEST_F(WelcomeWindowControllerTest, AButtonTaskAfterTheControllerIsGoneDoesNothing) {
    for (const bool pressBeforeGoing : {false, true}) {
        SCOPED_TRACE(pressBeforeGoing ? "pressed, then gone before the close runs"
                                      : "pressed after it is gone");
        // The framework has already called SetUp once for the test; calling it again gives each
        // round a new controller, since the round before destroyed its own.
        SetUp();
        controller->show();
        // Copied out while the window exists: fake may dangle once the controller is gone, but the
        // copies can still be called.
        const auto done = fake->onDone;
        const auto overview = fake->onOpenOverview;
        journal.clear();
        logs.clear();
        if (pressBeforeGoing) {
            done();
            EXPECT_TRUE(journal.empty()) << "closing waits for the press to return";
        }
        std::weak_ptr<WelcomeWindowController> weak = controller;
        controller.reset();
        EXPECT_TRUE(weak.expired()) << "no button keeps the controller alive";
        done();
        overview();
        // In the second round this also drains the close queued by the first press, which has to
        // find its controller gone and do nothing.
        executor->runUntilIdle();
        EXPECT_TRUE(journal.empty());
        EXPECT_TRUE(logs.messages("welcome").empty());
    }
}

}  // namespace
}  // namespace quillmere
