#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "Platform/SerialQueue.h"

namespace quillmere {

// A repeating timer whose handler runs on a serial queue.
//
// - `schedule` arms the timer: the first tick comes one interval after the
//   call, later ticks repeat from the previous deadline. Arming again restarts
//   the period from now.
// - `cancel` is idempotent; no tick starts after it returns. Destruction cancels.
// - The leeway lets a tick come late, by at most that much, so that ticks of
//   different timers come together: each one waits for the first instant
//   after its deadline on a grid shared by every timer of the process, as
//   fine as the leeway allows (see alignedDeadline). Timers of the same
//   interval armed in the same step of that grid then wake the pool once,
//   not once each. Linux timer slack would not do it: it is per thread and
//   the pool threads are shared.
class TimerSource {
public:
    TimerSource(std::shared_ptr<SerialQueue> queue, std::function<void()> handler);
    ~TimerSource();

    TimerSource(const TimerSource&) = delete;
    TimerSource& operator=(const TimerSource&) = delete;

    void schedule(std::chrono::nanoseconds interval, std::chrono::nanoseconds leeway);
    void cancel();

    bool isArmed() const;
    std::chrono::nanoseconds leeway() const;

    // When a tick due at `deadline` comes: the first multiple, on the steady
    // clock, of the coarsest step of 1 s, 500, 250, 100, 50, 25, 10, 5 or
    // 1 ms that fits in `leeway`; the deadline itself with less leeway.
    static std::chrono::steady_clock::time_point alignedDeadline(
        std::chrono::steady_clock::time_point deadline, std::chrono::nanoseconds leeway);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quillmere
