#include <gtest/gtest.h>

#include <chrono>

#include "Core/DispatchSamplingTimer.h"
#include "Core/MetricFeed.h"
#include "Core/ProcessActivityGuard.h"
#include "Platform/ManualExecutor.h"
#include "tests/Support/FakeProviders.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::FakeProvider;
using testing::FakeProviderControl;
using testing::makeFake;

// Real queues and timers: the scheduler on its own serial queue, jobs on
// per-metric queues of the sampling pool, readings drained on a manual main
// executor. Waits are bounded by generous real timeouts and only wait for
// events; nothing asserts how long anything took.
TEST(SamplingEndToEndTests, LeasedFeedsSampleOnRealQueuesAndStopWhenReleased) {
    auto main = std::make_shared<ManualExecutor>();
    auto activity = std::make_shared<ProcessActivityGuard>();
    auto scheduler = Scheduler::create(std::make_shared<DispatchSamplingTimerFactory>(), activity);
    auto cpuControl = std::make_shared<FakeProviderControl>();
    auto memoryControl = std::make_shared<FakeProviderControl>();

    MetricFeed<FakeProvider<0>> cpu(scheduler, SubscriptionKind::interactive, 300,
                                    {[](const double& v) { return static_cast<float>(v); }},
                                    makeFake<FakeProvider<0>>(cpuControl), main);
    MetricFeed<FakeProvider<1>> memory(scheduler, SubscriptionKind::interactive, 300, {},
                                       makeFake<FakeProvider<1>>(memoryControl), main);
    int cpuReadings = 0;
    int memoryReadings = 0;
    auto cpuListener = cpu.addListener([&](const auto&) { ++cpuReadings; });
    auto memoryListener = memory.addListener([&](const auto&) { ++memoryReadings; });

    auto cpuLease = cpu.lease(5ms);
    auto cpuLease2 = cpu.lease(7ms);
    auto memoryLease = memory.lease(3ms);
    ASSERT_TRUE(main->runUntil([&] { return cpuReadings >= 5 && memoryReadings >= 5; }, 30s));
    EXPECT_TRUE(activity->isHeld());
    EXPECT_EQ(cpuControl->creations, 1);

    // Readings are accepted in time order only.
    const auto& history = cpu.history(0);
    for (int i = 1; i < history.count(); ++i) {
        EXPECT_LE(history.entry(i - 1).timestamp, history.entry(i).timestamp);
    }

    cpuLease.release();
    cpuLease2.release();
    memoryLease.release();
    std::vector<Scheduler::ActiveMetric> metrics{{MetricID::cpu, 1, std::nullopt}};
    ASSERT_TRUE(main->runUntil(
        [&] {
            bool replied = false;
            scheduler->activeMetrics(main, [&](auto m) {
                metrics = std::move(m);
                replied = true;
            });
            return main->runUntil([&] { return replied; }, 10s) && metrics.empty();
        },
        30s));
    EXPECT_FALSE(cpu.latest().has_value());
    ASSERT_TRUE(main->runUntil([&] { return !activity->isHeld(); }, 10s));
    cpuListener.cancel();
    memoryListener.cancel();
}

}  // namespace
}  // namespace quillmere
