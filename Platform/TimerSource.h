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
// - The leeway is kept for the record: Linux timer slack is per thread and the
//   pool threads are shared, so ticks are simply not coalesced.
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

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quillmere
