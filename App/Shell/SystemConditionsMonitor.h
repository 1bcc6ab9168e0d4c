#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "App/Foundation/ConditionsSource.h"
#include "Core/SystemConditions.h"
#include "Platform/Logger.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

class Scheduler;

// Follows the four conditions that pace sampling (displays asleep, screen
// locked, session active, Low Power Mode) and hands every change to the
// scheduler, which pauses interactive sampling while the user is away and
// slows down in Low Power Mode.
//
// Changes are forwarded from a task posted to the main executor that takes
// only the newest value, so a burst of changes reaches the scheduler as the
// latest one and it never sees a value older than one it already had. The
// start state is published at once; the session's own lock and activity state
// is then read once and applied like any change, so an app started on a
// locked screen does not sample.
//
// A reported lock is believed only when the session confirms it (or cannot
// say): it is asked at once and, while it says "not locked", again after
// 0.5 s and 1 s. Main thread only. Made through make(): handlers hold the
// monitor weakly.
class SystemConditionsMonitor : public std::enable_shared_from_this<SystemConditionsMonitor> {
public:
    using Forward = std::function<void(SystemConditions)>;

    static constexpr int lockAttempts = 3;
    static constexpr std::chrono::milliseconds lockRecheckDelay{500};

    static std::shared_ptr<SystemConditionsMonitor> make(std::shared_ptr<Scheduler> scheduler,
                                                         std::shared_ptr<ConditionsSource> source,
                                                         std::shared_ptr<MainExecutor> main);
    // `forward` receives each published value on the main executor.
    static std::shared_ptr<SystemConditionsMonitor> make(Forward forward,
                                                         std::shared_ptr<ConditionsSource> source,
                                                         std::shared_ptr<MainExecutor> main);

    SystemConditionsMonitor(const SystemConditionsMonitor&) = delete;
    SystemConditionsMonitor& operator=(const SystemConditionsMonitor&) = delete;

    const SystemConditions& conditions() const { return conditions_; }

    // Applies a change; publishes only when the result differs.
    void update(const std::function<void(SystemConditions&)>& change);
    // Believes a reported lock once the session confirms it (see above).
    void confirmLock(int attempts);
    // Ends observation and forwarding; idempotent.
    void stop();
    bool isStopped() const { return stopped_; }

private:
    SystemConditionsMonitor(Forward forward, std::shared_ptr<ConditionsSource> source,
                            std::shared_ptr<MainExecutor> main);
    void start();
    void publish();
    void drain();

    Forward forward_;
    std::shared_ptr<ConditionsSource> source_;
    std::shared_ptr<MainExecutor> main_;
    Logger logger_;
    SystemConditions conditions_;
    std::unique_ptr<ConditionsSource::Observation> observation_;
    std::optional<SystemConditions> pending_;
    bool stopped_ = false;
};

}  // namespace quillmere
