#pragma once

#include <functional>
#include <memory>

namespace quillmere {

// The system's sleep, wake and power-saving notices, as history records
// them. On Linux: logind's PrepareForSleep on the system bus, with a delay
// inhibitor so the machine waits for the history to be written, and
// power-profiles-daemon's "power-saver" profile as Low Power Mode. Without
// those services nothing is ever reported.
class SystemEvents {
public:
    struct Handlers {
        // The machine is about to sleep. Call `ready` (from any thread, once)
        // when what must be written is written; the system waits for it, for
        // a bounded time of its own.
        std::function<void(std::function<void()> ready)> willSleep;
        std::function<void()> didWake;
        // Low Power Mode was switched; the flag is read when the notice comes.
        std::function<void(bool lowPower)> lowPowerChanged;
    };

    // Ends the observation when destroyed; afterwards no handler is called.
    class Observation {
    public:
        virtual ~Observation() = default;
    };

    virtual ~SystemEvents() = default;

    // Handlers run on a thread of the notifier's choosing; they should only
    // hand work elsewhere.
    virtual std::unique_ptr<Observation> observe(Handlers handlers) = 0;
    virtual bool isLowPowerModeEnabled() const = 0;
};

}  // namespace quillmere
