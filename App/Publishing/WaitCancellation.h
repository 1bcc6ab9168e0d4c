#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace quillmere {

// Lets a caller end a snapshot request's wait early. Cancelling wakes the
// wait at once; the request still builds its record, answers and releases
// its holds. Copies share the same state; a default-made one is never
// cancelled. Main thread only.
class WaitCancellation {
public:
    WaitCancellation() : state_(std::make_shared<State>()) {}

    void cancel() const {
        if (state_->cancelled) {
            return;
        }
        state_->cancelled = true;
        if (auto hook = std::exchange(state_->hook, nullptr)) {
            hook();
        }
    }
    bool isCancelled() const { return state_->cancelled; }

    // Runs `hook` once on the first cancel (at once if already cancelled).
    // One hook at a time; a new one replaces the old.
    void onCancel(std::function<void()> hook) const {
        if (state_->cancelled) {
            hook();
            return;
        }
        state_->hook = std::move(hook);
    }
    void clearHook() const { state_->hook = nullptr; }

private:
    struct State {
        bool cancelled = false;
        std::function<void()> hook;
    };
    std::shared_ptr<State> state_;
};

}  // namespace quillmere
