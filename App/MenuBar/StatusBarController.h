#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Foundation/AccessibilityDisplayOptions.h"
#include "App/Foundation/UpdateChecking.h"
#include "App/MenuBar/ClippingTiming.h"
#include "App/MenuBar/MenuBarClipping.h"
#include "App/MenuBar/MenuBarControlling.h"
#include "App/MenuBar/MenuBarEvents.h"
#include "App/MenuBar/MenuBarLayoutReading.h"
#include "App/MenuBar/MenuBarSettings.h"
#include "App/MenuBar/PopoverController.h"
#include "App/MenuBar/PopoverEnvironment.h"
#include "App/MenuBar/StatusBarHost.h"
#include "App/MenuBar/StatusItemController.h"
#include "App/MenuBar/StatusItemControllerDelegate.h"
#include "App/MenuBar/TrayMenu.h"
#include "App/Models/ModuleModels.h"
#include "App/Models/WindowRouting.h"
#include "App/Recording/InsightsController.h"
#include "DesignSystem/ChartPalette.h"
#include "Platform/Logger.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

// What a popover's content is made from, each time it opens. The closures
// hold the status bar and its collaborators weakly and do nothing once they
// are gone; those that open the desktop window close every popover first.
struct PopoverContentRequest {
    // The module of the popover; none for the compact item's.
    std::optional<MenuBarModule> module;
    // The chart palette of the moment, the insights (when the app has an
    // insights controller) and the open-process action.
    PopoverEnvironment environment;
    // Opens the desktop window on a module (the compact popover passes the
    // one the user picked).
    std::function<void(MenuBarModule)> openInWindow;
};

// The one object that puts the app into the tray: one item per module the
// machine supports and, when needed, the compact item (CPU and memory in two
// lines). It keeps the items' visibility in line with the menu-bar settings,
// the compact setting and the compact fallback, passes the user's pause to
// every item, builds each item's quick menu and lets the compact item stand
// in while the panel hides every module item.
//
//   auto bar = StatusBarController::create(std::move(dependencies));
//   bar->start();
//   ...
//   bar->stop();
//
// Main thread only; always held by a shared_ptr (quick-menu actions, popover
// closures, event handlers and the clipping check hold it weakly).
class StatusBarController final : public MenuBarControlling,
                                  public StatusItemControllerDelegate,
                                  public std::enable_shared_from_this<StatusBarController> {
public:
    // The views of the popovers, supplied by the app: the window a popover
    // lives in and its content.
    struct PopoverFactories {
        PopoverController::HostFactory makeHost;
        std::function<PopoverContentPtr(const PopoverContentRequest&)> makeContent;
    };

    struct Dependencies {
        std::shared_ptr<StatusBarHost> statusBar;
        ModuleModels models;
        std::shared_ptr<MenuBarSettings> settings;
        std::shared_ptr<WindowRouting> router;
        bool hasBattery = false;
        std::function<Theme::ChartPalette()> palette;
        std::shared_ptr<MenuBarLayoutReading> layout;
        ClippingTiming clippingTiming;
        bool autosave = true;
        std::shared_ptr<MainExecutor> main;
        PopoverFactories popovers;
        // None: nothing tells the controller of screens, sleep or locking.
        std::shared_ptr<MenuBarEventSource> events;
        // The desktop's reduce-motion option, followed by every popover;
        // none: motion is never reduced.
        std::shared_ptr<AccessibilityDisplayOptions> displayOptions;
    };

    // The kinds of clipping check.
    enum class ClippingCheck { evaluate, confirm, probe };

    static std::shared_ptr<StatusBarController> create(Dependencies dependencies);

    StatusBarController(const StatusBarController&) = delete;
    StatusBarController& operator=(const StatusBarController&) = delete;

    // Set by the app after creation.
    std::function<void()> onShowSelfMonitor;
    std::function<void()> onQuit;
    std::shared_ptr<InsightsController> insights;
    std::shared_ptr<UpdateChecking> updates;

    // Makes the items (the first module leftmost), shows the compact item if
    // its setting is on, listens for layout changes and checks clipping soon.
    void start();
    // From the start of a quit until stop(): the items stay as they are and
    // sample nothing (StatusItemController::beginQuitting), also those the
    // tray comes to show only now and those made later.
    void beginQuitting();
    // Removes every item, listener and pending check.
    void stop();
    bool hasVisibleItem() const;
    // After a reopen with nothing visible: the compact item, or the default
    // module items.
    void restoreDefaultItems();
    void showSelfMonitor();
    // Closes every open popover, which lets go of the pointer and keyboard
    // it holds: before a window of the app is raised from outside (a second
    // launch, an intent, an activation over the bus), as Open in Window
    // closes them before it opens the window.
    void closePopovers();

    // MenuBarControlling
    std::vector<MenuBarModule> modules() const override;
    void setEnabled(bool enabled, MenuBarModule module) override;
    void setStyle(ItemStyle style, MenuBarModule module) override;
    void setCompactEnabled(bool enabled) override;
    bool paused() const override { return paused_; }
    void setPaused(bool paused) override;
    MenuBarClipping& clipping() override { return clipping_; }
    StatusItemPresentation itemPresentation() const override { return statusBar_->presentation(); }

    // StatusItemControllerDelegate
    TrayMenu menu(StatusItemController& item) override;
    void menuNeedsUpdate(TrayMenu& menu, bool optionHeld) override;
    void openWindow(StatusItemController& item) override;
    void itemRemovedByUser(StatusItemController& item) override;

    // The compact fallback.
    void resetFallback();
    void scheduleClippingCheck(ClippingCheck kind, Duration delay);
    void evaluateClipping(bool confirming);
    ClippingState updateFallback(const std::set<std::string>& clipped, bool hasNotch,
                                 bool confirming);
    void probeModuleItems();
    void handle(MenuBarEvent event);

    // Read by tests, the settings page and the welcome window.
    const std::map<MenuBarModule, std::shared_ptr<StatusItemController>>& items() const {
        return items_;
    }
    const std::shared_ptr<StatusItemController>& compactItem() const { return compactItem_; }
    const std::set<std::string>& clippedItems() const { return clippedItems_; }
    bool fallback() const { return fallback_; }
    bool probing() const { return probing_; }
    bool fallbackDismissed() const { return fallbackDismissed_; }
    const std::set<std::int32_t>& clippingApps() const { return clippingApps_; }
    bool hasPendingClippingCheck() const;

private:
    explicit StatusBarController(Dependencies dependencies);

    std::shared_ptr<StatusItemController> makeItem(MenuBarModule module);
    std::shared_ptr<StatusItemController> makeCompactItem();
    std::shared_ptr<PopoverController> makePopover(std::optional<MenuBarModule> module);
    void closePopoversBut(const PopoverController* opening);
    // Every way the status bar opens the desktop window: the popovers close
    // first, then `open` runs on the router (nothing without one).
    void route(const std::function<void(WindowRouting&)>& open);
    PopoverContentRequest contentRequest(std::optional<MenuBarModule> module);
    std::shared_ptr<ItemModel> modelOf(MenuBarModule module) const;
    void applyVisibility();
    void installObservers();
    void menusChanged();
    // A quick-menu action that runs while the controller lives.
    TrayMenuEntry actionEntry(std::string id, std::string title,
                              std::function<void(StatusBarController&)> action);

    MenuBarClipping clipping_;
    ModuleModels models_;
    std::shared_ptr<MenuBarSettings> settings_;
    std::shared_ptr<WindowRouting> router_;
    bool hasBattery_;
    std::shared_ptr<StatusBarHost> statusBar_;
    bool autosave_;
    std::function<Theme::ChartPalette()> palette_;
    std::shared_ptr<MenuBarLayoutReading> layout_;
    ClippingTiming clippingTiming_;
    std::shared_ptr<MainExecutor> main_;
    PopoverFactories popovers_;
    // Every item's popover: one opening closes the others.
    std::vector<std::weak_ptr<PopoverController>> madePopovers_;
    std::shared_ptr<MenuBarEventSource> events_;
    std::shared_ptr<AccessibilityDisplayOptions> displayOptions_;
    std::map<MenuBarModule, std::shared_ptr<StatusItemController>> items_;
    std::shared_ptr<StatusItemController> compactItem_;
    bool paused_ = false;
    bool quitting_ = false;
    std::set<std::string> clippedItems_;
    bool fallback_ = false;
    bool probing_ = false;
    bool fallbackDismissed_ = false;
    std::set<std::int32_t> clippingApps_;
    bool isScreenSaverRunning_ = false;
    std::vector<ObserverToken> observers_;
    std::optional<DelayedTaskHandle> clippingCheck_;
    Logger logger_;
};

}  // namespace quillmere
