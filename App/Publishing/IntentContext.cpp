/*
 * Keeps one process-wide board with the published context and the callers still waiting for it.
 * current() answers from the board or files a numbered waiter with a timer, and publish() or that
 * timer takes the entry out and calls it. Because taking an entry removes it, no caller is
 * answered twice.
 */
#include "App/Publishing/IntentContext.h"

#include <map>
#include <utility>

#include "App/Foundation/AppSettings.h"

namespace quillmere {
namespace {

struct Waiting {
    IntentContext::Waiter waiter;
    DelayedTaskHandle timer;
};

struct Board {
    std::shared_ptr<IntentContext> shared;
    std::map<std::uint64_t, Waiting> waiters;
    std::uint64_t nextWaiter = 0;
};

Board& board() {
    static Board instance;
    return instance;
}

}  // namespace

IntentContext::Insights IntentContext::Insights::of(std::shared_ptr<InsightsController> controller) {
    return {[controller] { return controller->active(); },
            [controller] { return controller->settings()->insightsInBackground(); }};
}

void IntentContext::publish(std::shared_ptr<IntentContext> context) {
    auto& state = board();
    state.shared = context;
    // The waiters leave the board before the first one runs, so a waiter that calls current() or
    // publish() again cannot disturb this loop.
    auto waiters = std::exchange(state.waiters, {});
    for (auto& [number, waiting] : waiters) {
        waiting.timer.cancel();
        waiting.waiter(context);
    }
}

void IntentContext::current(MainExecutor& main, Duration timeout, Waiter done) {
    auto& state = board();
    if (state.shared) {
        done(state.shared);
        return;
    }
    const auto number = state.nextWaiter++;
    // Whoever takes the entry first resumes the caller; a publication takes
    // it and cancels the timer, which would find nothing anyway.
    auto timer = main.postAfter(timeout, [number] {
        auto& state = board();
        const auto entry = state.waiters.find(number);
        if (entry == state.waiters.end()) {
            return;
        }
        // The waiter is moved out before erase destroys its entry. It receives an empty pointer,
        // since a publication would have removed the entry first.
        auto waiter = std::move(entry->second.waiter);
        state.waiters.erase(entry);
        waiter(state.shared);
    });
    state.waiters.emplace(number, Waiting{std::move(done), std::move(timer)});
}

std::shared_ptr<IntentContext> IntentContext::shared() { return board().shared; }

void IntentContext::resetForTesting() { board() = Board{}; }

}  // namespace quillmere
