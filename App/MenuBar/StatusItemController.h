#pragma once

#include <memory>
#include <optional>

#include "App/MenuBar/ItemDescriptor.h"
#include "App/MenuBar/PopoverController.h"
#include "App/MenuBar/StatusBarHost.h"
#include "App/MenuBar/StatusItemControllerDelegate.h"
#include "App/MenuBar/StatusItemHost.h"
#include "App/Models/ItemModel.h"
#include "Platform/Logger.h"

namespace quillmere {

// One item in the tray: a module item or the compact item. It draws its
// model's content through its host, holds the model's lease only while the
// item is visible and a tray shows it, not paused and not stopped, routes clicks (popover, quick
// menu, desktop window) and reports when the user takes the item away.
//
//   auto item = StatusItemController::create(ItemDescriptor(MenuBarModule::cpu), models.cpu,
//                                             ItemStyle::glyphValue, popover, bar, true, true);
//   item->setDelegate(statusBar);
//   ...
//   item->stop();   // before letting it go: dropping it removes nothing
//
// An item redraws only when its content differs from what it shows, unless
// forced (creation, style, appearance and pause changes); its length is fixed
// per style, so value changes never move other items.
//
// Main thread only.
class StatusItemController final : public StatusItemHost::Events,
                                   public std::enable_shared_from_this<StatusItemController> {
public:
    static std::shared_ptr<StatusItemController> create(ItemDescriptor descriptor,
                                                        std::shared_ptr<ItemModel> model,
                                                        ItemStyle style,
                                                        std::shared_ptr<PopoverController> popover,
                                                        StatusBarHost& statusBar, bool visible,
                                                        bool autosave);

    StatusItemController(const StatusItemController&) = delete;
    StatusItemController& operator=(const StatusItemController&) = delete;

    const ItemDescriptor& descriptor() const { return descriptor_; }
    const std::shared_ptr<ItemModel>& model() const { return model_; }
    const std::shared_ptr<PopoverController>& popover() const { return popover_; }
    StatusItemHost& statusItem() { return *host_; }
    const StatusItemHost& statusItem() const { return *host_; }
    ItemStyle style() const { return style_; }
    bool paused() const { return paused_; }
    bool stopped() const { return stopped_; }
    bool holdsLease() const { return lease_ != nullptr; }

    void setDelegate(std::weak_ptr<StatusItemControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Takes the lease when the item should sample and holds none, or releases
    // it (showing the placeholder) when it should not.
    void updateSubscription();
    void redraw(bool force);
    // A new renderer and length; the content is redrawn even when unchanged.
    void setStyle(ItemStyle style);
    // Shows or hides the item; hiding closes its popover. Never reported as
    // a removal by the user.
    void setVisible(bool visible);
    // The user's pause of menu-bar sampling: the lease goes, the placeholder
    // shows and the spoken label ends in " paused".
    void setPaused(bool paused);
    // Quitting has begun: until stop() takes it away the item stays in the
    // tray as it is. It samples nothing, whatever the tray shows meanwhile,
    // and changes nothing it shows or tells the tray (no placeholder in
    // place of its last reading, no new style, no tool tip hidden or shown
    // again), so a tray that reads it late reads nothing new; a click opens
    // nothing.
    void beginQuitting();
    // Final: drops every observation, the popover's and the item's leases and
    // the item itself.
    void stop();

    void handleClick(const StatusItemClick& click);
    void showMenu(bool optionHeld = false);
    void openWindow();

    // StatusItemHost::Events
    void clicked(const StatusItemClick& click) override { handleClick(click); }
    void visibilityChanged(bool visible) override;
    void appearanceChanged() override { redraw(true); }
    void shownChanged() override { updateSubscription(); }
    TrayMenu menu(bool optionHeld) override;
    bool openWindowAction() override;
    bool showMenuAction() override;

private:
    StatusItemController(ItemDescriptor descriptor, std::shared_ptr<ItemModel> model,
                         ItemStyle style, std::shared_ptr<PopoverController> popover);

    void applyRenderer();

    ItemDescriptor descriptor_;
    std::shared_ptr<ItemModel> model_;
    std::shared_ptr<PopoverController> popover_;
    std::unique_ptr<StatusItemHost> host_;
    std::weak_ptr<StatusItemControllerDelegate> delegate_;
    ItemStyle style_;
    bool paused_ = false;
    SamplingLeasePtr lease_;
    ObserverToken observer_;
    std::optional<ItemContent> displayed_;
    bool changingVisibility_ = false;
    bool quitting_ = false;
    bool stopped_ = false;
    Logger logger_;
};

}  // namespace quillmere
