#pragma once

#include <functional>
#include <memory>

#include "App/Desktop/DisplayLink.h"
#include "App/Desktop/FrameGate.h"
#include "Core/Signpost.h"
#include "Platform/Executor.h"
#include "Platform/Logger.h"

namespace quillmere {

// The desktop window's frame clock: a display link that ticks at most 30
// times a second, and only while the window is visible and something is
// dirty. Each tick that finds the gate open runs onFrame once; a tick that
// finds nothing to do pauses the link.
//
//   auto clock = FrameClock::create(main);
//   clock->onFrame = [weak] { ... refresh dirty states ... };
//   clock->attach(view);        // the window's display-link source
//   clock->setVisible(true);    // from the window controller
//   clock->markDirty();         // from a model notice
//
// Detached (no link) -> Paused (attached, or nothing to do, or hidden) ->
// Running (visible and dirty) -> Ended (invalidate()).
//
// Main thread only; `main` is the executor whose thread that is.
class FrameClock : public std::enable_shared_from_this<FrameClock> {
    struct PassKey {};

public:
    static constexpr FrameRateRange frameRates{1, 30, 30};

    static std::shared_ptr<FrameClock> create(std::shared_ptr<const Executor> main);
    FrameClock(PassKey, std::shared_ptr<const Executor> main);
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;
    ~FrameClock();

    // The work of one frame; does nothing until the session installs its own.
    std::function<void()> onFrame = [] {};

    // Replaces any link with a new paused one from `source`, then runs it if
    // the gate is already open.
    void attach(DisplayLinkSource& source);
    // A change only: becoming visible also marks dirty, so every return to the
    // screen refreshes once.
    void setVisible(bool visible);
    // Sets the dirty flag and, while visible, unpauses the link.
    void markDirty();
    // The display link's callback.
    void tick();
    // Invalidates and drops the link; the clock stays detached afterwards.
    void invalidate();

    const FrameGate& gate() const { return gate_; }
    const DisplayLink* link() const { return link_.get(); }

private:
    void updateLink();
    void setPaused(bool paused);

    std::shared_ptr<const Executor> main_;
    FrameGate gate_;
    std::unique_ptr<DisplayLink> link_;
    Logger logger_;
};

}  // namespace quillmere
