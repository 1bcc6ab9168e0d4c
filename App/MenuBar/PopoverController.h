#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Foundation/AccessibilityDisplayOptions.h"
#include "App/Foundation/ObserverToken.h"
#include "App/MenuBar/PopoverHost.h"
#include "App/Models/SamplingLease.h"
#include "Platform/Logger.h"

namespace quillmere {

// The popover of one status item: shows it at the item, builds fresh content
// for every showing, holds the leases its content samples only while it is
// open, closes it on Escape and follows the desktop's reduce-motion setting.
//
// Invariant: leases are held exactly while the popover is open and there are
// providers; the display-options observer and the key monitor exist only
// while it is open. Leases are released the moment the popover closes, not
// after any closing animation.
//
// Always held by a shared_ptr (create()): the host's events, the key monitor
// and the display-options observer hold the controller weakly. Main thread
// only.
class PopoverController final : public std::enable_shared_from_this<PopoverController> {
public:
    using LeaseProvider = std::function<SamplingLeasePtr()>;
    using ContentFactory = std::function<PopoverContentPtr()>;
    using HostFactory = std::function<PopoverHostPtr()>;

    // `name` is the item's identifier ("cpu", ..., "compact") for the log.
    // Without display options motion is never reduced.
    static std::shared_ptr<PopoverController> create(
        std::string name, std::vector<LeaseProvider> leaseProviders, ContentFactory makeContent,
        HostFactory makeHost,
        std::shared_ptr<AccessibilityDisplayOptions> displayOptions = nullptr);

    PopoverController(const PopoverController&) = delete;
    PopoverController& operator=(const PopoverController&) = delete;
    ~PopoverController();

    // Closes an open popover, else shows it at the anchor with new content;
    // nothing when the click that activates the item has just closed it.
    void toggle(std::optional<PopoverAnchor> anchor);
    // Closes the popover if it is open; used on Escape and when the item is
    // hidden, removed or stopped.
    void close();

    // Escape in the popover's own window closes it and is swallowed; any other
    // key, or Escape elsewhere, passes.
    bool handleKey(PopoverKeyEvent event);

    bool isShown() const;
    const std::string& name() const { return name_; }
    // The host, once made (on first showing).
    PopoverHost* host() const { return host_.get(); }
    std::size_t heldLeaseCount() const { return leases_.size(); }
    bool hasMonitors() const { return displayOptionsObserver_.isLive() || keyMonitor_; }

    // Told true as the popover shows and false once it has closed (its item
    // keeps the tray's tool tip off it meanwhile).
    void setShownObserver(std::function<void(bool shown)> observer) {
        shownObserver_ = std::move(observer);
    }

    // Reported by the host.
    void popoverWillShow();
    void popoverDidClose();
    // The popover is transient: once its window loses the keyboard (the user
    // went elsewhere), it closes.
    void popoverDidResignKey();

private:
    PopoverController(std::string name, std::vector<LeaseProvider> leaseProviders,
                      ContentFactory makeContent, HostFactory makeHost,
                      std::shared_ptr<AccessibilityDisplayOptions> displayOptions);

    PopoverHost& makePopover();
    void acquireLeases();
    void releaseLeases();
    void installMonitors();
    void removeMonitors();
    bool reduceMotion() const;

    std::vector<LeaseProvider> leaseProviders_;
    ContentFactory makeContent_;
    HostFactory makeHost_;
    PopoverHostPtr host_;
    std::vector<SamplingLeasePtr> leases_;
    std::shared_ptr<AccessibilityDisplayOptions> displayOptions_;
    ObserverToken displayOptionsObserver_;
    bool keyMonitor_ = false;
    std::function<void(bool)> shownObserver_;
    Logger logger_;
    std::string name_;
};

}  // namespace quillmere
