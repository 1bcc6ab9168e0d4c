/*
 * Runs a popover through its open and close cycle, with the host's reports driving most of the
 * state. toggle() prepares the host and asks it to show; popoverWillShow() then takes the leases
 * and installs the monitors. Both close() and popoverDidClose() give these up, so the release
 * steps tolerate being run twice. A closing that began outside the controller, such as an outside
 * click, therefore ends in the same state.
 */
#include "App/MenuBar/PopoverController.h"

#include <utility>

#include "Core/LogSubsystem.h"

namespace quillmere {

std::shared_ptr<PopoverController> PopoverController::create(
    std::string name, std::vector<LeaseProvider> leaseProviders, ContentFactory makeContent,
    HostFactory makeHost, std::shared_ptr<AccessibilityDisplayOptions> displayOptions) {
    // The constructor is private, so std::make_shared cannot reach it; the object is built with
    // new and handed straight to its shared_ptr, which weak_from_this() later relies on.
    return std::shared_ptr<PopoverController>(
        new PopoverController(std::move(name), std::move(leaseProviders), std::move(makeContent),
                              std::move(makeHost), std::move(displayOptions)));
}

PopoverController::PopoverController(std::string name, std::vector<LeaseProvider> leaseProviders,
                                     ContentFactory makeContent, HostFactory makeHost,
                                     std::shared_ptr<AccessibilityDisplayOptions> displayOptions)
    : leaseProviders_(std::move(leaseProviders)),
      makeContent_(std::move(makeContent)),
      makeHost_(std::move(makeHost)),
      displayOptions_(std::move(displayOptions)),
      logger_(LogSubsystem::menuBar, "popover"),
      name_(std::move(name)) {}

PopoverController::~PopoverController() {
    // The host may still call back while it is torn down; the events hold
    // this controller weakly, so they find it gone. Leases follow the
    // convention: whoever drops a controller closes it first.
    displayOptionsObserver_.cancel();
    if (host_) {
        host_->removeKeyMonitor();
    }
}

void PopoverController::toggle(std::optional<PopoverAnchor> anchor) {
    if (host_ && host_->isShown()) {
        close();
        return;
    }
    if (host_ && host_->closedByAClickJustNow()) {
        return;  // the click on the item that closed it
    }
    // Content is replaced only here, past the isShown() check, so an open popover never has its
    // content swapped by a toggle.
    PopoverHost& host = makePopover();
    host.activateApplication();
    host.show(anchor);
}

void PopoverController::close() {
    if (host_) {
        host_->performClose();
    }
    // Does not wait for the host's didClose. If performClose() reports it synchronously, the
    // leases are already gone and this finds an empty list.
    releaseLeases();
    removeMonitors();
}

bool PopoverController::handleKey(PopoverKeyEvent event) {
    if (!event.isEscape) {
        return false;
    }
    if (!host_ || !host_->hasContent() || !host_->isShown()) {
        return false;
    }
    if (!event.inPopover) {
        return false;
    }
    close();
    return true;
}

bool PopoverController::isShown() const {
    return host_ && host_->isShown();
}

void PopoverController::popoverWillShow() {
    acquireLeases();
    installMonitors();
    if (shownObserver_) {
        shownObserver_(true);
    }
}

void PopoverController::popoverDidClose() {
    releaseLeases();
    removeMonitors();
    if (host_) {
        // The content goes before the observer is told, so hasContent() and handleKey() already
        // see a closed popover by then.
        host_->setContent(nullptr);
    }
    if (shownObserver_) {
        shownObserver_(false);
    }
}

void PopoverController::popoverDidResignKey() {
    // Losing the keyboard can also be a result of closing; a report that arrives once the popover
    // is hidden is ignored.
    if (isShown()) {
        close();
    }
}

PopoverHost& PopoverController::makePopover() {
    if (!host_) {
        host_ = makeHost_();
        std::weak_ptr<PopoverController> weak = weak_from_this();
        // Set once, when the host is made. The controller owns the host, so a strong pointer in
        // these callbacks would form a cycle and keep both alive.
        host_->setEvents({
            .willShow =
                [weak] {
                    if (auto self = weak.lock()) {
                        self->popoverWillShow();
                    }
                },
            .didClose =
                [weak] {
                    if (auto self = weak.lock()) {
                        self->popoverDidClose();
                    }
                },
            .didResignKey =
                [weak] {
                    if (auto self = weak.lock()) {
                        self->popoverDidResignKey();
                    }
                },
        });
    }
    // Read again for each showing, because the observer that follows the setting is cancelled
    // while the popover is closed.
    host_->setAnimates(!reduceMotion());
    host_->setContent(makeContent_());
    return *host_;
}

void PopoverController::acquireLeases() {
    // Leases already held mean a repeated willShow, which must not subscribe a second time.
    if (!leases_.empty() || leaseProviders_.empty()) {
        return;
    }
    logger_.info("{} popover open: subscribing", name_);
    leases_.reserve(leaseProviders_.size());
    for (const auto& provider : leaseProviders_) {
        leases_.push_back(provider());
    }
}

void PopoverController::releaseLeases() {
    if (leases_.empty()) {
        return;
    }
    logger_.info("{} popover closed: unsubscribing", name_);
    // Moved out first: a lease's release may close the popover again.
    auto leases = std::exchange(leases_, {});
    for (auto& lease : leases) {
        // A provider may return null; the empty entry is still stored, and so counted by
        // heldLeaseCount(), but has nothing to release.
        if (lease) {
            lease->release();
        }
    }
}

void PopoverController::installMonitors() {
    // Both steps check for an existing monitor first, so a second willShow adds no duplicate
    // observer or key handler.
    if (!displayOptionsObserver_.isLive() && displayOptions_) {
        displayOptionsObserver_ =
            displayOptions_->observers().add(shared_from_this(), [](PopoverController& self) {
                if (self.host_) {
                    self.host_->setAnimates(!self.reduceMotion());
                }
            });
    }
    if (!keyMonitor_ && host_) {
        std::weak_ptr<PopoverController> weak = weak_from_this();
        host_->installKeyMonitor([weak](PopoverKeyEvent event) {
            auto self = weak.lock();
            return self ? self->handleKey(event) : false;
        });
        keyMonitor_ = true;
    }
}

void PopoverController::removeMonitors() {
    displayOptionsObserver_.cancel();
    if (keyMonitor_ && host_) {
        host_->removeKeyMonitor();
    }
    keyMonitor_ = false;
}

bool PopoverController::reduceMotion() const {
    return displayOptions_ && displayOptions_->reduceMotion();
}

}  // namespace quillmere
