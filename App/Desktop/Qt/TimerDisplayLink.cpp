#include "App/Desktop/Qt/TimerDisplayLink.h"

#include <algorithm>

namespace quillmere {

TimerDisplayLink::TimerDisplayLink(std::function<void()> tick, FrameRateRange range)
    : tick_(std::move(tick)) {
    const int rate = std::max(1, std::max(range.maximum, range.preferred));
    timer_.setInterval(1000 / rate);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // The tick may invalidate this link; keep the callback alive through it.
        if (auto tick = tick_) {
            tick();
        }
    });
}

TimerDisplayLink::~TimerDisplayLink() {
    timer_.stop();
}

void TimerDisplayLink::setPaused(bool paused) {
    if (!tick_) {
        return;  // invalidated: never runs again
    }
    if (paused) {
        timer_.stop();
    } else if (!timer_.isActive()) {
        timer_.start();
    }
}

void TimerDisplayLink::invalidate() {
    timer_.stop();
    tick_ = nullptr;
}

}  // namespace quillmere
