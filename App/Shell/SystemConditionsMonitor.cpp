/*
 * Keeps one SystemConditions value current from a source's notices and reads, and delivers it
 * through a forward function on the main executor. Notices, the session read made at start and
 * confirmed locks all go through update, which compares the result and calls publish. That parks
 * the value in pending_ and posts drain, which hands it on. After stop, stopped_ turns handlers,
 * lock rechecks and drains that are still outstanding into no-ops.
 */
#include "App/Shell/SystemConditionsMonitor.h"

#include "Core/LogSubsystem.h"
#include "Core/Scheduler.h"

namespace quillmere {

// The lambda shares ownership of the scheduler, so it stays alive for as long as the monitor keeps
// this function.
std::shared_ptr<SystemConditionsMonitor> SystemConditionsMonitor::make(
    std::shared_ptr<Scheduler> scheduler, std::shared_ptr<ConditionsSource> source,
    std::shared_ptr<MainExecutor> main) {
    Forward forward = [scheduler = std::move(scheduler)](SystemConditions conditions) {
        scheduler->updateConditions(conditions);
    };
    return make(std::move(forward), std::move(source), std::move(main));
}

std::shared_ptr<SystemConditionsMonitor> SystemConditionsMonitor::make(
    Forward forward, std::shared_ptr<ConditionsSource> source, std::shared_ptr<MainExecutor> main) {
    // start() has to wait until a shared pointer owns the object: inside the constructor
    // weak_from_this() is empty, and handlers made from it would do nothing. The constructor is
    // private, which rules out std::make_shared.
    std::shared_ptr<SystemConditionsMonitor> monitor(
        new SystemConditionsMonitor(std::move(forward), std::move(source), std::move(main)));
    monitor->start();
    return monitor;
}

SystemConditionsMonitor::SystemConditionsMonitor(Forward forward,
                                                 std::shared_ptr<ConditionsSource> source,
                                                 std::shared_ptr<MainExecutor> main)
    : forward_(std::move(forward)),
      source_(std::move(source)),
      main_(std::move(main)),
      logger_(LogSubsystem::app, "conditions") {
    conditions_ = SystemConditions::initial();
    // Read before the first publish, so the start value already carries the real power mode; the
    // session state follows later through readSessionState.
    conditions_.lowPowerMode = source_->isLowPowerModeEnabled();
}

void SystemConditionsMonitor::start() {
    const std::weak_ptr<SystemConditionsMonitor> weak = weak_from_this();
    // Wraps a body so that it runs only while the monitor exists and is not stopped. The locked
    // pointer also keeps the monitor alive until the body returns.
    auto onMonitor = [weak](auto body) {
        return [weak, body](auto... arguments) {
            if (auto monitor = weak.lock(); monitor && !monitor->stopped_) {
                body(*monitor, arguments...);
            }
        };
    };
    ConditionsSource::Handlers handlers;
    handlers.displaysAsleep = onMonitor([](SystemConditionsMonitor& monitor, bool asleep) {
        monitor.update([asleep](SystemConditions& c) { c.displayAsleep = asleep; });
    });
    handlers.sessionActive = onMonitor([](SystemConditionsMonitor& monitor, bool active) {
        monitor.update([active](SystemConditions& c) { c.sessionActive = active; });
    });
    handlers.screenLockReported =
        onMonitor([](SystemConditionsMonitor& monitor) { monitor.confirmLock(lockAttempts); });
    // Unlike a lock, an unlock is applied at once, without asking the session.
    handlers.screenUnlocked = onMonitor([](SystemConditionsMonitor& monitor) {
        monitor.update([](SystemConditions& c) { c.screenLocked = false; });
    });
    handlers.powerStateChanged = onMonitor([](SystemConditionsMonitor& monitor) {
        const bool lowPower = monitor.source_->isLowPowerModeEnabled();
        monitor.update([lowPower](SystemConditions& c) { c.lowPowerMode = lowPower; });
    });
    observation_ = source_->observe(std::move(handlers));
    publish();

    // The notices above only report changes: without this read an app
    // started on a locked screen or in an inactive session would sample.
    source_->readSessionState(onMonitor(
        [](SystemConditionsMonitor& monitor, ConditionsSource::SessionState state) {
            // A field the session leaves unset keeps its current value instead of being reset to
            // false.
            monitor.update([&state](SystemConditions& c) {
                if (state.screenLocked) {
                    c.screenLocked = *state.screenLocked;
                }
                if (state.sessionActive) {
                    c.sessionActive = *state.sessionActive;
                }
            });
        }));
}

void SystemConditionsMonitor::update(const std::function<void(SystemConditions&)>& change) {
    if (stopped_) {
        return;
    }
    // The change works on a copy, so the old value is still there to compare: reporting
    // displayAsleep as true twice publishes once.
    SystemConditions next = conditions_;
    change(next);
    if (next == conditions_) {
        return;
    }
    conditions_ = next;
    publish();
}

void SystemConditionsMonitor::confirmLock(int attempts) {
    // The delayed recheck calls this method directly, past the test in onMonitor, so it needs its
    // own check for a stop in between.
    if (stopped_) {
        return;
    }
    const std::weak_ptr<SystemConditionsMonitor> weak = weak_from_this();
    source_->readScreenLocked([weak, attempts](ConditionsSource::LockState state) {
        auto monitor = weak.lock();
        if (!monitor || monitor->stopped_) {
            return;
        }
        if (state != ConditionsSource::LockState::notLocked) {
            monitor->update([](SystemConditions& c) { c.screenLocked = true; });
            return;
        }
        // With lockAttempts at 3 and "not locked" each time, the calls carry 3, 2 and 1; the last
        // ends here because 1 < 2.
        if (attempts < 2) {
            return;  // the session never confirmed it: the notice is not believed
        }
        (void)monitor->main_->postAfter(lockRecheckDelay, [weak, attempts] {
            if (auto again = weak.lock()) {
                again->confirmLock(attempts - 1);
            }
        });
    });
}

void SystemConditionsMonitor::stop() {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    observation_.reset();
    pending_.reset();
}

void SystemConditionsMonitor::publish() {
    logger_.info("Conditions: displayAsleep={} locked={} sessionActive={} lowPower={}",
                 conditions_.displayAsleep, conditions_.screenLocked, conditions_.sessionActive,
                 conditions_.lowPowerMode);
    // A value in pending_ also means that a drain is posted. If displayAsleep turns true and back
    // to false before it runs, one task forwards false, even when that equals the value forwarded
    // last.
    const bool drainPending = pending_.has_value();
    pending_ = conditions_;
    if (drainPending) {
        return;  // the drain already posted takes the newest value
    }
    const std::weak_ptr<SystemConditionsMonitor> weak = weak_from_this();
    main_->post([weak] {
        if (auto monitor = weak.lock()) {
            monitor->drain();
        }
    });
}

void SystemConditionsMonitor::drain() {
    if (stopped_ || !pending_) {
        return;
    }
    const SystemConditions value = *pending_;
    // Emptied before forwarding: if forward_ leads to another update, publish then sees no pending
    // value and posts a new drain. Emptying it afterwards would drop that update.
    pending_.reset();
    forward_(value);
}

}  // namespace quillmere
