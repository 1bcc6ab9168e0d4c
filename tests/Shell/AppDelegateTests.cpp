/*
 * Drives AppDelegate by hand through launch, menu commands, reopening and quitting, with lambdas
 * in place of the real subsystems. A test sets step slots and handlers first, then calls the
 * application callbacks; the lambdas append to a vector whose contents and order are compared with
 * the expected run. Log lines are checked through a LogCapture made before the calls that write
 * them. Where time or queued work matters, a ManualExecutor is passed as the main executor, so
 * that the test alone moves the clock. The closing test checks LoggingWindowRouter in the same
 * way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/Shell/AppDelegate.h"
#include "App/Shell/LoggingWindowRouter.h"
#include "Core/LogSubsystem.h"
#include "Platform/ManualExecutor.h"
#include "Platform/RecordingSinks.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using Step = AppDelegate::LaunchStep;
using Stop = AppDelegate::TerminationStep;

// Builds the launch environment from a map instead of the process's real variables, so a variable
// set on the machine that runs the tests cannot change a result.
LaunchEnvironment environmentWith(std::map<std::string, std::string> variables,
                                  std::vector<std::string> arguments = {}) {
    LaunchEnvironment environment;
    // The map is captured by value: the lookup outlives this function, and a reference to the
    // parameter would dangle once it returns.
    environment.variable = [variables](std::string_view name) -> std::optional<std::string> {
        const auto it = variables.find(std::string(name));
        // Unset and empty must stay apart: a missing name gives nullopt, a name mapped to "" gives
        // an empty string. The case of XCTestBundlePath set to "" depends on that difference.
        if (it == variables.end()) {
            return std::nullopt;
        }
        return it->second;
    };
    environment.arguments = std::move(arguments);
    return environment;
}

// Stands in for the desktop's activation policy and writes down what it is asked, in order. Its
// journal is separate from the fixture's, which holds the steps, so the two sequences are compared
// on their own.
class JournalApplier final : public ActivationPolicyApplying {
public:
    void setActivationPolicy(ActivationPolicy policy) override {
        // Any policy other than accessory is written as "regular", so a further policy would need
        // a branch of its own to be told apart here.
        journal.push_back(policy == ActivationPolicy::accessory ? "accessory" : "regular");
    }
    void activate() override { journal.push_back("activate"); }
    std::vector<std::string> journal;
};

// Holds what the delegates of one test share: the scheduler's harness, the applier and the journal
// of steps. GoogleTest makes a new fixture for each test, but a test that loops over cases keeps
// the same journal and has to clear it between them.
class AppDelegateTests : public ::testing::Test {
protected:
    // Passes no main executor. Tests that depend on the tray wait or on queued work build the
    // Dependencies themselves and add a ManualExecutor as the fourth member.
    std::unique_ptr<AppDelegate> makeDelegate(LaunchEnvironment environment = environmentWith({})) {
        return std::make_unique<AppDelegate>(
            AppDelegate::Dependencies{std::move(environment), harness.scheduler, applier});
    }

    // Fills every slot, in reverse so that the order of filling cannot be
    // what orders the run.
    void fillAll(AppDelegate& delegate) {
        // The counter is a signed int because the loop ends when it drops below 0; an unsigned one
        // would wrap round and go on. The casts rely on the steps being numbered from 0 to
        // launchStepCount - 1 without gaps.
        for (int i = static_cast<int>(AppDelegate::launchStepCount) - 1; i >= 0; --i) {
            const auto step = static_cast<Step>(i);
            // The step is captured by value since the local ends with its iteration, long before
            // the slot runs. Capturing the fixture is fine as long as the delegate is not run
            // after the test that made it.
            delegate.setLaunchStep(step, [this, step](AppDelegate::Launch&) {
                journal.emplace_back(AppDelegate::name(step));
            });
        }
        // The "stop " prefix keeps the two phases apart in the one journal: names such as
        // "endpoint" and "history" occur both at launch and at termination.
        for (int i = static_cast<int>(AppDelegate::terminationStepCount) - 1; i >= 0; --i) {
            const auto step = static_cast<Stop>(i);
            delegate.setTerminationStep(step, [this, step] {
                journal.push_back("stop " + std::string(AppDelegate::name(step)));
            });
        }
    }

    testing::SchedulerHarness harness;
    // Shared with the delegate through its Dependencies, so a test can still read the applier's
    // journal after handing it over.
    std::shared_ptr<JournalApplier> applier = std::make_shared<JournalApplier>();
    std::vector<std::string> journal;
};

TEST_F(AppDelegateTests, StartUpRunsEveryStepInOrderThenSaysLaunched) {
    auto delegate = makeDelegate();
    fillAll(*delegate);
    LogCapture logs;
    delegate->applicationWillFinishLaunching();
    // Checked between the two callbacks, which shows that the accessory policy is applied before
    // any launch step has run. The "activation policy" step cannot be the source: fillAll has
    // replaced it with a lambda that writes to the other journal.
    EXPECT_EQ(applier->journal, std::vector<std::string>{"accessory"});
    delegate->applicationDidFinishLaunching();
    // Whole vectors are compared, and fillAll covers the full range of the enum, so a step that is
    // added, moved or renamed fails here until this list follows. The names are those that
    // AppDelegate::name gives.
    EXPECT_EQ(journal, (std::vector<std::string>{"conditions monitor",
                                                 "self-monitor",
                                                 "battery probe",
                                                 "module models",
                                                 "app settings",
                                                 "menu-bar settings",
                                                 "activation policy",
                                                 "login item",
                                                 "desktop services",
                                                 "updater",
                                                 "history",
                                                 "insights",
                                                 "snapshots",
                                                 "endpoint",
                                                 "widget writer",
                                                 "desktop window",
                                                 "intents",
                                                 "router",
                                                 "status bar",
                                                 "main menu",
                                                 "welcome"}));
    // Taking the last message of the category, not searching for it, pins the order: the launched
    // line comes after anything else logged as lifecycle during start-up.
    EXPECT_EQ(logs.messages("lifecycle").back(), "Quillmere launched");
    EXPECT_TRUE(delegate->hasLaunched());
}

TEST_F(AppDelegateTests, TerminationStopsInOrderOnce) {
    auto delegate = makeDelegate();
    fillAll(*delegate);
    delegate->applicationDidFinishLaunching();
    // Drops the names written by the launch, leaving only what termination adds.
    journal.clear();
    delegate->applicationWillTerminate();
    // The second call must add nothing. If the steps ran again the journal would hold twenty
    // entries, not the ten below.
    delegate->applicationWillTerminate();
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "stop endpoint", "stop widget writer", "stop snapshots", "stop insights",
                           "stop history", "stop self-monitor", "stop welcome",
                           "stop desktop window", "stop status bar", "stop conditions monitor"}));
}

// A slot that was not set is passed over without an error and without holding up the launched
// line. The slots are filled history first, yet conditions come first in the journal, because the
// enum's order decides and not the order of setting. Termination has its own order, in which
// history stops before the conditions monitor.
TEST_F(AppDelegateTests, SubsystemsNotInTheBuildAreSkipped) {
    auto delegate = makeDelegate();
    delegate->setLaunchStep(Step::history, [&](auto&) { journal.emplace_back("history"); });
    delegate->setLaunchStep(Step::conditionsMonitor,
                            [&](auto&) { journal.emplace_back("conditions"); });
    delegate->setTerminationStep(Stop::conditionsMonitor,
                                 [&] { journal.emplace_back("stop conditions"); });
    delegate->setTerminationStep(Stop::history, [&] { journal.emplace_back("stop history"); });
    LogCapture logs;
    delegate->applicationDidFinishLaunching();
    delegate->applicationWillTerminate();
    EXPECT_EQ(journal, (std::vector<std::string>{"conditions", "history", "stop history",
                                                 "stop conditions"}));
    EXPECT_TRUE(logs.contains(LogLevel::info, "Quillmere launched"));
}

// An exception is caught around the single step, at launch and at termination alike, and its
// what() text ends the error line. The failing slots are chosen to run before the surviving ones:
// endpoint comes before the widget writer at launch and before history at termination, so the
// journal shows that the run went on after the throw.
TEST_F(AppDelegateTests, AFailingStepIsLoggedAndTheRestStillRun) {
    auto delegate = makeDelegate();
    delegate->setLaunchStep(Step::endpoint,
                            [](auto&) { throw std::runtime_error("address in use"); });
    delegate->setLaunchStep(Step::widgetWriter, [&](auto&) { journal.emplace_back("writer"); });
    delegate->setTerminationStep(Stop::endpoint, [] { throw std::runtime_error("gone"); });
    delegate->setTerminationStep(Stop::history, [&] { journal.emplace_back("stop history"); });
    LogCapture logs;
    delegate->applicationDidFinishLaunching();
    delegate->applicationWillTerminate();
    EXPECT_EQ(journal, (std::vector<std::string>{"writer", "stop history"}));
    EXPECT_TRUE(logs.contains(LogLevel::error, "Start-up step endpoint failed: address in use"));
    EXPECT_TRUE(logs.contains(LogLevel::error, "Shutdown step endpoint failed: gone"));
    EXPECT_TRUE(logs.contains(LogLevel::info, "Quillmere launched"));
}

TEST_F(AppDelegateTests, UnderATestHostNothingIsBuilt) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        bool runningTests;
    };
    // The name of the variable decides, not its value: an empty XCTestBundlePath counts as a test
    // host. The match is on the full name, so QUILLMERE_TEST_HOSTS, one letter longer, leaves the
    // launch an ordinary one.
    const std::vector<Case> cases = {
        {"plain environment", {{"HOME", "/home/u"}}, false},
        {"XCTestBundlePath, even empty", {{"XCTestBundlePath", ""}}, true},
        {"XCTestConfigurationFilePath", {{"XCTestConfigurationFilePath", "x"}}, true},
        {"XCTestSessionIdentifier", {{"XCTestSessionIdentifier", "1"}}, true},
        {"QUILLMERE_TEST_HOST", {{"QUILLMERE_TEST_HOST", "1"}}, true},
        {"a lookalike name", {{"QUILLMERE_TEST_HOSTS", "1"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal belongs to the fixture, so the steps of an earlier case would otherwise make
        // journal.empty() false in a later one.
        journal.clear();
        auto delegate = makeDelegate(environmentWith(c.variables));
        fillAll(*delegate);
        LogCapture logs;
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(delegate->isRunningTests(), c.runningTests);
        // Under a test host none of the filled steps may run, so an empty journal and runningTests
        // must agree. In the ordinary cases the same line proves that the steps did run.
        EXPECT_EQ(journal.empty(), c.runningTests);
        EXPECT_EQ(logs.contains(LogLevel::info, "Quillmere launched"), !c.runningTests);
        // Termination, reopen and the commands find nothing to act on.
        EXPECT_TRUE(delegate->applicationShouldHandleReopen());
        // No handler is set in any of these cases, the ordinary ones included, so both commands
        // must cope with having nobody to pass the request to.
        delegate->showSettings();
        delegate->showSection(std::string("cpu"));
    }
}

// The flag is found by comparing whole arguments at any position. "--verbose --login-item" counts,
// while "--login-item=1" and "login-item" do not. The result reaches the steps through the Launch
// object that is passed to them.
TEST_F(AppDelegateTests, TheLaunchKnowsWhetherTheSessionStartedIt) {
    struct Case {
        std::vector<std::string> arguments;
        bool loginItem;
    };
    for (const auto& c : std::vector<Case>{{{}, false},
                                           {{"--login-item"}, true},
                                           {{"--verbose", "--login-item"}, true},
                                           {{"--login-item=1"}, false},
                                           {{"login-item"}, false}}) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        auto delegate = makeDelegate(environmentWith({}, c.arguments));
        // Starts as the opposite of the expected answer, so a welcome step that never ran fails
        // the case instead of passing by chance.
        bool seen = !c.loginItem;
        delegate->setLaunchStep(
            Step::welcome, [&](AppDelegate::Launch& launch) { seen = launch.launchedAsLoginItem; });
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(seen, c.loginItem);
    }
}

// A menu item hands over its section as optional text, which must equal a section's raw name
// exactly. Case counts ("Battery" opens nothing), blanks are not trimmed (" cpu" opens nothing),
// and unknown, empty or absent text is ignored without touching the handler.
TEST_F(AppDelegateTests, MenuCommandsReachTheWindowOnlyForKnownSections) {
    auto delegate = makeDelegate();
    std::vector<DesktopSection> shown;
    delegate->handlers().showSection = [&](DesktopSection s) { shown.push_back(s); };
    struct Case {
        std::optional<std::string> represented;
        std::vector<DesktopSection> opens;
    };
    for (const auto& c : std::vector<Case>{{"battery", {DesktopSection::battery}},
                                           {"settings", {DesktopSection::settings}},
                                           {"processes", {DesktopSection::processes}},
                                           {"Battery", {}},
                                           {"", {}},
                                           {" cpu", {}},
                                           {"power", {}},
                                           {std::nullopt, {}}}) {
        SCOPED_TRACE(c.represented.value_or("<none>"));
        // Emptied for each case so that the comparison also catches a section opened by a case
        // that should open none.
        shown.clear();
        delegate->showSection(c.represented);
        EXPECT_EQ(shown, c.opens);
    }
    shown.clear();
    // Settings has no handler of its own: the command arrives at showSection with the settings
    // section, the same path as the text "settings" above.
    delegate->showSettings();
    EXPECT_EQ(shown, std::vector<DesktopSection>{DesktopSection::settings});
}

TEST_F(AppDelegateTests, PaletteAndUpdateCommands) {
    auto delegate = makeDelegate();
    std::vector<bool> toggles;
    delegate->showCommandPalette(true);  // no window yet: nothing
    delegate->handlers().toggleCommandPalette = [&](bool debug) { toggles.push_back(debug); };
    delegate->showCommandPalette(true);
    delegate->showCommandPalette(false);
    // Three calls leave two entries. The one made before the handler existed is dropped, not kept
    // for later, or the list would read true, true, false.
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));

    EXPECT_FALSE(delegate->validateMenuItem("checkForUpdates:")) << "no updater";
    EXPECT_TRUE(delegate->validateMenuItem("showSettings:"));
    bool canCheck = false;
    // The handler reads canCheck by reference, so changing the variable changes its next answer.
    // The two checks that follow show that the delegate asks again at each validation and does not
    // remember the first reply.
    delegate->handlers().canCheckForUpdates = [&] { return canCheck; };
    EXPECT_FALSE(delegate->validateMenuItem("checkForUpdates:"));
    canCheck = true;
    EXPECT_TRUE(delegate->validateMenuItem("checkForUpdates:"));
}

// Reopening with no visible item restores the default ones before the window is shown; with one
// visible, the items are left as they are. The callback returns true either way.
TEST_F(AppDelegateTests, ReopenRestoresHiddenItemsAndShowsTheWindow) {
    struct Case {
        const char* name;
        bool itemVisible;
        std::vector<std::string> expected;
    };
    for (const auto& c : {Case{"every item hidden", false, {"restore", "show"}},
                          Case{"an item visible", true, {"show"}}}) {
        SCOPED_TRACE(c.name);
        auto delegate = makeDelegate();
        std::vector<std::string> calls;
        delegate->handlers().hasVisibleItem = [&] { return c.itemVisible; };
        delegate->handlers().restoreDefaultItems = [&] { calls.emplace_back("restore"); };
        delegate->handlers().showWindow = [&] { calls.emplace_back("show"); };
        EXPECT_TRUE(delegate->applicationShouldHandleReopen());
        EXPECT_EQ(calls, c.expected);
    }
    // With the app living in the tray, closing its last window must not end it. The answer is
    // static, so it depends on no state of a delegate.
    EXPECT_FALSE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
}

// A window raised from outside while a popover is open: the popover closes
// first, letting go of the pointer and keyboard it holds, or the window
// shows without the keyboard and Escape no longer reaches the popover.
TEST_F(AppDelegateTests, EveryWayTheWindowIsRaisedClosesThePopoversFirst) {
    // `raise` is the way in that is tried, and `opens` is the single entry that should follow the
    // closing of the popovers.
    struct Way {
        const char* name;
        std::function<void(AppDelegate&)> raise;
        const char* opens;
    };
    const std::vector<Way> ways = {
        {"a second launch's activation", [](AppDelegate& d) { d.applicationShouldHandleReopen(); },
         "window"},
        {"an intent opening a page",
         [](AppDelegate& d) { d.showWindow(DesktopSection::processes); }, "section processes"},
        {"a notification's action", [](AppDelegate& d) { d.showWindow(DesktopSection::insights); },
         "section insights"},
        {"the tray's Open in Window", [](AppDelegate& d) { d.showWindow(); }, "window"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto delegate = makeDelegate();
        std::vector<std::string> calls;
        AppDelegate::Handlers& handlers = delegate->handlers();
        handlers.closePopovers = [&] { calls.emplace_back("popovers closed"); };
        handlers.showWindow = [&] { calls.emplace_back("window"); };
        // showWindow with a section ends in this handler, and without one in handlers.showWindow.
        // Writing the section's raw name lets a case tell the right page from a wrong one.
        handlers.showSection = [&](DesktopSection section) {
            calls.push_back("section " + std::string(rawValue(section)));
        };
        // Keeps the reopen case to two entries: with a visible item there is nothing to restore.
        handlers.hasVisibleItem = [] { return true; };
        way.raise(*delegate);
        // Equality rather than a search, so the order is fixed and a second closing or a second
        // opening would fail too.
        EXPECT_EQ(calls, (std::vector<std::string>{"popovers closed", way.opens}));
    }
}

// Where no tray shows the items (GNOME without the extension that gives it
// a tray, a panel that never starts, a watcher whose host reads nothing, as
// kded5's without plasmashell) nothing of the app would show: once a tray
// has had its time (a minute at login, where the panel may start after us),
// the launch shows the window, and says why.
TEST_F(AppDelegateTests, ALaunchShowsTheWindowWhenNoTrayShowsTheItemsInTime) {
    using std::chrono::seconds;
    // shownAfter is measured from the start of the case; nullopt means that no tray ever shows an
    // item. windowShown is the state expected long after the wait is over.
    struct Case {
        const char* name;
        bool atLogin;
        std::optional<seconds> shownAfter;  // when a tray shows an item, if ever
        bool windowShown;
    };
    const std::string atStart =
        "No tray showed the items within 5 s of the start: showing the window";
    const std::string atLogin =
        "No tray showed the items within 60 s of the start at login: showing the window";
    for (const auto& c : {
             Case{"a tray shows the items", false, seconds(0), false},
             Case{"a tray shows them a moment later", false, seconds(2), false},
             Case{"no tray shows them", false, std::nullopt, true},
             Case{"a tray too slow to show them", false, seconds(20), true},
             Case{"at login, the panel comes meanwhile", true, seconds(50), false},
             Case{"at login, no tray shows them", true, std::nullopt, true},
         }) {
        SCOPED_TRACE(c.name);
        auto main = std::make_shared<ManualExecutor>();
        // Built without makeDelegate, since the wait has to run on the executor that this test
        // advances.
        auto delegate = std::make_unique<AppDelegate>(AppDelegate::Dependencies{
            environmentWith({}, c.atLogin ? std::vector<std::string>{"--login-item"}
                                          : std::vector<std::string>{}),
            harness.scheduler, applier, main});
        const auto started = main->now();
        delegate->handlers().trayShowsItems = [&] {
            // The optional is tested before it is read, so a case without a tray answers false at
            // any time. Otherwise the answer turns true once the manual clock has moved by
            // shownAfter.
            return c.shownAfter && main->now() - started >= *c.shownAfter;
        };
        int shown = 0;
        delegate->handlers().showWindow = [&] { ++shown; };
        LogCapture logs;
        delegate->applicationDidFinishLaunching();
        const seconds wait =
            c.atLogin ? AppDelegate::trayWaitAtLogin : AppDelegate::trayWaitAtStart;
        // Stops one second short of the limit, 4 s after an ordinary start and 59 s after one at
        // login going by the expected messages. Until then no case may show the window, not even
        // the one that has no tray at all.
        main->advance(wait - seconds(1));
        EXPECT_EQ(shown, 0) << "the tray may only be slower than we are";
        // Goes far past the limit. A tray at 20 s is too late for the 5 s wait, so the window was
        // shown before it came; one at 50 s is within the 60 s at login, so the window stays away.
        // A count of 1, not more, also rules out repeated showing.
        main->advance(std::chrono::minutes(10));
        EXPECT_EQ(shown, c.windowShown ? 1 : 0);
        EXPECT_EQ(logs.contains(LogLevel::info, c.atLogin ? atLogin : atStart), c.windowShown);
    }
}

// With no tray at all (no watcher, no XEmbed tray) an ordinary start knows at
// once that nothing of it can show, and shows the window then; at login a
// panel may still come, so the wait holds there.
TEST_F(AppDelegateTests, WithoutAnyTrayAnOrdinaryStartShowsTheWindowAtOnce) {
    // shownAtOnce is the count right after launch, before the clock moves; shownInTheEnd is the
    // count ten minutes on.
    struct Case {
        const char* name;
        bool atLogin;
        int shownAtOnce;
        int shownInTheEnd;
    };
    for (const auto& c :
         {Case{"an ordinary start", false, 1, 1}, Case{"a start at login", true, 0, 1}}) {
        SCOPED_TRACE(c.name);
        auto main = std::make_shared<ManualExecutor>();
        auto delegate = std::make_unique<AppDelegate>(AppDelegate::Dependencies{
            environmentWith({}, c.atLogin ? std::vector<std::string>{"--login-item"}
                                          : std::vector<std::string>{}),
            harness.scheduler, applier, main});
        // The status bar step reports through the Launch object that no tray was found. Steps that
        // leave trayFound alone, as in the test before, get the full wait instead.
        delegate->setLaunchStep(Step::statusBar,
                                [](AppDelegate::Launch& launch) { launch.trayFound = false; });
        delegate->handlers().trayShowsItems = [] { return false; };
        int shown = 0;
        delegate->handlers().showWindow = [&] { ++shown; };
        LogCapture logs;
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(shown, c.shownAtOnce);
        EXPECT_EQ(logs.contains(LogLevel::info, "No tray to show the items in: showing the window"),
                  c.shownAtOnce == 1);
        // Long enough for either wait to run out. The ordinary start must stay at 1, so showing
        // the window at once also has to settle the later check.
        main->advance(std::chrono::minutes(10));
        EXPECT_EQ(shown, c.shownInTheEnd) << "the window shows once";
    }
}

// With no tray showing the items, both starts would end by showing the window, as the tests above
// establish. Quitting straight after launch must cancel that, and the two minutes advanced outlast
// even the 60 s allowed at login.
TEST_F(AppDelegateTests, AQuitBeforeTheWaitIsOutLooksForNoTray) {
    for (const bool atLogin : {false, true}) {
        SCOPED_TRACE(atLogin ? "at login" : "a normal start");
        auto main = std::make_shared<ManualExecutor>();
        auto delegate = std::make_unique<AppDelegate>(AppDelegate::Dependencies{
            environmentWith({}, atLogin ? std::vector<std::string>{"--login-item"}
                                        : std::vector<std::string>{}),
            harness.scheduler, applier, main});
        int shown = 0;
        delegate->handlers().trayShowsItems = [] { return false; };
        delegate->handlers().showWindow = [&] { ++shown; };
        delegate->applicationDidFinishLaunching();
        delegate->beginQuitting();
        main->advance(std::chrono::minutes(2));
        EXPECT_EQ(shown, 0);
    }
}

// What is open hears once that quitting has begun, from the quit request on,
// before the steps run.
TEST_F(AppDelegateTests, QuittingTellsWhatIsOpenOnceAsItBegins) {
    auto delegate = std::make_unique<AppDelegate>(
        AppDelegate::Dependencies{environmentWith({}), harness.scheduler, applier, nullptr});
    std::vector<std::string> heard;
    delegate->handlers().quittingBegan = [&] { heard.emplace_back("quitting began"); };
    delegate->setTerminationStep(Stop::desktopWindow, [&] { heard.emplace_back("window step"); });
    delegate->applicationDidFinishLaunching();
    // Launching alone must not trigger the notice.
    EXPECT_TRUE(heard.empty());
    delegate->beginQuitting();
    // Termination follows a quit request that was already announced, so it runs its steps without
    // announcing again; a repeat would put a third entry in the list.
    delegate->applicationWillTerminate();
    EXPECT_EQ(heard, (std::vector<std::string>{"quitting began", "window step"}));
}

// The termination steps may turn the event loop (the tray's last reads are
// answered), and what the bus delivers then (a second launch's Activate, an
// intent, a notification's action, the tray's menu) must not open a window
// that samples until the process ends; nor may anything asked between the
// quit and the steps.
TEST_F(AppDelegateTests, OnceQuittingHasBegunNothingOpensAWindowOrAPanel) {
    // `opens` names the entry the request leaves in `opened` while the app runs. That case matters
    // as much as the others: it proves that the request does something which quitting can then
    // stop.
    struct Request {
        const char* name;
        std::function<void(AppDelegate&)> ask;
        const char* opens;
    };
    const std::vector<Request> requests = {
        {"a second launch's activation", [](AppDelegate& d) { d.applicationShouldHandleReopen(); },
         "window"},
        {"Settings in the main menu", [](AppDelegate& d) { d.showSettings(); }, "section settings"},
        {"a section in the main menu", [](AppDelegate& d) { d.showSection("cpu"); }, "section cpu"},
        {"an intent opening a page",
         [](AppDelegate& d) { d.showWindow(DesktopSection::processes); }, "section processes"},
        {"the tray's Open in Window", [](AppDelegate& d) { d.showWindow(); }, "window"},
        {"the command palette", [](AppDelegate& d) { d.showCommandPalette(false); }, "palette"},
        {"the welcome", [](AppDelegate& d) { d.showWelcome(); }, "welcome"},
        {"the self-monitor", [](AppDelegate& d) { d.showSelfMonitor(); }, "self-monitor"},
        {"a check for updates", [](AppDelegate& d) { d.checkForUpdates(); }, "updates"},
    };
    // The moments at which a request is made: before any quit, after the quit request but before
    // the steps, and from inside a step. Nine requests at three moments make 27 runs, each with a
    // new delegate and executor.
    enum class When { running, askedToQuit, duringTermination };
    for (const Request& request : requests) {
        for (const When when : {When::running, When::askedToQuit, When::duringTermination}) {
            SCOPED_TRACE(std::string(request.name) + (when == When::running ? ", running"
                                                      : when == When::askedToQuit
                                                          ? ", asked to quit"
                                                          : ", terminating"));
            auto main = std::make_shared<ManualExecutor>();
            auto delegate = std::make_unique<AppDelegate>(
                AppDelegate::Dependencies{environmentWith({}), harness.scheduler, applier, main});
            std::vector<std::string> opened;
            AppDelegate::Handlers& handlers = delegate->handlers();
            handlers.showWindow = [&] { opened.emplace_back("window"); };
            handlers.showSection = [&](DesktopSection section) {
                opened.push_back("section " + std::string(rawValue(section)));
            };
            handlers.toggleCommandPalette = [&](bool) { opened.emplace_back("palette"); };
            handlers.showWelcome = [&] { opened.emplace_back("welcome"); };
            handlers.showSelfMonitor = [&] { opened.emplace_back("self-monitor"); };
            handlers.checkForUpdates = [&] { opened.emplace_back("updates"); };
            // Makes the reopen request take its longer path, so the test also sees whether default
            // items are brought back during a quit.
            handlers.hasVisibleItem = [] { return false; };
            handlers.restoreDefaultItems = [&] { opened.emplace_back("items restored"); };
            // The tray's status bar step turns the loop as the tray's items
            // leave; the request arrives meanwhile.
            delegate->setTerminationStep(Stop::statusBar, [&] { main->runUntilIdle(); });
            delegate->applicationDidFinishLaunching();

            switch (when) {
                case When::running:
                    request.ask(*delegate);
                    break;
                case When::askedToQuit:
                    delegate->beginQuitting();
                    request.ask(*delegate);
                    break;
                case When::duringTermination:
                    // Only queued here. It runs when the status bar step drains the executor
                    // inside applicationWillTerminate, which places the request in the middle of
                    // the shutdown.
                    main->post([&] { request.ask(*delegate); });
                    delegate->applicationWillTerminate();
                    break;
            }
            // Drains what is still queued, so an opening that was merely put off is seen by the
            // checks below.
            main->runUntilIdle();
            if (when == When::running) {
                // A search rather than equality, because reopening while running also records
                // "items restored" besides "window".
                EXPECT_NE(std::find(opened.begin(), opened.end(), request.opens), opened.end());
            } else {
                EXPECT_EQ(opened, std::vector<std::string>{});
                EXPECT_TRUE(delegate->isQuitting());
            }
        }
    }
}

// The router keeps two records with different detail. opened() holds "process 42" for callers,
// while the log says just "Open a process in window", so a pid never lands in the log. The
// category given to the Logger, "routing", is the one the capture is read by.
TEST(LoggingWindowRouterTests, RecordsEachRequestAndKeepsThePidOutOfTheLog) {
    LoggingWindowRouter router(Logger(LogSubsystem::app, "routing"));
    LogCapture logs;
    router.openModule(MenuBarModule::network);
    router.openProcess(42);
    router.openSettings();
    router.openInsights();
    EXPECT_EQ(router.opened(),
              (std::vector<std::string>{"network", "process 42", "settings", "insights"}));
    EXPECT_EQ(logs.messages("routing"),
              (std::vector<std::string>{"Open network in window", "Open a process in window",
                                        "Open settings in window", "Open insights in window"}));
}

}  // namespace
}  // namespace quillmere
