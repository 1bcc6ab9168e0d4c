#pragma once

#include <chrono>
#include <memory>

namespace quillmere {

// An alarm for a pool's task that runs long: armed for an instant, it wakes
// the one thread waiting on it once that instant passed, and nobody before.
// Arming and disarming never wake the waiter, which is the point: a pool
// that runs a task a second must not pay a wake a second for the watch.
//
// The system's watch is a timerfd on the steady clock; tests give one on
// virtual time.
class LongTaskWatch {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~LongTaskWatch() = default;

    virtual Clock::time_point now() const = 0;
    // Replaces any earlier instant.
    virtual void arm(Clock::time_point when) = 0;
    virtual void disarm() = 0;
    // Blocks until an armed instant passed (true) or the watch was closed
    // (false, and at once from then on). For one thread at a time.
    virtual bool wait() = 0;
    // Ends every wait; from any thread.
    virtual void close() = 0;

    static std::unique_ptr<LongTaskWatch> system();
};

}  // namespace quillmere
