#pragma once

#include <memory>
#include <optional>

#include "App/Foundation/ObserverToken.h"
#include "App/MenuBar/TrayHost.h"
#include "App/Shell/AppDelegate.h"
#include "App/Shell/MainMenu.h"

namespace quillmere {

class ActivationPolicyController;
class AppActivation;
class AppearanceMonitor;
class AppSettings;
class DesktopWindowController;
class DesktopWindowRouter;
class IntentsService;
class LiveSnapshotService;
class MetricsEndpoint;
class OverviewTiles;
class PanelPaletteReader;
class XfceTrayCellReader;
class StatusBarController;
class StatusBarHost;
class WidgetSnapshotWriter;
struct DesktopServices;
class HistoryController;
class InsightsController;
class LinuxConditionsSource;
class LinuxMenuBarEventSource;
class PortalDisplayOptions;
class LinuxSystemEvents;
class MainAppLoginItem;
class MenuBarSettings;
class QtDesktopWindow;
class QtMainExecutor;
class SelfMonitorPanelController;
class UpdateController;
class SystemConditionsMonitor;
class SystemInsightNotifier;
class WelcomeWindowController;
struct ModuleModels;

// The app's services, made by the delegate's start-up steps and stopped by
// its termination steps. This file only says how each service is made on
// this desktop; the order is the delegate's. A subsystem joins the app by
// filling its step here.
//
// Holds every service for the life of the process; main thread only.
class AppAssembly {
public:
    AppAssembly(std::shared_ptr<QtMainExecutor> main, AppDelegate& delegate);
    ~AppAssembly();
    AppAssembly(const AppAssembly&) = delete;
    AppAssembly& operator=(const AppAssembly&) = delete;

    // The running app was asked to activate (a widget click, a second
    // launch); the delegate has handled the reopen.
    void activated();

private:
    void fillSteps();
    void fillHandlers();
    // Puts the main menu on `window`, once per window, when the menu exists.
    // The window is handed in by whoever made it: the window controller
    // learns of its window only after the factory returns.
    void installMainMenu(QtDesktopWindow& window);

    std::shared_ptr<QtMainExecutor> main_;
    AppDelegate& delegate_;

    std::shared_ptr<LinuxSystemEvents> systemEvents_;
    std::shared_ptr<LinuxConditionsSource> conditionsSource_;
    std::shared_ptr<SystemConditionsMonitor> conditionsMonitor_;
    std::shared_ptr<ModuleModels> models_;
    std::shared_ptr<AppSettings> settings_;
    std::shared_ptr<MenuBarSettings> menuBarSettings_;
    std::shared_ptr<ActivationPolicyController> policy_;
    std::shared_ptr<MainAppLoginItem> loginItem_;
    std::shared_ptr<HistoryController> history_;
    std::shared_ptr<SystemInsightNotifier> notifier_;
    std::shared_ptr<InsightsController> insights_;
    std::unique_ptr<AppearanceMonitor> appearance_;
    std::shared_ptr<DesktopServices> services_;
    std::shared_ptr<AppActivation> activation_;
    std::shared_ptr<LiveSnapshotService> snapshots_;
    std::shared_ptr<MetricsEndpoint> endpoint_;
    std::shared_ptr<WidgetSnapshotWriter> widgetWriter_;
    std::shared_ptr<OverviewTiles> overview_;
    std::shared_ptr<DesktopWindowController> desktop_;
    std::unique_ptr<IntentsService> intents_;
    std::shared_ptr<DesktopWindowRouter> router_;
    std::shared_ptr<StatusBarController> statusBar_;
    std::shared_ptr<StatusBarHost> tray_;
    // The tray the items serve now, and the reading of its panel's
    // colours, which hands the tray the panel's ink (it goes before the tray).
    std::shared_ptr<CurrentTrayHost> currentTrayHost_;
    std::unique_ptr<PanelPaletteReader> panelPalette_;
    // The side of the tray's cells, on xfce4-panel.
    std::unique_ptr<XfceTrayCellReader> trayCell_;
    ObserverToken panelFollowsTray_;
    std::shared_ptr<LinuxMenuBarEventSource> menuBarEvents_;
    std::shared_ptr<PortalDisplayOptions> displayOptions_;
    std::unique_ptr<SelfMonitorPanelController> selfMonitor_;
    std::shared_ptr<UpdateController> updates_;
    std::shared_ptr<void> updatesWake_;
    std::shared_ptr<void> updatesClock_;
    std::optional<MainMenuDescription> mainMenu_;
    std::shared_ptr<WelcomeWindowController> welcome_;
    // The window that has the main menu; only compared, never used.
    const QtDesktopWindow* mainMenuWindow_ = nullptr;
    // Gone first: no reading of a new panel once the assembly goes.
    std::shared_ptr<bool> followingTrayHost_ = std::make_shared<bool>(true);
};

}  // namespace quillmere
