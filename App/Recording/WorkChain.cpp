/*
 * Runs queued operations one after another: enqueue starts the chain when nothing runs, and each
 * operation's `done` posts the next runNext to the main executor. The state stays marked as
 * running until a step finds the queue empty.
 */
#include "App/Recording/WorkChain.h"

#include <atomic>
#include <utility>

namespace quillmere {

WorkChain::WorkChain(std::shared_ptr<Executor> main) : state_(std::make_shared<State>()) {
    state_->main = std::move(main);
}

void WorkChain::enqueue(Work work) {
    state_->waiting.push_back(std::move(work));
    if (!state_->running) {
        runNext(state_);
    }
}

bool WorkChain::isIdle() const {
    return !state_->running && state_->waiting.empty();
}

void WorkChain::runNext(const std::shared_ptr<State>& state) {
    if (state->waiting.empty()) {
        state->running = false;
        return;
    }
    state->running = true;
    // Taken off the queue before it is called, so work that enqueues more only adds to the end.
    Work work = std::move(state->waiting.front());
    state->waiting.pop_front();
    auto called = std::make_shared<std::atomic<bool>>(false);
    // Held weakly: a `done` called after the chain is gone posts a step that does nothing.
    std::weak_ptr<State> weak = state;
    auto main = state->main;
    work([weak, main, called] {
        if (called->exchange(true)) {
            return;
        }
        main->post([weak] {
            if (auto state = weak.lock()) {
                runNext(state);
            }
        });
    });
}

}  // namespace quillmere
