#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "App/Models/ModuleModels.h"
#include "App/Publishing/LiveSnapshotService.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere::testing {

// The app's models over a manual scheduler whose interactive sampling is
// paused (the user counts as away), so leases subscribe but nothing reads the
// machine: a test hands each feed its readings itself. The snapshot service's
// monotonic clock is the executor's virtual time plus an offset.
struct PublishingHarness {
    static constexpr std::uint64_t start = 1'000'000'000'000;  // 1000 s
    static constexpr double wallTime = 1'750'000'000.25;

    SchedulerHarness scheduler;
    std::shared_ptr<ManualExecutor> executor = scheduler.executor;
    ModuleModels models{scheduler.scheduler, executor,
                        std::make_shared<FakeRunningApplications>()};

    PublishingHarness() {
        scheduler.scheduler->updateConditions({true, false, true, false});
        executor->runUntilIdle();
    }

    std::uint64_t now() const { return start + static_cast<std::uint64_t>(executor->now().count()); }

    LiveSnapshotService::Clocks clocks() const {
        auto exec = executor;
        return {[exec] { return start + static_cast<std::uint64_t>(exec->now().count()); },
                [] { return wallTime; }};
    }

    std::shared_ptr<LiveSnapshotService> makeService(bool hasBattery = true) {
        return LiveSnapshotService::create(models, nullptr, hasBattery, executor, clocks());
    }

    // Subscribers per metric identifier, as the scheduler counts them.
    std::map<std::string, int> subscribers() {
        std::map<std::string, int> result;
        for (const auto& metric : scheduler.activeMetrics()) {
            result[std::string(metric.id.name())] = metric.subscribers;
        }
        return result;
    }

    template <class Feed, class Sample>
    static void deliver(Feed& feed, Sample sample, std::uint64_t at) {
        feed.receive(Feed::Reading::value(std::move(sample), at));
    }
};

}  // namespace quillmere::testing
