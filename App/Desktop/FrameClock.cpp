/*
 * Runs the window's frame work on demand by pausing and unpausing one display link. Changes of
 * visibility and dirtiness go into the gate first, and updateLink() then brings the link in line
 * with it, so the gate alone decides whether the link runs. A tick follows the same path: it
 * consumes the dirty flag, runs onFrame and lets updateLink() choose between another tick and a
 * pause.
 */
#include "App/Desktop/FrameClock.h"

#include "Core/LogSubsystem.h"
#include "Platform/Precondition.h"

namespace quillmere {

namespace {

const Signpost& frameSignpost() {
    static const Signpost signpost(LogSubsystem::desktop, "frame-clock");
    return signpost;
}

}  // namespace

std::shared_ptr<FrameClock> FrameClock::create(std::shared_ptr<const Executor> main) {
    return std::make_shared<FrameClock>(PassKey{}, std::move(main));
}

FrameClock::FrameClock(PassKey, std::shared_ptr<const Executor> main)
    : main_(std::move(main)), logger_(LogSubsystem::desktop, "frame-clock") {
    QM_PRECONDITION(main_ && main_->isCurrent(), "FrameClock made off the main thread");
}

FrameClock::~FrameClock() {
    // A link outliving its clock must not call into it; its tick holds the
    // clock weakly, but a live timer is still a waste.
    if (link_) {
        link_->invalidate();
    }
}

void FrameClock::attach(DisplayLinkSource& source) {
    QM_PRECONDITION(main_->isCurrent(), "FrameClock attached off the main thread");
    if (link_) {
        link_->invalidate();
    }
    // The clock owns the link and the link may hold this callback, so a shared pointer here could
    // keep both alive for good.
    std::weak_ptr<FrameClock> weak = weak_from_this();
    auto link = source.makeDisplayLink(
        [weak] {
            if (auto clock = weak.lock()) {
                clock->tick();
            }
        },
        frameRates);
    link->setPaused(true);
    link_ = std::move(link);
    updateLink();
}

void FrameClock::setVisible(bool visible) {
    if (visible == gate_.isVisible) {
        return;
    }
    if (visible) {
        gate_.isDirty = true;
    }
    gate_.isVisible = visible;
    logger_.debug("Frame clock {}", visible ? "visible" : "paused: occluded or closed");
    updateLink();
}

void FrameClock::markDirty() {
    gate_.isDirty = true;
    updateLink();
}

void FrameClock::tick() {
    QM_PRECONDITION(main_->isCurrent(), "Frame clock ticked off the main thread");
    if (gate_.isOpen()) {
        // Cleared before onFrame runs, so a markDirty() made by the frame's own work survives and
        // earns another tick; clearing it afterwards would lose that change.
        gate_.isDirty = false;
        // Keeps the clock alive through a frame whose work drops its owner.
        auto self = shared_from_this();
        frameSignpost().interval("Frame", [&] { onFrame(); });
    }
    updateLink();
}

void FrameClock::invalidate() {
    if (link_) {
        link_->invalidate();
        link_.reset();
    }
}

void FrameClock::updateLink() {
    // Without a link the gate still records changes, and a later attach() acts on them.
    if (!link_) {
        return;
    }
    const bool run = gate_.isOpen();
    // True when the link already is as wanted, which keeps repeated markDirty() calls from
    // emitting an event each.
    if (link_->isPaused() == !run) {
        return;
    }
    setPaused(!run);
}

void FrameClock::setPaused(bool paused) {
    link_->setPaused(paused);
    frameSignpost().event(paused ? SignpostName("Frame clock paused")
                                 : SignpostName("Frame clock running"));
}

}  // namespace quillmere
