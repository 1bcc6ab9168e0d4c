/*
 * Runs posted tasks on the thread that drives it, against a virtual clock that advance moves.
 * Other threads may post meanwhile: one mutex guards the ready queue, the delayed tasks and the
 * clock, and it is released while a task runs, so a task can post more. Delayed tasks join the
 * ready queue once due and run from there.
 */
#include "Platform/ManualExecutor.h"

#include "Platform/Precondition.h"

namespace quillmere {

ManualExecutor::ManualExecutor() : owner_(std::this_thread::get_id()) {}

void ManualExecutor::post(Task task) {
    // Notify under the lock: once a waiter sees the task it may run it and
    // destroy this executor, so nothing may touch `this` after unlocking.
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(task));
    arrived_.notify_all();
}

DelayedTaskHandle ManualExecutor::postAfter(std::chrono::nanoseconds delay, Task task) {
    DelayedTaskHandle handle;
    std::lock_guard lock(mutex_);
    // A negative delay counts as zero. sequence_ breaks ties, so tasks with equal deadlines run in
    // the order posted.
    const auto deadline = now_ + std::max(delay, std::chrono::nanoseconds{0});
    delayed_.emplace(std::pair{deadline, sequence_++}, Delayed{std::move(task), handle});
    arrived_.notify_all();
    return handle;
}

bool ManualExecutor::isCurrent() const {
    return std::this_thread::get_id() == owner_;
}

std::chrono::nanoseconds ManualExecutor::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

// Takes ready tasks only; delayed ones that came due are moved over by runUntilIdle.
bool ManualExecutor::runOne() {
    Task task;
    {
        std::lock_guard lock(mutex_);
        if (ready_.empty()) {
            return false;
        }
        task = std::move(ready_.front());
        ready_.pop_front();
    }
    task();
    return true;
}

std::size_t ManualExecutor::runUntilIdle() {
    QM_PRECONDITION(isCurrent(), "ManualExecutor driven from a thread other than its owner");
    std::size_t count = 0;
    for (;;) {
        // Delayed work whose deadline has come (postAfter with zero delay) joins the ready queue.
        {
            std::lock_guard lock(mutex_);
            while (!delayed_.empty() && delayed_.begin()->first.first <= now_) {
                auto node = delayed_.extract(delayed_.begin());
                auto handle = node.mapped().handle;
                ready_.push_back([task = std::move(node.mapped().task), handle] {
                    // Checked when the task's turn comes, so a task run just before can still
                    // cancel it. A cancelled one still adds to the count.
                    if (!handle.isCancelled()) {
                        task();
                    }
                });
            }
        }
        if (!runOne()) {
            return count;
        }
        ++count;
    }
}

// Steps from deadline to deadline, so delayed tasks run with the clock at their due time. With
// tasks due at 10 and 30 ms, advancing 20 ms from 0 sets the clock to 10, runs the first, then
// stops at 20.
std::size_t ManualExecutor::advance(std::chrono::nanoseconds duration) {
    QM_PRECONDITION(isCurrent(), "ManualExecutor driven from a thread other than its owner");
    std::size_t count = runUntilIdle();
    std::chrono::nanoseconds target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + duration;
    }
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (delayed_.empty() || delayed_.begin()->first.first > target) {
                now_ = target;
                break;
            }
            now_ = std::max(now_, delayed_.begin()->first.first);
        }
        count += runUntilIdle();
    }
    return count + runUntilIdle();
}

// The limit is real time, while deadlines are virtual: a delayed task not yet due does not end the
// wait. False means the limit passed with nothing to run.
bool ManualExecutor::waitForWork(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_until(lock, until, [this] {
        return !ready_.empty() || (!delayed_.empty() && delayed_.begin()->first.first <= now_);
    });
}

std::size_t ManualExecutor::readyCount() const {
    std::lock_guard lock(mutex_);
    return ready_.size();
}


}  // namespace quillmere
