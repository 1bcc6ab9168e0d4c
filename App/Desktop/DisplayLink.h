#pragma once

#include <functional>
#include <memory>

namespace quillmere {

// A frame callback tied to the window's display: the frame clock pauses it
// whenever there is nothing to draw. Main thread only.
class DisplayLink {
public:
    virtual ~DisplayLink() = default;
    virtual void setPaused(bool paused) = 0;
    virtual bool isPaused() const = 0;
    // Stops it for good: no tick runs after this.
    virtual void invalidate() = 0;
};

// The frame rates a link is asked for, in frames per second; the system may
// run it slower.
struct FrameRateRange {
    int minimum = 1;
    int maximum = 30;
    int preferred = 30;

    bool operator==(const FrameRateRange&) const = default;
};

// What the window's view offers the frame clock: a new display link, paused,
// that calls `tick` on the main thread at a rate within `range`.
class DisplayLinkSource {
public:
    virtual ~DisplayLinkSource() = default;
    virtual std::unique_ptr<DisplayLink> makeDisplayLink(std::function<void()> tick,
                                                         FrameRateRange range) = 0;
};

}  // namespace quillmere
