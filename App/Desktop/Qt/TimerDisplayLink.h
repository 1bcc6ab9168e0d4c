#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

#include "App/Desktop/DisplayLink.h"

namespace quillmere {

// The frame clock's display link on Linux: a precise timer at the preferred
// rate (33 ms for 30 frames a second) that runs only while unpaused. Made
// paused. Main thread only.
//
// Unpaused a whole interval or more after its last tick, it ticks as soon as
// the event loop is idle rather than one interval later: the readings that
// dirty the window come about once a second, and waiting out an interval
// woke the GUI thread a second time for every one of them. The rate stays
// capped: no two ticks come closer than the interval.
class TimerDisplayLink final : public DisplayLink {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    TimerDisplayLink(std::function<void()> tick, FrameRateRange range,
                     Clock clock = &std::chrono::steady_clock::now);
    ~TimerDisplayLink() override;

    void setPaused(bool paused) override;
    bool isPaused() const override { return paused_; }
    void invalidate() override;

    int intervalMilliseconds() const { return interval_; }
    const QTimer& timer() const { return timer_; }

private:
    QTimer timer_;
    std::function<void()> tick_;
    Clock clock_;
    int interval_ = 0;  // milliseconds
    std::optional<std::chrono::steady_clock::time_point> lastTick_;
    bool paused_ = true;
    bool invalidated_ = false;
};

// Makes timer links for a window's content.
class TimerDisplayLinkSource final : public DisplayLinkSource {
public:
    std::unique_ptr<DisplayLink> makeDisplayLink(std::function<void()> tick,
                                                 FrameRateRange range) override;
};

}  // namespace quillmere
