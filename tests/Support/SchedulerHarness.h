#pragma once

#include <memory>
#include <vector>

#include "Core/ActivityGuard.h"
#include "Core/Scheduler.h"
#include "Platform/ManualExecutor.h"
#include "tests/Support/ManualSamplingTimer.h"

namespace quillmere::testing {

class RecordingActivityGuard final : public ActivityGuard {
public:
    void setActive(bool active) override { calls.push_back(active); }
    std::vector<bool> calls;
};

// A scheduler whose actor, timers and consumers all run on one manual
// executor, so a test decides exactly when work happens and time passes.
struct SchedulerHarness {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSamplingTimerFactory> timers =
        std::make_shared<ManualSamplingTimerFactory>(executor);
    std::shared_ptr<RecordingActivityGuard> activity = std::make_shared<RecordingActivityGuard>();
    std::shared_ptr<Scheduler> scheduler = Scheduler::create(timers, activity, executor);

    std::vector<Scheduler::ActiveMetric> activeMetrics() {
        std::vector<Scheduler::ActiveMetric> result;
        scheduler->activeMetrics(executor, [&](auto metrics) { result = std::move(metrics); });
        executor->runUntilIdle();
        return result;
    }

    // Work still queued at the end (unsubscriptions of released streams) is
    // run, so nothing queued keeps the scheduler and executor alive.
    ~SchedulerHarness() { executor->runUntilIdle(); }
};

}  // namespace quillmere::testing
