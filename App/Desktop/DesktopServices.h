#pragma once

#include <functional>
#include <memory>
#include <string>

#include "App/Desktop/DesktopPalette.h"

namespace quillmere {

class AccessibilityDisplayOptions;
class ActivationPolicyController;
class AppSettings;
class DesktopSession;
class HistoryController;
class InsightsController;
class LoginItemService;
class MenuBarControlling;
class MenuBarSettings;
class MetricsEndpoint;
class UpdateChecking;

// The app-wide services the desktop window's pages reach: made once at
// launch with the first four, then filled as the services come up. No
// behaviour of its own. Main thread only.
struct DesktopServices {
    std::shared_ptr<AppSettings> appSettings;
    std::shared_ptr<MenuBarSettings> menuBarSettings;
    std::shared_ptr<ActivationPolicyController> policy;
    std::shared_ptr<LoginItemService> loginItem;
    // Once the status bar exists; never keeps it alive.
    std::weak_ptr<MenuBarControlling> menuBar;
    std::shared_ptr<HistoryController> history;
    std::shared_ptr<InsightsController> insights;
    std::shared_ptr<MetricsEndpoint> endpoint;
    // The desktop's reduce-motion option, followed live by every window;
    // without it nothing reduces motion.
    std::shared_ptr<AccessibilityDisplayOptions> displayOptions;
    std::function<void()> showSelfMonitor;
    std::function<void()> showWelcome;
    // Shows a file in the file manager; false when nothing could show it.
    std::function<bool(const std::string& path)> showFile;
    // Only when the build carries a valid update configuration.
    std::shared_ptr<UpdateChecking> updates;
    // Builds the command palette for a session, with or without the debug
    // commands; until the palette exists the window opens none.
    std::function<std::shared_ptr<DesktopPalette>(DesktopSession&, bool includeDebug)> makePalette;

    DesktopServices(std::shared_ptr<AppSettings> appSettings,
                    std::shared_ptr<MenuBarSettings> menuBarSettings,
                    std::shared_ptr<ActivationPolicyController> policy,
                    std::shared_ptr<LoginItemService> loginItem)
        : appSettings(std::move(appSettings)),
          menuBarSettings(std::move(menuBarSettings)),
          policy(std::move(policy)),
          loginItem(std::move(loginItem)) {}
};

}  // namespace quillmere
