/*
 * Ticks follow a ManualExecutor's clock here. schedule() records the arming and posts one delayed
 * task; when that task runs it posts its successor and then calls the handler, so ticks repeat
 * until cancel() clears armed_ or the timer is destroyed. The factory hands out timers and
 * remembers them weakly, so a test can look them up without keeping them alive.
 */
#include "tests/Support/ManualSamplingTimer.h"

namespace quillmere::testing {

ManualSamplingTimer::ManualSamplingTimer(std::shared_ptr<ManualExecutor> executor,
                                         std::string label, std::function<void()> handler)
    : executor_(std::move(executor)), label_(std::move(label)), handler_(std::move(handler)) {}

ManualSamplingTimer::~ManualSamplingTimer() {
    *alive_ = false;
    pending_.cancel();
}

void ManualSamplingTimer::schedule(Duration interval, Duration leeway) {
    std::lock_guard lock(mutex_);
    pending_.cancel();
    armed_ = true;
    interval_ = interval;
    armings_.push_back({interval, leeway});
    armNextTick();
}

// Call with mutex_ held, since this replaces pending_. The task carries only a weak reference to
// alive_, which expires with the timer, so a tick that outlives it returns before touching a
// member.
void ManualSamplingTimer::armNextTick() {
    std::weak_ptr<bool> alive = alive_;
    pending_ = executor_->postAfter(interval_, [this, alive] {
        if (alive.expired()) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            if (!armed_) {
                return;
            }
            // Posted before the handler runs, so a cancel() or schedule() made by the handler acts
            // on the new tick.
            armNextTick();
        }
        // Called without the lock, because the handler may call schedule() or cancel(), which take
        // the same non-recursive mutex.
        handler_();
    });
}

void ManualSamplingTimer::cancel() {
    std::lock_guard lock(mutex_);
    ++cancels_;
    armed_ = false;
    pending_.cancel();
}

void ManualSamplingTimer::perform(Task work) {
    executor_->post(std::move(work));
}

bool ManualSamplingTimer::isArmed() const {
    std::lock_guard lock(mutex_);
    return armed_;
}

std::vector<ManualSamplingTimer::Arming> ManualSamplingTimer::armings() const {
    std::lock_guard lock(mutex_);
    return armings_;
}

int ManualSamplingTimer::cancelCount() const {
    std::lock_guard lock(mutex_);
    return cancels_;
}

void ManualSamplingTimer::fireNow() {
    handler_();
}

std::shared_ptr<SamplingTimer> ManualSamplingTimerFactory::makeTimer(
    std::string label, std::function<void()> handler) const {
    auto timer =
        std::make_shared<ManualSamplingTimer>(executor_, std::move(label), std::move(handler));
    std::lock_guard lock(mutex_);
    timers_.push_back(timer);
    return timer;
}

std::vector<std::shared_ptr<ManualSamplingTimer>> ManualSamplingTimerFactory::timers() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<ManualSamplingTimer>> result;
    for (const auto& weak : timers_) {
        if (auto timer = weak.lock()) {
            result.push_back(timer);
        }
    }
    return result;
}

std::shared_ptr<ManualSamplingTimer> ManualSamplingTimerFactory::lastTimer(
    const std::string& label) const {
    // Searched from the newest, so of two live timers with one label the later wins.
    auto all = timers();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if ((*it)->label() == label) {
            return *it;
        }
    }
    return nullptr;
}

}  // namespace quillmere::testing
