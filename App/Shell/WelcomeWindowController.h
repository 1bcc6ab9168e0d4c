#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "App/Shell/WelcomeWindowHost.h"
#include "Platform/Logger.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

struct DesktopServices;
class WelcomeModel;

// Owns the welcome window: shows it once per installation, a second after
// the first ordinary launch (never for a launch at login), and again
// whenever the Help menu or the palette asks. The first show of the app's
// life sets "app.welcomeShown", so later launches skip it for good. While it
// is open the window counts among the app's open windows for the taskbar
// policy.
//
// Made through create(). Main thread only; delayed work holds the
// controller weakly.
class WelcomeWindowController : public WelcomeWindowEvents,
                                public std::enable_shared_from_this<WelcomeWindowController> {
    struct PassKey {};

public:
    static constexpr std::chrono::seconds defaultDelay{1};

    struct Dependencies {
        std::shared_ptr<DesktopServices> services;
        // How many of the app's tray items the panel hides now.
        std::function<int()> clippedItems;
        // Shows the desktop window on its overview.
        std::function<void()> openOverview;
        std::shared_ptr<MainExecutor> main;
        WelcomeWindowFactory makeWindow;
    };

    static std::shared_ptr<WelcomeWindowController> create(Dependencies dependencies);
    WelcomeWindowController(PassKey, Dependencies dependencies);
    ~WelcomeWindowController() override;
    WelcomeWindowController(const WelcomeWindowController&) = delete;
    WelcomeWindowController& operator=(const WelcomeWindowController&) = delete;

    // The automatic show at launch: skipped (and logged) at login or once
    // shown before; otherwise scheduled after `delay` (a second when none).
    // Returns whether a show was scheduled.
    bool showIfNeeded(bool launchedAtLogin, std::optional<std::chrono::nanoseconds> delay = {});
    // Shows now, making the window on first use; cancels a scheduled show.
    void show();
    // Cancels a scheduled show and closes the window if it is open.
    void close();

    void windowWillClose() override;
    void windowDidBecomeKey() override;
    void escapePressed() override;

    // Present exactly while the window shows its content.
    const std::shared_ptr<WelcomeModel>& model() const { return model_; }
    WelcomeWindowHost* window() const { return window_.get(); }
    bool hasPendingShow() const { return pendingShow_.has_value(); }

private:
    // Closing from a button or a key runs after that handling has returned.
    void closeLater();

    Dependencies dependencies_;
    Logger logger_;
    std::unique_ptr<WelcomeWindowHost> window_;
    std::shared_ptr<WelcomeModel> model_;
    std::optional<DelayedTaskHandle> pendingShow_;
};

}  // namespace quillmere
