#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "Platform/SerialQueue.h"

namespace quillmere {

// A repeating timer whose handler runs on a serial queue.
//
// - `schedule` arms the timer: the first tick comes one interval after the
//   call, later ticks repeat from the previous deadline (for a whole number
//   of seconds, from the previous tick: see tickAt). Arming again restarts
//   the period from now.
// - `cancel` is idempotent; no tick starts after it returns. Destruction cancels.
// - The leeway lets a tick come late, by at most that much, so that ticks of
//   different timers come together: each one waits for the first instant
//   after its deadline on a grid shared by every timer of the process, as
//   fine as the leeway allows (see alignedDeadline). Linux timer slack would
//   not do it: it is per thread and the pool threads are shared.
// - The ticks of a pool due at the same instant are one round: one pool
//   thread wakes for them and runs them one after the other, each on its own
//   queue, and what they hand on through their streams goes out at the end
//   of the round, once per receiving executor (see PostBatch). A tick whose
//   queue is busy elsewhere at that moment runs there once it is free.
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

    // When a tick due at `deadline` of a timer repeating every `interval`
    // comes. Intervals of whole seconds are drawn to whole seconds: the first
    // whole second within the leeway, else the latest instant of the
    // alignedDeadline step within it, and the next deadline counts from that
    // tick. So every such timer, however far apart they were armed, moves a
    // little later at each tick until it ticks on whole seconds, and from
    // then on ticks in the same rounds as the others; the snapping alone
    // kept a feed armed at .7 s on .7 s for good. Other intervals tick at
    // alignedDeadline and repeat from their deadlines.
    static std::chrono::steady_clock::time_point tickAt(
        std::chrono::steady_clock::time_point deadline, std::chrono::nanoseconds leeway,
        std::chrono::nanoseconds interval);

    // Whether ticks of `interval` repeat from the previous tick (see tickAt).
    static bool repeatsFromTick(std::chrono::nanoseconds interval);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quillmere
