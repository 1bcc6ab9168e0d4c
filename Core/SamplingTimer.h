#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Core/Duration.h"
#include "Platform/Executor.h"

namespace quillmere {

// A repeating timer whose handler and submitted work run on one serial queue.
class SamplingTimer {
public:
    virtual ~SamplingTimer() = default;

    // Arms the timer: the first tick one interval from now, then every
    // interval. Arming again restarts the period.
    virtual void schedule(Duration interval, Duration leeway) = 0;
    // Stops the timer; harmless when it is not armed.
    virtual void cancel() = 0;
    // Runs `work` once, asynchronously, on the timer's queue.
    virtual void perform(Task work) = 0;
};

class SamplingTimerFactory {
public:
    virtual ~SamplingTimerFactory() = default;

    // `handler` may be called from any thread (the timer's queue).
    virtual std::shared_ptr<SamplingTimer> makeTimer(std::string label,
                                                     std::function<void()> handler) const = 0;
};

}  // namespace quillmere
