#pragma once

#include <functional>
#include <memory>

namespace quillmere {

// Notice of the system's wall clock being set (by the user, NTP stepping it,
// or the time zone machinery setting the clock), so that anything that pairs
// wall time with monotonic time can re-anchor.
class SystemClockChanges {
public:
    // Ends the observation when destroyed; afterwards the handler is not
    // called again. Must not be destroyed from inside the handler.
    class Observation {
    public:
        virtual ~Observation() = default;
    };

    virtual ~SystemClockChanges() = default;

    // `handler` runs on a thread of the notifier's own; it should only post
    // work elsewhere.
    virtual std::unique_ptr<Observation> observe(std::function<void()> handler) = 0;

    // The live notifier: a timerfd on CLOCK_REALTIME armed with
    // TFD_TIMER_CANCEL_ON_SET, whose read fails with ECANCELED whenever the
    // clock is set discontinuously.
    static std::shared_ptr<SystemClockChanges> system();
};

}  // namespace quillmere
