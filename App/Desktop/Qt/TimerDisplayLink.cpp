#include "App/Desktop/Qt/TimerDisplayLink.h"

#include <algorithm>

namespace quillmere {

TimerDisplayLink::TimerDisplayLink(std::function<void()> tick, FrameRateRange range, Clock clock)
    : tick_(std::move(tick)), clock_(std::move(clock)) {
    const int rate =
        std::clamp(range.preferred, std::max(1, range.minimum), std::max(1, range.maximum));
    // Rounded up, so the link never runs faster than asked.
    interval_ = (1000 + rate - 1) / rate;
    timer_.setInterval(interval_);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        lastTick_ = clock_();
        if (timer_.interval() != interval_) {
            timer_.setInterval(interval_);  // after a first tick at once, the rate again
        }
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
        // The first tick comes once the last one is an interval old: at once
        // after a rest, else when the interval is up.
        int wait = 0;
        if (lastTick_) {
            const auto since =
                std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - *lastTick_);
            wait = std::clamp(interval_ - static_cast<int>(since.count()), 0, interval_);
        }
        timer_.setInterval(wait);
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
