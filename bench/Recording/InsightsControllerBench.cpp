// One round of background analysis as the insights controller sees it every
// 10 seconds: a reading of each system feed (CPU, memory, thermal, clusters,
// GPU, power, sensors, battery) and a process listing of 1,000 processes,
// each through its feed's listener, the input conversion, the engine and the
// insight refresh. Recording is off, so no history work is measured. The
// allocation count is of one warm round.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Recording/InsightsController.h"
#include "bench/Support/AllocationCounter.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

// Drives an InsightsController with hand-made samples in simulated time. The feeds share one
// harness, and the controller gets plain pointers to them and is started before the first reading
// arrives. Each round moves a shared nanosecond counter, pushes one sample into every feed and
// drains the executor. That counter stamps the readings and also backs the controller's clocks, so
// readings and clocks cannot drift apart.
template <class P>
P liveProvider() {
    // The branch not taken is discarded at compile time, so SensorsProvider needs no live()
    // without arguments.
    if constexpr (std::is_same_v<P, SensorsProvider>) {
        return SensorsProvider::live(Chip::current());
    } else {
        return P::live();
    }
}

// All feeds use the harness's one scheduler and executor, so a single runUntilIdle() drains the
// work of them all.
template <class P>
std::unique_ptr<MetricFeed<P>> makeFeed(testing::SchedulerHarness& harness) {
    return std::make_unique<MetricFeed<P>>(harness.scheduler, SubscriptionKind::interactive, 4,
                                           std::vector<typename MetricFeed<P>::Extractor>{},
                                           [] { return liveProvider<P>(); }, harness.executor);
}

// Hands the reading straight to the feed, with no provider sampled. The sample is taken by value,
// so callers can pass the same object every round and keep it intact.
template <class P>
void give(MetricFeed<P>& feed, typename P::Sample sample, std::uint64_t at) {
    feed.receive(MetricReading<typename P::Sample>::value(std::move(sample), at));
}

void BM_BackgroundAnalysisRound(benchmark::State& state) {
    // Declared first and so destroyed last, after the feeds and the controller that use its
    // scheduler and executor.
    testing::SchedulerHarness harness;
    auto cpu = makeFeed<CPUProvider>(harness);
    auto memory = makeFeed<MemoryProvider>(harness);
    auto thermal = makeFeed<ThermalProvider>(harness);
    auto clusters = makeFeed<CPUClusterProvider>(harness);
    auto gpu = makeFeed<GPUProvider>(harness);
    auto power = makeFeed<PowerProvider>(harness);
    auto sensors = makeFeed<SensorsProvider>(harness);
    auto processes = makeFeed<ProcessProvider>(harness);
    auto battery = makeFeed<BatteryProvider>(harness);

    // Simulated time in nanoseconds. The environment's lambdas hold it by reference, so a change
    // here is what they return next.
    std::uint64_t now = 0;
    InsightsController::Environment environment;
    environment.main = harness.executor;
    environment.monotonic = [&now] { return now; };
    // Seconds on a fixed base: after the first round, 10,000,000,000 ns, it returns 1,700,000,010.
    environment.currentDate = [&now] { return 1.7e9 + static_cast<double>(now) / 1e9; };
    environment.recorder = [] { return std::shared_ptr<HistoryRecorder>(); };
    auto settings = std::make_shared<AppSettings>(std::make_shared<InMemoryUserDefaults>());
    // The feeds stay owned by the locals above, which outlive the controller because they are
    // declared before it.
    auto controller = InsightsController::make(
        {cpu.get(), memory.get(), thermal.get(), clusters.get(), gpu.get(), power.get(),
         sensors.get(), processes.get(), battery.get()},
        settings, true, nullptr, environment);
    controller->start();

    ProcessSample listing;
    // The listing is optional and must hold a value before rows are added through the arrow.
    listing.listing.emplace();
    for (int i = 0; i < 1000; ++i) {
        // The values repeat or climb with i: CPU cycles from 0 to 0.049 every 50 rows, and the
        // footprint grows from 10,000,000 to 14,091,904 bytes.
        listing.listing->rows.push_back({.pid = 1000 + i,
                                         .start = static_cast<std::uint64_t>(5000 + i),
                                         .name = "process-" + std::to_string(i),
                                         .cpu = 0.001f * static_cast<float>(i % 50),
                                         .footprint = 10'000'000ull + 4096ull * static_cast<std::uint64_t>(i),
                                         .watts = 0});
    }
    listing.listing->machineCPU = 0.3f;
    // Matches the 10 seconds by which each round moves the clock.
    listing.listing->elapsedSeconds = 10;
    CPUClusterSample clusterSample;
    clusterSample.clusters.push_back({.name = "P", .kind = CoreKind::performance, .frequencyMHz = 2400,
                                      .maxFrequencyMHz = 3200, .activeResidency = 0.4});
    SensorsSample sensorsSample;
    sensorsSample.fans.push_back({.index = 0, .rpm = 1200});
    MemoryUsage memoryUsage;
    memoryUsage.total = 16'000'000'000;
    memoryUsage.used = 4'000'000'000;
    memoryUsage.pressure = MemoryPressure::normal;
    PowerSample powerSample;
    powerSample.cpu = 3;
    powerSample.gpu = 1;

    int round = 0;
    const auto step = [&] {
        ++round;
        // Time moves before the readings are given, so each round's stamps are later than the last
        // round's.
        now += 10'000'000'000ull;
        // Cycles through seven values so the CPU load is not constant: round 1 gives 0.21, round 6
        // gives 0.26 and round 7 falls back to 0.20.
        const double wobble = std::fmod(round, 7) * 0.01;
        give(*cpu, CPULoad{.total = static_cast<float>(0.2 + wobble)}, now);
        give(*memory, memoryUsage, now);
        give(*thermal, ThermalStatus{}, now);
        give(*clusters, clusterSample, now);
        give(*gpu, GPUSample{}, now);
        give(*power, powerSample, now);
        give(*sensors, sensorsSample, now);
        give(*battery, BatteryStatus{.charge = 0.8f}, now);
        give(*processes, listing, now);
        // Runs what the readings posted, so a round's work is finished, and timed, within that
        // round.
        harness.executor->runUntilIdle();
    };
    // Past the detectors' warm-up, as a machine that has run for a while.
    for (int i = 0; i < 60; ++i) {
        // Sixty rounds of 10 seconds make 10 simulated minutes before timing starts.
        step();
    }
    for (auto _ : state) {
        step();
    }
    state.counters["allocs/op"] = bench::allocationsPerOperation(step);
    // The drain after stop() runs tasks still queued while the feeds and the controller exist.
    controller->stop();
    harness.executor->runUntilIdle();
}
BENCHMARK(BM_BackgroundAnalysisRound)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere
