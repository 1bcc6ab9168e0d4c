#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "Platform/MainExecutor.h"

namespace quillmere {

// A main executor driven by hand on virtual time. It belongs to the thread
// that made it: that thread counts as "the main thread" and runs every task
// when the test asks. Other threads may post to it at any time.
class ManualExecutor final : public MainExecutor {
public:
    ManualExecutor();

    void post(Task task) override;
    DelayedTaskHandle postAfter(std::chrono::nanoseconds delay, Task task) override;
    bool isCurrent() const override;

    // Virtual time since construction.
    std::chrono::nanoseconds now() const;

    // Runs every task that is ready, including those posted meanwhile; time
    // does not move. Returns the number of tasks run.
    std::size_t runUntilIdle();

    // Moves time forward by `duration`, stopping at every deadline on the way
    // to run what is due (and everything it posts) in deadline order.
    std::size_t advance(std::chrono::nanoseconds duration);

    // For tests that involve real threads: runs tasks as they arrive until
    // `done` holds or `realTimeout` passes. Returns whether `done` held.
    template <class Predicate>
    bool runUntil(Predicate done, std::chrono::milliseconds realTimeout);

    std::size_t readyCount() const;

private:
    struct Delayed {
        Task task;
        DelayedTaskHandle handle;
    };

    bool runOne();
    bool waitForWork(std::chrono::steady_clock::time_point until);

    const std::thread::id owner_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Task> ready_;
    std::multimap<std::pair<std::chrono::nanoseconds, std::uint64_t>, Delayed> delayed_;
    std::uint64_t sequence_ = 0;
    std::chrono::nanoseconds now_{0};
};

template <class Predicate>
bool ManualExecutor::runUntil(Predicate done, std::chrono::milliseconds realTimeout) {
    const auto until = std::chrono::steady_clock::now() + realTimeout;
    for (;;) {
        runUntilIdle();
        if (done()) {
            return true;
        }
        if (!waitForWork(until)) {
            runUntilIdle();
            return done();
        }
    }
}

}  // namespace quillmere
