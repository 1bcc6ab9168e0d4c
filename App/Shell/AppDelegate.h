#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "App/Desktop/DesktopSection.h"
#include "App/Foundation/ActivationPolicyApplying.h"
#include "App/Shell/LaunchEnvironment.h"
#include "Platform/Logger.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

class Scheduler;

// Builds the app once, in a fixed order, when launching has finished, and
// stops it in a fixed order at termination. The order is the delegate's: the
// services themselves are made by the steps handed to it (the app's assembly
// in App/Shell/Qt, fakes in tests), each filed under its named slot, so a
// subsystem joins start-up by filling its slot and can never run out of turn.
// A slot left empty is a subsystem this build does not have yet and is
// skipped. A step that throws is logged and start-up goes on: every service
// handles its own start failures.
//
// Also answers the application's reopen and last-window questions and the
// main menu's commands, through the handlers the steps install; every other
// request to show a window or a panel (an intent, a notification, the tray)
// comes through it too. Once quitting has begun, none of them opens
// anything: the termination steps may still turn the event loop (the tray's
// last reads are answered), and a window opened then would sample until the
// process ends. Main thread only.
class AppDelegate {
public:
    // Start-up, in order, after the launch-at-login check.
    enum class LaunchStep {
        conditionsMonitor,
        selfMonitor,
        batteryProbe,
        moduleModels,
        appSettings,
        menuBarSettings,
        activationPolicy,
        loginItem,
        desktopServices,
        updater,
        history,
        insights,
        snapshots,
        endpoint,
        widgetWriter,
        desktopWindow,
        intents,
        router,
        statusBar,
        mainMenu,
        welcome,
    };
    static constexpr std::size_t launchStepCount = 21;

    // Termination, in order. Each step stops its service only if it exists.
    enum class TerminationStep {
        endpoint,
        widgetWriter,
        snapshots,
        insights,
        history,
        selfMonitor,
        welcome,
        desktopWindow,
        statusBar,
        conditionsMonitor,
    };
    static constexpr std::size_t terminationStepCount = 10;

    static std::string_view name(LaunchStep step);
    static std::string_view name(TerminationStep step);

    // Kept only while launching and handed to the services that need them.
    struct Launch {
        bool launchedAsLoginItem = false;
        bool hasBattery = false;
        // Whether the session has a tray to show the items in; the status
        // bar's step clears it when it has none at all (no watcher, no
        // XEmbed tray).
        bool trayFound = true;
    };

    using Start = std::function<void(Launch&)>;
    using Stop = std::function<void()>;

    // What the menu commands and reopen act on; each is set by the step that
    // makes its controller and does nothing while unset.
    struct Handlers {
        std::function<void(DesktopSection section)> showSection;
        std::function<void(bool withDebugCommands)> toggleCommandPalette;
        std::function<void()> showWelcome;
        std::function<void()> checkForUpdates;
        std::function<bool()> canCheckForUpdates;
        // Shows the desktop window on the section it had.
        std::function<void()> showWindow;
        // Closes the tray's popovers, letting go of what they hold.
        std::function<void()> closePopovers;
        std::function<bool()> hasVisibleItem;
        std::function<void()> restoreDefaultItems;
        std::function<void()> showSelfMonitor;
        // Whether a tray shows any of the items now: the question their
        // sampling asks, not merely whether a watcher runs or says it has a
        // host.
        std::function<bool()> trayShowsItems;
        // Once, as quitting begins: what shows stops sampling (the window and
        // the tray's items still show until their steps close them).
        std::function<void()> quittingBegan;
    };

    struct Dependencies {
        LaunchEnvironment environment;
        // Made with the system's timers and process activity when absent.
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<ActivationPolicyApplying> policyApplier;
        // Runs the later look for a tray after the start; none, none.
        std::shared_ptr<MainExecutor> main;
    };

    // How long after the start the launch waits for a tray to show the
    // items before it shows the window: a tray takes items in within
    // moments, but at login the panel may start after the app.
    static constexpr std::chrono::seconds trayWaitAtStart{5};
    static constexpr std::chrono::seconds trayWaitAtLogin{60};

    explicit AppDelegate(Dependencies dependencies);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void setLaunchStep(LaunchStep step, Start start);
    void setTerminationStep(TerminationStep step, Stop stop);

    const std::shared_ptr<Scheduler>& scheduler() const { return scheduler_; }
    Handlers& handlers() { return handlers_; }
    bool isRunningTests() const { return runningTests_; }
    // The launch, while it runs and after.
    const Launch& launch() const { return launch_; }
    bool hasLaunched() const { return launched_; }

    // --- The application's notifications. ---
    // Sets the accessory policy: no taskbar presence before a window opens.
    void applicationWillFinishLaunching();
    // Runs the launch steps; when no tray shows any item trayWaitAtStart
    // later (trayWaitAtLogin after a start at login), shows the desktop
    // window, and at once after an ordinary start in a session with no tray
    // at all.
    void applicationDidFinishLaunching();
    // Quitting has begun (a quit was asked for): from now on nothing opens a
    // window or a panel. Once; applicationWillTerminate begins it too.
    void beginQuitting();
    bool isQuitting() const { return quitting_; }
    // Runs once; later calls do nothing.
    void applicationWillTerminate();
    // Shows the window; false, doing nothing, once quitting has begun.
    bool applicationShouldHandleReopen();
    // Closing the last window never quits the app.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

    // --- Main menu commands ("showSettings:", "showSection:", ...). ---
    void showSettings();
    // The menu item's data; only a known section's raw value, exactly spelt,
    // opens anything.
    void showSection(const std::optional<std::string>& representedObject);
    void showCommandPalette(bool optionHeld);
    void showWelcome();
    void checkForUpdates();

    // --- What the app's other surfaces ask for. ---
    // The desktop window, on `section` when given (an intent, a notification,
    // the tray's routing, a reopen), once the tray's popovers have closed.
    void showWindow(std::optional<DesktopSection> section = std::nullopt);
    void showSelfMonitor();

    // Whether an item sending `action` is enabled.
    bool validateMenuItem(std::string_view action) const;

private:
    Logger logger_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<ActivationPolicyApplying> policyApplier_;
    std::shared_ptr<MainExecutor> main_;
    LaunchEnvironment environment_;
    bool runningTests_;
    std::array<Start, launchStepCount> launchSteps_;
    std::array<Stop, terminationStepCount> terminationSteps_;
    Handlers handlers_;
    Launch launch_;
    bool launched_ = false;
    bool quitting_ = false;
    bool terminated_ = false;
    DelayedTaskHandle trayLook_;
};

}  // namespace quillmere
