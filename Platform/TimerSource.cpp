#include "Platform/TimerSource.h"

#include <asio/bind_executor.hpp>
#include <asio/steady_timer.hpp>
#include <cstdint>
#include <mutex>

namespace quillmere {

struct TimerSource::State : std::enable_shared_from_this<State> {
    State(std::shared_ptr<SerialQueue> q, std::function<void()> h)
        : queue(std::move(q)), handler(std::move(h)), timer(queue->strand()) {}

    std::shared_ptr<SerialQueue> queue;
    const std::function<void()> handler;

    // Guards everything below. Asio timers are not safe for concurrent use, so
    // every touch of `timer` happens under this lock.
    mutable std::mutex mutex;
    asio::steady_timer timer;
    bool armed = false;
    // Bumped by every arm and cancel; a wait that completes for an older
    // generation was superseded and does nothing.
    std::uint64_t generation = 0;
    std::chrono::nanoseconds interval{0};
    std::chrono::nanoseconds leeway{0};
    std::chrono::steady_clock::time_point deadline;

    void waitLocked() {
        timer.expires_at(TimerSource::alignedDeadline(deadline, leeway));
        timer.async_wait(asio::bind_executor(
            queue->strand(), [self = shared_from_this(), gen = generation](std::error_code error) {
                self->fired(gen, error);
            }));
    }

    void fired(std::uint64_t gen, std::error_code error) {
        {
            std::lock_guard lock(mutex);
            if (error || !armed || gen != generation) {
                return;
            }
            // Ticks missed while the queue was busy collapse into this one.
            const auto now = std::chrono::steady_clock::now();
            deadline += interval;
            if (deadline <= now) {
                const auto behind = now - deadline;
                deadline += (behind / interval + 1) * interval;
            }
            waitLocked();
        }
        handler();
    }
};

TimerSource::TimerSource(std::shared_ptr<SerialQueue> queue, std::function<void()> handler)
    : state_(std::make_shared<State>(std::move(queue), std::move(handler))) {}

TimerSource::~TimerSource() {
    cancel();
}

void TimerSource::schedule(std::chrono::nanoseconds interval, std::chrono::nanoseconds leeway) {
    std::lock_guard lock(state_->mutex);
    state_->interval = std::max(interval, std::chrono::nanoseconds{1});
    state_->leeway = leeway;
    state_->armed = true;
    ++state_->generation;
    state_->deadline = std::chrono::steady_clock::now() + state_->interval;
    state_->timer.cancel();
    state_->waitLocked();
}

void TimerSource::cancel() {
    std::lock_guard lock(state_->mutex);
    if (!state_->armed) {
        return;
    }
    state_->armed = false;
    ++state_->generation;
    state_->timer.cancel();
}

bool TimerSource::isArmed() const {
    std::lock_guard lock(state_->mutex);
    return state_->armed;
}

std::chrono::steady_clock::time_point TimerSource::alignedDeadline(
    std::chrono::steady_clock::time_point deadline, std::chrono::nanoseconds leeway) {
    using std::chrono::milliseconds;
    static constexpr milliseconds steps[] = {
        milliseconds(1000), milliseconds(500), milliseconds(250),
        milliseconds(100),  milliseconds(50),  milliseconds(25),
        milliseconds(10),   milliseconds(5),   milliseconds(1)};
    for (const milliseconds step : steps) {
        if (step <= leeway) {
            const auto past = deadline.time_since_epoch() % step;
            return past == past.zero() ? deadline : deadline + (step - past);
        }
    }
    return deadline;
}

std::chrono::nanoseconds TimerSource::leeway() const {
    std::lock_guard lock(state_->mutex);
    return state_->leeway;
}

}  // namespace quillmere
