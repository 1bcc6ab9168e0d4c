#include "App/Shell/AppDelegate.h"

#include <exception>

#include "Core/DispatchSamplingTimer.h"
#include "Core/LogSubsystem.h"
#include "Core/ProcessActivityGuard.h"
#include "Core/Scheduler.h"

namespace quillmere {

namespace {

constexpr std::array<std::string_view, AppDelegate::launchStepCount> launchNames{
    "conditions monitor",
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
    "welcome"};

constexpr std::array<std::string_view, AppDelegate::terminationStepCount> terminationNames{
    "endpoint",     "widget writer", "snapshots",      "insights",   "history",
    "self-monitor", "welcome",       "desktop window", "status bar", "conditions monitor"};

}  // namespace

std::string_view AppDelegate::name(LaunchStep step) {
    return launchNames[static_cast<std::size_t>(step)];
}

std::string_view AppDelegate::name(TerminationStep step) {
    return terminationNames[static_cast<std::size_t>(step)];
}

AppDelegate::AppDelegate(Dependencies dependencies)
    : logger_(LogSubsystem::app, "lifecycle"),
      scheduler_(std::move(dependencies.scheduler)),
      policyApplier_(std::move(dependencies.policyApplier)),
      main_(std::move(dependencies.main)),
      environment_(std::move(dependencies.environment)),
      runningTests_(environment_.isRunningTests()) {
    if (!scheduler_) {
        scheduler_ = Scheduler::create(std::make_shared<DispatchSamplingTimerFactory>(),
                                       std::make_shared<ProcessActivityGuard>());
    }
}

AppDelegate::~AppDelegate() {
    trayLook_.cancel();
}

void AppDelegate::setLaunchStep(LaunchStep step, Start start) {
    launchSteps_[static_cast<std::size_t>(step)] = std::move(start);
}

void AppDelegate::setTerminationStep(TerminationStep step, Stop stop) {
    terminationSteps_[static_cast<std::size_t>(step)] = std::move(stop);
}

void AppDelegate::applicationWillFinishLaunching() {
    if (policyApplier_) {
        policyApplier_->setActivationPolicy(ActivationPolicy::accessory);
    }
}

void AppDelegate::applicationDidFinishLaunching() {
    if (runningTests_ || launched_) {
        return;
    }
    launched_ = true;
    launch_.launchedAsLoginItem = environment_.launchedAsLoginItem();
    for (std::size_t i = 0; i < launchSteps_.size(); ++i) {
        if (!launchSteps_[i]) {
            continue;
        }
        try {
            launchSteps_[i](launch_);
        } catch (const std::exception& error) {
            logger_.error("Start-up step {} failed: {}", launchNames[i], error.what());
        }
    }
    // Where no tray shows the items nothing of the app shows, and a person
    // who started it would see nothing happen, all session: GNOME without
    // the extension that gives it a tray, a panel that never starts, a
    // watcher whose host shows nothing (kded5's without plasmashell says it
    // has one). So once a tray has had its time, the launch asks what the
    // items' sampling asks, whether a tray shows them (one has read them),
    // and shows the window when none does, as reopening does when no item
    // is visible. At login the panel may only be slower than we are.
    // Without any tray, no wait can help an ordinary start: the window shows
    // at once. At login a panel may still come.
    if (!launch_.trayFound && !launch_.launchedAsLoginItem) {
        logger_.info("No tray to show the items in: showing the window");
        showWindow();
    } else if (main_) {
        const bool atLogin = launch_.launchedAsLoginItem;
        const std::chrono::seconds wait = atLogin ? trayWaitAtLogin : trayWaitAtStart;
        trayLook_ = main_->postAfter(wait, [this, wait, atLogin] {
            if (quitting_ || !handlers_.trayShowsItems || handlers_.trayShowsItems()) {
                return;
            }
            logger_.info("No tray showed the items within {} s of the start{}: showing the window",
                         wait.count(), atLogin ? " at login" : "");
            showWindow();
        });
    }
    logger_.info("Quillmere launched");
}

void AppDelegate::beginQuitting() {
    if (quitting_) {
        return;
    }
    quitting_ = true;
    trayLook_.cancel();
    logger_.info("Quitting");
    if (handlers_.quittingBegan) {
        handlers_.quittingBegan();
    }
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) {
        return;
    }
    terminated_ = true;
    beginQuitting();
    for (std::size_t i = 0; i < terminationSteps_.size(); ++i) {
        if (!terminationSteps_[i]) {
            continue;
        }
        // Whatever one service does at quit, the others still stop.
        try {
            terminationSteps_[i]();
        } catch (const std::exception& error) {
            logger_.error("Shutdown step {} failed: {}", terminationNames[i], error.what());
        }
    }
}

bool AppDelegate::applicationShouldHandleReopen() {
    if (quitting_) {
        return false;
    }
    if (handlers_.hasVisibleItem && handlers_.restoreDefaultItems && !handlers_.hasVisibleItem()) {
        handlers_.restoreDefaultItems();
    }
    showWindow();
    return true;
}

void AppDelegate::showSettings() {
    showWindow(DesktopSection::settings);
}

void AppDelegate::showSection(const std::optional<std::string>& representedObject) {
    if (!representedObject) {
        return;
    }
    if (const auto section = desktopSectionFromRawValue(*representedObject)) {
        showWindow(*section);
    }
}

void AppDelegate::showCommandPalette(bool optionHeld) {
    if (!quitting_ && handlers_.toggleCommandPalette) {
        handlers_.toggleCommandPalette(optionHeld);
    }
}

void AppDelegate::showWelcome() {
    if (!quitting_ && handlers_.showWelcome) {
        handlers_.showWelcome();
    }
}

void AppDelegate::checkForUpdates() {
    if (!quitting_ && handlers_.checkForUpdates) {
        handlers_.checkForUpdates();
    }
}

void AppDelegate::showWindow(std::optional<DesktopSection> section) {
    if (quitting_) {
        return;
    }
    // A popover open as the window is raised from outside would keep the
    // pointer and keyboard it holds: the window would show without the
    // keyboard, Escape would no longer reach the popover, and the window
    // manager's keys (Alt+Tab) nobody, until the next click. So every way in
    // closes the popovers first, as the tray's Open in Window does.
    if (handlers_.closePopovers) {
        handlers_.closePopovers();
    }
    if (section && handlers_.showSection) {
        handlers_.showSection(*section);
    } else if (!section && handlers_.showWindow) {
        handlers_.showWindow();
    }
}

void AppDelegate::showSelfMonitor() {
    if (!quitting_ && handlers_.showSelfMonitor) {
        handlers_.showSelfMonitor();
    }
}

bool AppDelegate::validateMenuItem(std::string_view action) const {
    if (action == "checkForUpdates:") {
        return handlers_.canCheckForUpdates && handlers_.canCheckForUpdates();
    }
    return true;
}

}  // namespace quillmere
