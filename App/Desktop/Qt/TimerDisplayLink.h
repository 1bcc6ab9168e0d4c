#pragma once

#include <QObject>
#include <QTimer>

#include "App/Desktop/DisplayLink.h"

namespace quillmere {

// The frame clock's display link on Linux: a precise timer at the preferred
// rate (33 ms for 30 frames a second) that runs only while unpaused. Made
// paused. Main thread only.
class TimerDisplayLink final : public DisplayLink {
public:
    TimerDisplayLink(std::function<void()> tick, FrameRateRange range);
    ~TimerDisplayLink() override;

    void setPaused(bool paused) override;
    bool isPaused() const override { return paused_; }
    void invalidate() override;

    int intervalMilliseconds() const { return timer_.interval(); }
    const QTimer& timer() const { return timer_; }

private:
    QTimer timer_;
    std::function<void()> tick_;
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
