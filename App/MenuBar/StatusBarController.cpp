/*
 * Keeps one tray item for each module and, once needed, a compact item, and decides which of them
 * are visible. Choices from the menus are written to the settings first; visibility is then
 * derived from the settings and the fallback flags, the menus are refreshed and a delayed clipping
 * check is posted. That check measures the visible items and lets the compact item stand in while
 * the module items are all clipped, trying them again later. Callbacks hold the controller weakly,
 * so it must be owned by a shared_ptr before start() is called.
 */
#include "App/MenuBar/StatusBarController.h"

#include <chrono>
#include <utility>

#include "App/MenuBar/CompactModel.h"
#include "App/Models/FeedSamplingLease.h"
#include "Core/LogSubsystem.h"
#include "Platform/CountText.h"
#include "Providers/LinuxProcessSource.h"

namespace quillmere {

namespace {

using std::chrono::seconds;

// ["cpu", "memory"]: the identifiers in ascending order.
std::string bracketedList(const std::set<std::string>& ids) {
    std::string text = "[";
    bool first = true;
    for (const auto& id : ids) {
        if (!first) {
            text += ", ";
        }
        first = false;
        text += "\"" + id + "\"";
    }
    return text + "]";
}

TrayMenuEntry submenu(std::string id, std::string title, std::vector<TrayMenuEntry> children) {
    TrayMenuEntry entry;
    entry.kind = TrayMenuEntry::Kind::submenu;
    entry.id = std::move(id);
    entry.title = std::move(title);
    entry.children = std::move(children);
    return entry;
}

}  // namespace

// The callbacks made later come from weak_from_this(), which is empty until a shared_ptr owns the
// object. That is why the items are made in start() and not in the constructor.
std::shared_ptr<StatusBarController> StatusBarController::create(Dependencies dependencies) {
    return std::shared_ptr<StatusBarController>(new StatusBarController(std::move(dependencies)));
}

StatusBarController::StatusBarController(Dependencies dependencies)
    : models_(std::move(dependencies.models)),
      settings_(std::move(dependencies.settings)),
      router_(std::move(dependencies.router)),
      hasBattery_(dependencies.hasBattery),
      statusBar_(std::move(dependencies.statusBar)),
      autosave_(dependencies.autosave),
      palette_(std::move(dependencies.palette)),
      layout_(std::move(dependencies.layout)),
      clippingTiming_(dependencies.clippingTiming),
      main_(std::move(dependencies.main)),
      popovers_(std::move(dependencies.popovers)),
      events_(std::move(dependencies.events)),
      displayOptions_(std::move(dependencies.displayOptions)),
      logger_(LogSubsystem::menuBar, "status-bar") {}

// MARK: Lifecycle

void StatusBarController::start() {
    const std::vector<MenuBarModule> shown = modules();
    // Made in case order: the tray keeps its items left to right in the
    // order they were made, so the first module ends up leftmost.
    for (const MenuBarModule module : shown) {
        items_[module] = makeItem(module);
    }
    // The setting is on already; the call is made for what follows from it. The loop above has
    // made the module items hidden, and only applyVisibility() makes the compact item, so without
    // this call no item would show.
    if (settings_->compactEnabled()) {
        setCompactEnabled(true);
    }
    installObservers();
    scheduleClippingCheck(ClippingCheck::evaluate, clippingTiming_.debounce);
}

// The pending check and the observers go first, so neither can act on the items while they are
// being taken down. The popovers are left to their items.
void StatusBarController::stop() {
    if (clippingCheck_) {
        clippingCheck_->cancel();
    }
    resetFallback();
    for (auto& token : observers_) {
        token.cancel();
    }
    observers_.clear();
    for (auto& [module, item] : items_) {
        item->stop();
    }
    items_.clear();
    if (compactItem_) {
        compactItem_->stop();
        compactItem_.reset();
    }
}

// The flag is kept as well as passed on: applyVisibility() may still make the compact item
// afterwards, and makeCompactItem() then hands it the same state.
void StatusBarController::beginQuitting() {
    quitting_ = true;
    for (auto& [module, item] : items_) {
        item->beginQuitting();
    }
    if (compactItem_) {
        compactItem_->beginQuitting();
    }
}

// Asks the items themselves and not the settings, since a module that is enabled may be hidden
// behind the compact item.
bool StatusBarController::hasVisibleItem() const {
    for (const auto& [module, item] : items_) {
        if (item->statusItem().isVisible()) {
            return true;
        }
    }
    return compactItem_ && compactItem_->statusItem().isVisible();
}

void StatusBarController::restoreDefaultItems() {
    resetFallback();
    // In compact mode the one item to bring back is the compact one. The modules' own settings
    // stay as they are, to apply again when compact mode is turned off.
    if (settings_->compactEnabled()) {
        if (compactItem_ && !compactItem_->statusItem().isVisible()) {
            compactItem_->setVisible(true);
        }
        menusChanged();
        return;
    }
    // Sensors stays as the user left it: it is off by default.
    for (MenuBarModule module : {MenuBarModule::cpu, MenuBarModule::memory, MenuBarModule::network,
                                 MenuBarModule::battery}) {
        if (module == MenuBarModule::battery && !hasBattery_) {
            continue;
        }
        if (!settings_->isEnabled(module)) {
            settings_->setEnabled(true, module);
        }
    }
    applyVisibility();
    menusChanged();
    scheduleClippingCheck(ClippingCheck::evaluate, clippingTiming_.debounce);
}

void StatusBarController::showSelfMonitor() {
    if (onShowSelfMonitor) {
        onShowSelfMonitor();
    }
}

// MARK: Items and popovers

std::shared_ptr<ItemModel> StatusBarController::modelOf(MenuBarModule module) const {
    switch (module) {
        case MenuBarModule::cpu:
            return models_.cpu;
        case MenuBarModule::memory:
            return models_.memory;
        case MenuBarModule::network:
            return models_.network;
        case MenuBarModule::battery:
            return models_.battery;
        case MenuBarModule::sensors:
            return models_.sensors;
    }
    // No case above leads here. The line gives a value outside the listed modules a model too,
    // rather than letting the function end without a return.
    return models_.cpu;
}

// The item starts visible only if its module is enabled and compact mode is off. It takes over the
// paused and quitting states here because setPaused() and beginQuitting() reach only the items
// that exist when they are called.
std::shared_ptr<StatusItemController> StatusBarController::makeItem(MenuBarModule module) {
    auto item = StatusItemController::create(
        ItemDescriptor(module), modelOf(module), settings_->style(module), makePopover(module),
        *statusBar_, settings_->isEnabled(module) && !settings_->compactEnabled(), autosave_);
    item->setDelegate(weak_from_this());
    item->setPaused(paused_);
    if (quitting_) {
        item->beginQuitting();
    }
    return item;
}

// Made hidden: applyVisibility() shows it right after, once its delegate and its paused state are
// set. It belongs to no module, so its style is fixed here and not read from the settings.
std::shared_ptr<StatusItemController> StatusBarController::makeCompactItem() {
    auto item = StatusItemController::create(
        ItemDescriptor::compact(), std::make_shared<CompactModel>(models_.cpu, models_.memory),
        ItemStyle::twoLine, makePopover(std::nullopt), *statusBar_, false, autosave_);
    item->setDelegate(weak_from_this());
    item->setPaused(paused_);
    if (quitting_) {
        item->beginQuitting();
    }
    return item;
}

// Builds the popover of a module, or of the compact item when there is no module. The leases are
// passed as providers: nothing is sampled faster by making the popover, only by calling them, and
// each provider keeps its model alive.
std::shared_ptr<PopoverController> StatusBarController::makePopover(
    std::optional<MenuBarModule> module) {
    using Provider = PopoverController::LeaseProvider;
    std::vector<Provider> leases;
    auto modelLease = [](std::shared_ptr<ItemModel> model, Duration every) -> Provider {
        return [model = std::move(model), every] { return model->lease(every); };
    };
    // Generic over the model because the feeds differ in type; wrapping() brings their leases to
    // the one type that the providers return.
    auto feedLease = [](auto model, Duration every) -> Provider {
        return [model = std::move(model), every] {
            return FeedSamplingLease::wrapping(model->feed().lease(every));
        };
    };
    const Provider processes = feedLease(models_.processes, seconds(3));
    if (!module) {
        // The compact popover samples CPU and memory themselves, not the
        // compact item's model.
        leases.push_back(feedLease(models_.cpu, seconds(1)));
        leases.push_back(feedLease(models_.memory, seconds(1)));
        leases.push_back(processes);
    } else {
        switch (*module) {
            case MenuBarModule::cpu:
            case MenuBarModule::memory:
                leases.push_back(modelLease(modelOf(*module), seconds(1)));
                leases.push_back(processes);
                break;
            case MenuBarModule::network:
                // No top processes: network use per process is not known.
                leases.push_back(modelLease(modelOf(*module), seconds(1)));
                break;
            case MenuBarModule::battery:
                leases.push_back(modelLease(modelOf(*module), seconds(2)));
                // Its process list ranks by energy; where that is never
                // measured there is no list, so nothing to sample for.
                if (LinuxProcessSource::measuresEnergy) {
                    leases.push_back(processes);
                }
                break;
            case MenuBarModule::sensors:
                leases.push_back(modelLease(modelOf(*module), seconds(2)));
                leases.push_back(processes);
                break;
        }
    }
    const std::string name = module ? std::string(rawValue(*module)) : std::string("compact");
    // The content maker has to know its own popover, which does not exist until create() returns,
    // so it shares this box, filled afterwards. The box holds the popover weakly: a strong pointer
    // would make the popover own itself through its content maker, and it would never be freed.
    auto own = std::make_shared<std::weak_ptr<PopoverController>>();
    auto makeContent = [weak = weak_from_this(), module, own]() -> PopoverContentPtr {
        auto self = weak.lock();
        if (!self || !self->popovers_.makeContent) {
            return nullptr;
        }
        // Made as it opens: one popover at a time, as the trays' own menus
        // (a tray whose clicks reach the next item while one is open).
        self->closePopoversBut(own->lock().get());
        return self->popovers_.makeContent(self->contentRequest(module));
    };
    auto popover = PopoverController::create(name, std::move(leases), std::move(makeContent),
                                             popovers_.makeHost, displayOptions_);
    *own = popover;
    // Popovers that are gone are dropped whenever one is made, so the list does not grow as items
    // are replaced.
    std::erase_if(madePopovers_, [](const auto& made) { return made.expired(); });
    madePopovers_.push_back(popover);
    return popover;
}

// Leaves `opening` alone and closes the others that are shown. With null no live popover matches,
// so every shown one is closed.
void StatusBarController::closePopoversBut(const PopoverController* opening) {
    const auto made = madePopovers_;  // closing may make or drop others
    for (const std::weak_ptr<PopoverController>& weak : made) {
        const auto popover = weak.lock();
        if (popover && popover.get() != opening && popover->isShown()) {
            popover->close();
        }
    }
}

void StatusBarController::closePopovers() {
    closePopoversBut(nullptr);
}

void StatusBarController::route(const std::function<void(WindowRouting&)>& open) {
    // Without a router there is no window to open, so the popovers stay as they are.
    if (!router_) {
        return;
    }
    // The window shows only once no popover stands over it. A popup holds
    // the pointer and the keyboard until it closes, and hears of no window
    // of the app's own showing: left open, it would keep the keyboard from
    // the window and stay over it until the next click. The router may go
    // as the popovers close; it is held for the call.
    const std::shared_ptr<WindowRouting> router = router_;
    closePopoversBut(nullptr);
    open(*router);
}

PopoverContentRequest StatusBarController::contentRequest(std::optional<MenuBarModule> module) {
    PopoverContentRequest request;
    request.module = module;
    // The palette is asked for at each request, so a changed palette reaches the next content that
    // is made; without a source the standard one is used.
    request.environment.view.chartPalette = palette_ ? palette_() : Theme::ChartPalette::standard;
    std::weak_ptr<StatusBarController> weak = weak_from_this();
    request.openInWindow = [weak](MenuBarModule picked) {
        if (auto self = weak.lock()) {
            self->route([picked](WindowRouting& router) { router.openModule(picked); });
        }
    };
    request.environment.openProcess = OpenProcessAction{[weak](std::int32_t pid) {
        if (auto self = weak.lock()) {
            self->route([pid](WindowRouting& router) { router.openProcess(pid); });
        }
    }};
    // The popover gets insights only when a controller is set. It holds that controller weakly,
    // and once it is gone the list of active insights reads as empty.
    if (insights) {
        std::weak_ptr<InsightsController> weakInsights = insights;
        PopoverInsights popoverInsights;
        popoverInsights.active = [weakInsights] {
            auto strong = weakInsights.lock();
            return strong ? strong->active() : std::vector<InsightsController::Insight>{};
        };
        popoverInsights.open = [weak] {
            if (auto self = weak.lock()) {
                self->route([](WindowRouting& router) { router.openInsights(); });
            }
        };
        popoverInsights.source = weakInsights;
        request.environment.insights = std::move(popoverInsights);
    }
    return request;
}

// Derives visibility from the settings, fallback_ and probing_, so those must be set before the
// call. With the compact item standing in, the module items are hidden; during a probe the enabled
// ones show beside it, so that they can be measured without leaving the tray empty. The compact
// item is made the first time it is needed and afterwards only hidden.
void StatusBarController::applyVisibility() {
    const bool compactShown = settings_->compactEnabled() || fallback_;
    if (compactShown && !compactItem_) {
        compactItem_ = makeCompactItem();
    }
    if (compactItem_) {
        compactItem_->setVisible(compactShown);
    }
    for (auto& [module, item] : items_) {
        item->setVisible(settings_->isEnabled(module) && (!compactShown || probing_));
    }
}

// menu() reads the state at the moment it is built, so a change to something it shows has to be
// followed by this call or the tray may go on offering the old entries.
void StatusBarController::menusChanged() {
    for (auto& [module, item] : items_) {
        item->statusItem().menuChanged();
    }
    if (compactItem_) {
        compactItem_->statusItem().menuChanged();
    }
}

// MARK: MenuBarControlling

std::vector<MenuBarModule> StatusBarController::modules() const {
    // Keeps the order of allMenuBarModules, on which start() relies for the items' places, and
    // leaves the battery out on a machine without one.
    std::vector<MenuBarModule> result;
    for (MenuBarModule module : allMenuBarModules) {
        if (module != MenuBarModule::battery || hasBattery_) {
            result.push_back(module);
        }
    }
    return result;
}

void StatusBarController::setEnabled(bool enabled, MenuBarModule module) {
    // The setting is stored and the fallback dropped before visibility is derived from both.
    // Dropping it also clears an earlier dismissal, so the compact item may stand in again under
    // the new choice.
    settings_->setEnabled(enabled, module);
    resetFallback();
    applyVisibility();
    menusChanged();
    scheduleClippingCheck(ClippingCheck::evaluate, clippingTiming_.debounce);
}

void StatusBarController::setStyle(ItemStyle style, MenuBarModule module) {
    // The settings refuse a style the module cannot draw; the item must not
    // draw it either, or item and stored setting disagree.
    if (!supports(module, style)) {
        return;
    }
    settings_->setStyle(style, module);
    // There may be no item to restyle: the map is empty before start() and after stop(), and has
    // no battery entry on a machine without a battery. The setting is stored all the same.
    if (auto it = items_.find(module); it != items_.end()) {
        it->second->setStyle(style);
    }
    // The item now draws differently, so what was found about clipping with the old style no
    // longer counts and is measured afresh.
    resetFallback();
    applyVisibility();
    menusChanged();
    scheduleClippingCheck(ClippingCheck::evaluate, clippingTiming_.debounce);
}

// Choosing compact mode while the compact item stands in does not make it blink: the setting is on
// before fallback_ is cleared, so applyVisibility() finds it wanted throughout.
void StatusBarController::setCompactEnabled(bool enabled) {
    settings_->setCompactEnabled(enabled);
    resetFallback();
    applyVisibility();
    menusChanged();
    scheduleClippingCheck(ClippingCheck::evaluate, clippingTiming_.debounce);
}

// The state lives in this object and is not written to the settings. It is remembered for items
// made later.
void StatusBarController::setPaused(bool paused) {
    paused_ = paused;
    logger_.info("Menu bar sampling {}", paused ? "paused" : "resumed");
    for (auto& [module, item] : items_) {
        item->setPaused(paused);
    }
    if (compactItem_) {
        compactItem_->setPaused(paused);
    }
    menusChanged();
}

// MARK: StatusItemControllerDelegate

TrayMenuEntry StatusBarController::actionEntry(std::string id, std::string title,
                                               std::function<void(StatusBarController&)> action) {
    // A tray may keep a menu longer than the controller lives; the action then finds nothing to
    // lock and does nothing.
    TrayMenuEntry entry;
    entry.id = std::move(id);
    entry.title = std::move(title);
    entry.action = [weak = weak_from_this(), action = std::move(action)] {
        if (auto self = weak.lock()) {
            action(*self);
        }
    };
    return entry;
}

// Builds the menu anew from the current state. The item it is for decides whether there is a style
// submenu and how the clipping notice is worded.
TrayMenu StatusBarController::menu(StatusItemController& item) {
    TrayMenu menu;
    auto& entries = menu.entries;

    entries.push_back(actionEntry("pause", paused_ ? "Resume Sampling" : "Pause Sampling",
                                  [](StatusBarController& bar) { bar.setPaused(!bar.paused()); }));
    entries.push_back(TrayMenuEntry::separator());

    const bool compactOn = settings_->compactEnabled();
    std::vector<TrayMenuEntry> itemEntries;
    for (MenuBarModule module : modules()) {
        // The toggle reads the setting when it is clicked, not when the menu is built, so a menu
        // left open while the setting changed still flips the current value.
        TrayMenuEntry entry =
            actionEntry("items." + std::string(rawValue(module)), std::string(title(module)),
                        [module](StatusBarController& bar) {
                            bar.setEnabled(!bar.settings_->isEnabled(module), module);
                        });
        entry.checked = settings_->isEnabled(module);
        // The compact item stands for every module while it is on.
        entry.enabled = !compactOn;
        itemEntries.push_back(std::move(entry));
    }
    itemEntries.push_back(TrayMenuEntry::separator());
    TrayMenuEntry compactEntry = actionEntry(
        "items.compact", "Compact Item",
        [](StatusBarController& bar) { bar.setCompactEnabled(!bar.settings_->compactEnabled()); });
    compactEntry.checked = compactOn;
    itemEntries.push_back(std::move(compactEntry));
    entries.push_back(submenu("items", "Panel Items", std::move(itemEntries)));

    // The compact item has no module and so no style submenu; a module with a single style has
    // nothing to choose from.
    if (const auto& module = item.descriptor().module;
        module && supportedStyles(*module).size() >= 2) {
        std::vector<TrayMenuEntry> styleEntries;
        for (ItemStyle style : supportedStyles(*module)) {
            TrayMenuEntry entry =
                actionEntry("style." + std::string(rawValue(style)), std::string(title(style)),
                            [style, module = *module](StatusBarController& bar) {
                                bar.setStyle(style, module);
                            });
            entry.checked = settings_->style(*module) == style;
            styleEntries.push_back(std::move(entry));
        }
        entries.push_back(
            submenu("style", std::string(title(*module)) + " Style", std::move(styleEntries)));
    }

    if (!compactOn) {
        // While the compact item stands in, the module items are hidden and are not measured, so
        // clippedItems_ cannot tell how many did not fit. Its menu takes the number kept in
        // clipping_ instead: after 4 of 4 items were clipped it goes on saying 4. Other menus
        // count the items clipped at the last check.
        const bool standingIn = fallback_ && compactItem_ && compactItem_.get() == &item;
        std::optional<int> hidden;
        if (standingIn) {
            hidden = clipping_.state().hiddenCount;
        } else if (!clippedItems_.empty()) {
            hidden = static_cast<int>(clippedItems_.size());
        }
        if (hidden) {
            entries.push_back(TrayMenuEntry::separator());
            TrayMenuEntry warning;
            warning.id = "clipping.hidden";
            warning.title = countText(*hidden, "item", "items") + " " +
                            std::string(forCount(*hidden, "is", "are")) + " hidden by the panel";
            warning.enabled = false;
            warning.symbol = "exclamationmark.triangle";
            warning.symbolDescription = "Warning";
            entries.push_back(std::move(warning));
            if (standingIn) {
                TrayMenuEntry until;
                until.id = "clipping.fallback";
                until.title = "Compact Item shown until " +
                              std::string(forCount(*hidden, "it fits", "they fit"));
                until.enabled = false;
                entries.push_back(std::move(until));
            }
            entries.push_back(
                actionEntry("clipping.useCompact", "Use Compact Item",
                            [](StatusBarController& bar) { bar.setCompactEnabled(true); }));
        }
    }

    entries.push_back(TrayMenuEntry::separator());
    entries.push_back(actionEntry("selfMonitor", "Self-Monitor\xE2\x80\xA6",
                                  [](StatusBarController& bar) { bar.showSelfMonitor(); }));
    if (updates) {
        std::weak_ptr<UpdateChecking> updater = updates;
        // Built by hand because its action goes to the updater and not to this controller. A known
        // version is named in the title; otherwise the updater says, as the menu is built, whether
        // a check can be started.
        TrayMenuEntry update;
        update.id = "update";
        if (const auto version = updates->availableVersion()) {
            update.title = "Update to Quillmere " + *version + "\xE2\x80\xA6";
            update.symbol = "arrow.down.circle";
            update.symbolDescription = "Update available";
        } else {
            update.title = "Check for Updates\xE2\x80\xA6";
            update.enabled = updates->canCheckForUpdates();
        }
        update.action = [updater] {
            if (auto strong = updater.lock()) {
                strong->checkForUpdates();
            }
        };
        entries.push_back(std::move(update));
    }
    TrayMenuEntry settingsEntry =
        actionEntry("settings", "Settings\xE2\x80\xA6", [](StatusBarController& bar) {
            bar.route([](WindowRouting& router) { router.openSettings(); });
        });
    settingsEntry.keyEquivalent = ",";
    entries.push_back(std::move(settingsEntry));
    entries.push_back(TrayMenuEntry::separator());
    TrayMenuEntry quit = actionEntry("quit", "Quit Quillmere", [](StatusBarController& bar) {
        if (bar.onQuit) {
            bar.onQuit();
        }
    });
    quit.keyEquivalent = "q";
    entries.push_back(std::move(quit));
    return menu;
}

// menu() puts the self-monitor entry in regardless; whether it shows is settled here, from the
// modifier key held at the time.
void StatusBarController::menuNeedsUpdate(TrayMenu& menu, bool optionHeld) {
    if (TrayMenuEntry* selfMonitor = menu.find("selfMonitor")) {
        selfMonitor->visible = optionHeld;
    }
}

// The compact item stands for no single module, so its window opens on the CPU.
void StatusBarController::openWindow(StatusItemController& item) {
    const MenuBarModule module = item.descriptor().module.value_or(MenuBarModule::cpu);
    route([module](WindowRouting& router) { router.openModule(module); });
}

void StatusBarController::itemRemovedByUser(StatusItemController& item) {
    const bool isCompact = compactItem_ && compactItem_.get() == &item;
    // A compact item that only stands in is not a setting, so removing it changes none. The
    // dismissal is noted instead, and the module items come back even if they are clipped.
    // resetFallback() would not do here, as it clears the dismissal and the next checks would
    // bring the compact item straight back.
    if (isCompact && !settings_->compactEnabled()) {
        logger_.info("Compact fallback removed by the user");
        fallback_ = false;
        probing_ = false;
        fallbackDismissed_ = true;
        applyVisibility();
        menusChanged();
        scheduleClippingCheck(ClippingCheck::evaluate, clippingTiming_.debounce);
        return;
    }
    // Compact mode itself was on: removing its item turns the mode off, and the enabled modules
    // show again.
    if (isCompact) {
        setCompactEnabled(false);
    } else if (const auto& module = item.descriptor().module) {
        // The tray has hidden the item already.
        settings_->setEnabled(false, *module);
        resetFallback();
        menusChanged();
    }
    scheduleClippingCheck(ClippingCheck::evaluate, clippingTiming_.debounce);
}

// MARK: Compact fallback

void StatusBarController::resetFallback() {
    // Clears the flags only; the items follow at the next applyVisibility(). The remembered
    // programs go too, since they were noted for an arrangement of items that may no longer hold.
    fallback_ = false;
    probing_ = false;
    fallbackDismissed_ = false;
    clippingApps_.clear();
}

// A handle alone does not mean a check is due: stop() cancels the check but leaves its handle in
// place.
bool StatusBarController::hasPendingClippingCheck() const {
    return clippingCheck_ && !clippingCheck_->isCancelled();
}

// At most one check is pending and the latest request wins, whatever its kind. An evaluation asked
// for during the hold thus replaces a waiting confirmation or probe, and asks for it again if it
// is still called for, so the hold starts anew.
void StatusBarController::scheduleClippingCheck(ClippingCheck kind, Duration delay) {
    if (clippingCheck_) {
        clippingCheck_->cancel();
    }
    if (!main_) {
        return;
    }
    // The handle is shared with the posted task, so a later request cancels
    // this one even when it is already due.
    auto handle = std::make_shared<std::optional<DelayedTaskHandle>>();
    *handle = main_->postAfter(delay, [weak = weak_from_this(), kind, handle] {
        // The box is captured before postAfter() has returned the handle, so it is checked for
        // being filled as well as for being cancelled.
        auto self = weak.lock();
        if (!self || !*handle || (*handle)->isCancelled()) {
            return;
        }
        // Done: nothing is pending any more.
        self->clippingCheck_.reset();
        // The member was cleared before this point because the steps below may schedule the next
        // check; cleared afterwards, that new check's handle would be lost and could no longer be
        // cancelled.
        switch (kind) {
            case ClippingCheck::evaluate:
                self->evaluateClipping(false);
                break;
            case ClippingCheck::confirm:
                self->evaluateClipping(true);
                break;
            case ClippingCheck::probe:
                self->probeModuleItems();
                break;
        }
    });
    clippingCheck_ = **handle;
}

void StatusBarController::evaluateClipping(bool confirming) {
    // Where the items' places cannot be judged, nothing is concluded from them. A probe under way
    // is ended so that the module items do not stay out beside the compact item; fallback_ is
    // kept. No new check is posted here: the next event or change of settings brings one.
    if (!layout_ || !layout_->isMenuBarVisible() || !layout_->canJudge() || isScreenSaverRunning_) {
        if (probing_) {
            probing_ = false;
            applyVisibility();
        }
        return;
    }
    std::vector<StatusItemController*> measured;
    for (auto& [module, item] : items_) {
        measured.push_back(item.get());
    }
    if (compactItem_) {
        measured.push_back(compactItem_.get());
    }
    std::set<std::string> clipped;
    bool hasNotch = false;
    for (StatusItemController* item : measured) {
        // Hidden items are left out, so an item hidden on purpose never counts as clipped.
        if (!item->statusItem().isVisible()) {
            continue;
        }
        const ItemGeometry geometry = layout_->measure(item->statusItem());
        if (!geometry.isShownWhole()) {
            clipped.insert(item->descriptor().id);
        }
        hasNotch = hasNotch || geometry.notchGap.has_value();
    }
    const bool changed = clipped != clippedItems_;
    if (changed) {
        logger_.info("Clipped status items: {}", bracketedList(clipped));
    }
    clippedItems_ = clipped;
    const ClippingState state = updateFallback(clipped, hasNotch, confirming);
    const bool stateChanged = clipping_.setState(state);
    // updateFallback() may have shown or hidden items without refreshing the menus; that is done
    // here, and only when the clipped items or the state differ from the last check.
    if (changed || stateChanged) {
        menusChanged();
    }
}

ClippingState StatusBarController::updateFallback(const std::set<std::string>& clipped,
                                                  bool hasNotch, bool confirming) {
    // Counts the module items, then takes one of four ways: compact mode is on, a probe is to be
    // judged, the compact item stands in, or the module items show normally.
    int visibleCount = 0;
    int hiddenCount = 0;
    for (const auto& [module, item] : items_) {
        if (!item->statusItem().isVisible()) {
            continue;
        }
        ++visibleCount;
        if (clipped.count(item->descriptor().id) != 0) {
            ++hiddenCount;
        }
    }
    // The test for a visible item matters when the user has turned every module off: 0 hidden of 0
    // visible would otherwise count as all clipped and bring up the compact item.
    const bool allClipped = visibleCount > 0 && hiddenCount == visibleCount;
    const bool compactHidden =
        compactItem_ && compactItem_->statusItem().isVisible() && clipped.count("compact") != 0;
    const std::optional<std::int32_t> pid = layout_->frontmostProcessID();

    // In compact mode there is nothing to fall back to: the compact item counts as the one item,
    // hidden or not.
    if (settings_->compactEnabled()) {
        return {1, compactHidden ? 1 : 0, true, false, false, hasNotch};
    }
    // Judges a probe. If all module items are still clipped, the program in front is remembered
    // and fallback_ stays on, so they are hidden again. One that fits is enough to end the
    // fallback: with 3 of 4 clipped the compact item goes. probing_ is cleared first because
    // applyVisibility() reads it.
    if (probing_) {
        probing_ = false;
        if (allClipped) {
            if (pid) {
                clippingApps_.insert(*pid);
            }
        } else {
            fallback_ = false;
            logger_.info("Module items fit again: the compact item stops standing in");
        }
        applyVisibility();
        scheduleClippingCheck(ClippingCheck::evaluate, clippingTiming_.debounce);
        return {visibleCount, hiddenCount, false, fallback_, fallback_ && compactHidden, hasNotch};
    }
    if (fallback_) {
        // The module items are tried again only in front of a program not yet known to clip them.
        // Without that condition each check would lead to another probe, and the items would keep
        // appearing and vanishing in front of the same program.
        if (pid && clippingApps_.count(*pid) == 0) {
            scheduleClippingCheck(ClippingCheck::probe, clippingTiming_.hold);
        }
        // The module items are hidden while the compact item stands in, so
        // the counts of the moment it engaged stay on show.
        const ClippingState& shown = clipping_.state();
        return {shown.itemCount, shown.hiddenCount, shown.isCompactItem, true,
                compactHidden,   hasNotch};
    }
    if (allClipped && !fallbackDismissed_) {
        // The first sight of all items clipped only asks for a second look after the hold; the
        // compact item steps in if they are still clipped then. A squeeze that passes sooner
        // changes nothing.
        if (confirming) {
            fallback_ = true;
            // Remembered at once, or the evaluation scheduled below would take this program for a
            // new one and probe the items just found clipped.
            if (pid) {
                clippingApps_.insert(*pid);
            }
            logger_.info("Every module item is clipped: the compact item stands in");
            applyVisibility();
            scheduleClippingCheck(ClippingCheck::evaluate, clippingTiming_.debounce);
        } else {
            scheduleClippingCheck(ClippingCheck::confirm, clippingTiming_.hold);
        }
    } else if (!allClipped && pid) {
        // Some module item fits in front of this program now, or none is shown, so it no longer
        // counts as one that clips them.
        clippingApps_.erase(*pid);
    }
    // When the fallback has just begun, these are the counts that later checks repeat while the
    // module items are hidden: 4 of 4 clipped is kept as 4 and 4.
    return {visibleCount, hiddenCount, false, fallback_, false, hasNotch};
}

// Shows the module items beside the compact one for a moment. fallback_ stays on until the
// evaluation posted here has measured them, so the compact item remains if they still do not fit.
void StatusBarController::probeModuleItems() {
    if (!fallback_ || probing_) {
        return;
    }
    probing_ = true;
    logger_.info("Trying the module items again behind the compact fallback");
    applyVisibility();
    scheduleClippingCheck(ClippingCheck::evaluate, clippingTiming_.debounce);
}

void StatusBarController::installObservers() {
    // Without a source of events, checks come only from start(), from changes made through this
    // controller and from the checks themselves.
    if (!events_) {
        return;
    }
    std::weak_ptr<StatusBarController> weak = weak_from_this();
    observers_.push_back(events_->observe(weak, [weak](MenuBarEvent event) {
        if (auto self = weak.lock()) {
            self->handle(event);
        }
    }));
}

void StatusBarController::handle(MenuBarEvent event) {
    switch (event) {
        // No check is posted while the screen saver runs, as evaluateClipping() would refuse to
        // judge. One already pending still runs and ends a probe under way.
        case MenuBarEvent::screenSaverDidStart:
            isScreenSaverRunning_ = true;
            return;
        case MenuBarEvent::screenSaverDidStop:
            isScreenSaverRunning_ = false;
            clippingApps_.clear();
            break;
        // The panel may be laid out differently after these, so what was learned about the
        // programs is forgotten; a compact item standing in then gets a probe even in front of the
        // same program.
        case MenuBarEvent::screenParametersChanged:
        case MenuBarEvent::screensDidWake:
        case MenuBarEvent::sessionDidBecomeActive:
        case MenuBarEvent::screenUnlocked:
            clippingApps_.clear();
            break;
        // Another program or window in front says nothing against what was learned, so the set is
        // kept: updateFallback() needs it to tell a new program from a known one.
        case MenuBarEvent::windowOcclusionChanged:
        case MenuBarEvent::applicationActivated:
            break;
    }
    // Each event puts the check off again, so a burst of them ends in a single measurement after
    // the last.
    scheduleClippingCheck(ClippingCheck::evaluate, clippingTiming_.debounce);
}

}  // namespace quillmere
