#pragma once

#include <functional>
#include <memory>

#include <QTimer>

#include "App/Desktop/DisplayLink.h"

namespace quillmere {

// The desktop window's display link: a timer at the fastest rate asked for
// (33 ms for 30 frames a second) that runs only while unpaused. It ticks on
// the thread that made it, the main thread. A repaint of the window is not a
// frame tick on purpose: the widgets' backing store consumes those requests
// for painting.
class TimerDisplayLink final : public DisplayLink {
public:
    TimerDisplayLink(std::function<void()> tick, FrameRateRange range);
    ~TimerDisplayLink() override;

    void setPaused(bool paused) override;
    bool isPaused() const override { return !timer_.isActive(); }
    void invalidate() override;

    const QTimer& timer() const { return timer_; }

private:
    std::function<void()> tick_;
    QTimer timer_;
};

// What a view of the window hands the frame clock.
class TimerDisplayLinkSource final : public DisplayLinkSource {
public:
    std::unique_ptr<DisplayLink> makeDisplayLink(std::function<void()> tick,
                                                 FrameRateRange range) override {
        return std::make_unique<TimerDisplayLink>(std::move(tick), range);
    }
};

}  // namespace quillmere
