/*
 * Ties one tray item to its model, popover and delegate. create() adds the item to the tray, draws
 * the placeholder and only then connects the host's events. From there updateSubscription() turns
 * the visibility and the pause, quit and stop flags into holding a sampling lease or not, and
 * redraw() shows the model's content while there is a lease and the placeholder otherwise. Clicks
 * and menu requests arrive through the host and go on to the popover or the delegate, which is
 * held weakly and may be gone. stop() comes last, since it takes the item out of the tray.
 */
#include "App/MenuBar/StatusItemController.h"

#include "Core/LogSubsystem.h"
#include "Core/Signpost.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

const Signpost& redrawSignpost() {
    static const Signpost signpost(LogSubsystem::menuBar, "status-item");
    return signpost;
}

// Sets a flag for the length of a call and clears it again, also when the
// call reaches back into the controller.
class FlagScope {
public:
    // The destructor writes false rather than the earlier value, so two scopes on the same flag
    // must not nest.
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

StatusItemController::StatusItemController(ItemDescriptor descriptor,
                                           std::shared_ptr<ItemModel> model, ItemStyle style,
                                           std::shared_ptr<PopoverController> popover)
    : descriptor_(std::move(descriptor)),
      model_(std::move(model)),
      popover_(std::move(popover)),
      style_(style),
      logger_(LogSubsystem::menuBar, "status-item") {}

std::shared_ptr<StatusItemController> StatusItemController::create(
    ItemDescriptor descriptor, std::shared_ptr<ItemModel> model, ItemStyle style,
    std::shared_ptr<PopoverController> popover, StatusBarHost& statusBar, bool visible,
    bool autosave) {
    // The constructor is private, which rules out make_shared. The shared pointer has to exist
    // before the observers below are given it.
    std::shared_ptr<StatusItemController> self(new StatusItemController(
        std::move(descriptor), std::move(model), style, std::move(popover)));
    // Read from the member, because the parameter was moved from above.
    const ItemDescriptor& described = self->descriptor_;
    self->host_ = statusBar.addItem({described.id, described.title});
    self->applyRenderer();
    if (autosave) {
        // The tray remembers where the user put the item.
        self->host_->setAutosaveName(described.id);
    }
    self->host_->setRemovalAllowed(true);
    {
        FlagScope changing(self->changingVisibility_);
        self->host_->setVisible(visible);
    }
    self->observer_ =
        self->model_->observe(self, [](StatusItemController& item) { item.redraw(false); });
    // The placeholder shows at once.
    self->redraw(true);
    if (self->popover_) {
        // A strong capture would let the controller and its popover keep each other alive.
        std::weak_ptr<StatusItemController> weak = self;
        self->popover_->setShownObserver([weak](bool shown) {
            if (auto item = weak.lock(); item && !item->quitting_) {
                item->host_->setPopoverShown(shown);
            }
        });
    }
    // Clicks, appearance and visibility reports from here on.
    self->host_->setEvents(std::weak_ptr<StatusItemHost::Events>(self));
    // Catches up with a tray that took the item in before the events were set, when no report
    // could arrive.
    self->updateSubscription();
    return self;
}

void StatusItemController::applyRenderer() {
    host_->setRenderer(descriptor_.spec(style_), style_);
    // Read after setRenderer(), since the width belongs to the renderer just made.
    host_->setLength(host_->rendererWidth() + Theme::MenuBar::itemPadding);
}

// Compares what the flags ask for with the lease held, so a repeated call does nothing. Whatever
// changes one of those conditions has to call it afterwards.
void StatusItemController::updateSubscription() {
    // Nobody sees an item that no tray shows: it samples nothing.
    if (!host_->isVisible() || !host_->isShown() || paused_ || quitting_ || stopped_) {
        if (lease_) {
            logger_.info("{} item hidden or paused: unsubscribing", descriptor_.id);
            // Emptied before the release, so that a call back into the controller already finds no
            // lease and the redraw below picks the placeholder.
            SamplingLeasePtr lease = std::move(lease_);
            lease->release();
            redraw(false);
        }
        return;
    }
    if (!lease_) {
        logger_.info("{} item visible: subscribing", descriptor_.id);
        // No redraw: the model's first notice brings its content.
        lease_ = model_->lease(descriptor_.interval);
    }
}

void StatusItemController::redraw(bool force) {
    // On the way out the item keeps what it shows until it leaves.
    if (!host_->hasButton() || quitting_) {
        return;
    }
    // Chosen by the lease, not by the flags: updateSubscription() has to run before a redraw that
    // should reflect a new state.
    ItemContent content = lease_ ? model_->itemContent(style_) : descriptor_.placeholder;
    // Nothing is displayed before the first draw, so that one always differs. Returning here also
    // skips the accessibility texts, so a change to those alone needs `force`.
    if (!force && displayed_ == content) {
        return;
    }
    displayed_ = content;
    redrawSignpost().interval("Status item redraw", [&] { host_->draw(*displayed_); });
    const std::string name = paused_ ? descriptor_.title + " paused" : descriptor_.title;
    host_->setAccessibilityName(name);
    host_->setAccessibilityLabel(paused_ ? name : model_->accessibilityLabel());
    logger_.debug("{} item redraw: {}", descriptor_.id, displayed_->value.text());
}

void StatusItemController::setStyle(ItemStyle style) {
    if (style == style_ || quitting_) {
        return;
    }
    style_ = style;
    // The new renderer must be in place before the content is drawn with it.
    applyRenderer();
    redraw(true);
}

void StatusItemController::setVisible(bool visible) {
    if (host_->isVisible() == visible) {
        return;
    }
    {
        // The host may report the change while setVisible() runs; the flag keeps
        // visibilityChanged() from taking it for a removal by the user.
        FlagScope changing(changingVisibility_);
        host_->setVisible(visible);
    }
    if (!visible && popover_) {
        popover_->close();
    }
    updateSubscription();
}

void StatusItemController::setPaused(bool paused) {
    if (paused == paused_) {
        return;
    }
    paused_ = paused;
    updateSubscription();
    // Forced because the content may be the same while the name is not: an item paused while
    // hidden has the placeholder before and after, but "CPU" becomes "CPU paused".
    redraw(true);
}

void StatusItemController::visibilityChanged(bool visible) {
    // Asks the host rather than using `visible`, so the host must have changed its own state
    // before it reports. The lease is thus gone before the delegate hears of a removal.
    updateSubscription();
    if (!visible && !changingVisibility_ && !stopped_) {
        logger_.info("{} item removed by the user", descriptor_.id);
        if (popover_) {
            popover_->close();
        }
        if (auto delegate = delegate_.lock()) {
            delegate->itemRemovedByUser(*this);
        }
    }
}

void StatusItemController::beginQuitting() {
    // Set before the lease goes, so the redraw that follows the release returns early and the last
    // reading stays.
    quitting_ = true;
    updateSubscription();
}

// The order matters. The flag comes first, so a nested call returns; then the host's reports and
// the model's notices are cut off. Closing the popover and giving up the lease may still use the
// host, so the item is removed last.
void StatusItemController::stop() {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    host_->setEvents({});
    observer_.cancel();
    if (popover_) {
        popover_->close();
    }
    updateSubscription();
    host_->remove();
}

// The menu wins over the other paths: a left click with Control and Alt opens the menu, with Alt
// passed on to it. A plain left click on an item without a popover does nothing.
void StatusItemController::handleClick(const StatusItemClick& click) {
    // On the way out a click opens nothing.
    if (!host_->hasButton() || stopped_ || quitting_) {
        return;
    }
    if (click.button == StatusItemButton::secondary || click.control) {
        showMenu(click.option);
    } else if (click.option || click.button == StatusItemButton::middle) {
        // Trays that report no modifiers give the middle click this path.
        openWindow();
    } else if (popover_) {
        // Stays empty when the host does not know where the click was.
        std::optional<PopoverAnchor> anchor;
        if (click.anchor) {
            anchor = PopoverAnchor{static_cast<double>(click.anchor->x),
                                   static_cast<double>(click.anchor->y)};
        }
        popover_->toggle(anchor);
    }
}

// Built and then updated for the Alt key before it is returned, so the host never gets a
// half-prepared menu. Without a delegate the menu is empty.
TrayMenu StatusItemController::menu(bool optionHeld) {
    auto delegate = delegate_.lock();
    if (!delegate) {
        return {};
    }
    TrayMenu menu = delegate->menu(*this);
    delegate->menuNeedsUpdate(menu, optionHeld);
    return menu;
}

void StatusItemController::showMenu(bool optionHeld) {
    // Checked here as well, or menu() would hand the host an empty menu to show.
    if (delegate_.expired()) {
        return;
    }
    host_->showMenu(menu(optionHeld));
}

void StatusItemController::openWindow() {
    if (auto delegate = delegate_.lock()) {
        delegate->openWindow(*this);
    }
}

bool StatusItemController::openWindowAction() {
    // Read before the call, which returns nothing to tell whether it could act.
    const bool hasDelegate = !delegate_.expired();
    openWindow();
    return hasDelegate;
}

bool StatusItemController::showMenuAction() {
    const bool hasDelegate = !delegate_.expired();
    showMenu();
    return hasDelegate;
}

}  // namespace quillmere
