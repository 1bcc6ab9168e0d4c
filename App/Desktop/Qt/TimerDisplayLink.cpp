#include "App/Desktop/Qt/TimerDisplayLink.h"

#include <algorithm>

namespace quillmere {

TimerDisplayLink::TimerDisplayLink(std::function<void()> tick, FrameRateRange range)
    : tick_(std::move(tick)) {
    const int rate = std::clamp(range.preferred, std::max(1, range.minimum), std::max(1, range.maximum));
    // Rounded up, so the link never runs faster than asked.
    timer_.setInterval((1000 + rate - 1) / rate);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (!invalidated_ && tick_) {
            tick_();
        }
    });
}

TimerDisplayLink::~TimerDisplayLink() {
    timer_.stop();
}

void TimerDisplayLink::setPaused(bool paused) {
    if (invalidated_) {
        return;
    }
    paused_ = paused;
    if (paused) {
        timer_.stop();
    } else if (!timer_.isActive()) {
        timer_.start();
    }
}

void TimerDisplayLink::invalidate() {
    invalidated_ = true;
    paused_ = true;
    timer_.stop();
}

std::unique_ptr<DisplayLink> TimerDisplayLinkSource::makeDisplayLink(std::function<void()> tick,
                                                                     FrameRateRange range) {
    return std::make_unique<TimerDisplayLink>(std::move(tick), range);
}

}  // namespace quillmere
