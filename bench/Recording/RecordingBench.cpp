// One recording round: a reading of every catalogue entry and a process
// listing of 1,000 processes, each through its loop to the recorder (values
// into rings and buckets, activities into the current minute). The
// recorder's periodic write is left out: its timer never fires here.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "App/Recording/ProcessActivityRecording.h"
#include "App/Recording/RecordedMetric.h"
#include "App/Recording/RecordedMetricCatalog.h"
#include "Core/MonotonicClock.h"
#include "Core/Scheduler.h"
#include "Platform/ManualExecutor.h"
#include "Platform/SystemClockChanges.h"
#include "Store/HistoryRecorder.h"
#include "Store/WallClock.h"
#include "bench/Support/AllocationCounter.h"
#include "tests/Support/ManualSamplingTimer.h"

namespace quillmere {
namespace {

using C = RecordedMetricCatalog;

// A provider of a real metric that hands out the same sample every time.
template <class S, const MetricID& Id>
struct FixedProvider {
    using Sample = S;
    static constexpr MetricID id = Id;
    // Shared and const, so copies of a provider all refer to one sample.
    std::shared_ptr<const S> fixed;
    // Returns a copy, so the cost of copying a sample, up to the listing of 1,000 rows, is part of
    // a measured round.
    S sample() { return *fixed; }
    // Has nothing to reset, as a sample never depends on an earlier one.
    void rebaseline() {}
};

// Moves the sample into shared storage once and returns a factory. The factory keeps a reference
// of its own, so it stays usable after the caller's argument is gone.
template <class S, const MetricID& Id>
std::function<FixedProvider<S, Id>()> fixed(S sample) {
    auto shared = std::make_shared<const S>(std::move(sample));
    return [shared] { return FixedProvider<S, Id>{shared}; };
}

struct NoClockChanges final : SystemClockChanges {
    // Drops the callback and returns no observation, so the recorder is never told of a clock
    // change during a run.
    std::unique_ptr<Observation> observe(std::function<void()>) override { return nullptr; }
};

struct NoActivity final : ActivityGuard {
    void setActive(bool) override {}
};

// Fixed input for both benchmarks, filled completely by the constructor so that it can be held as
// const.
struct Samples {
    CPULoad cpu{0.5f, 0.3f, 0.2f, std::vector<float>(8, 0.5f)};
    CPUClusterSample clusters;
    MemoryUsage memory;
    NetworkRates network{1e6, 2e5, {}};
    PowerSample power;
    ThermalStatus thermal;
    GPUSample gpu;
    DiskSample disk;
    BatteryStatus battery;
    ProcessSample processes;

    Samples() {
        clusters.clusters = {{"PCPU", CoreKind::performance, {}, {}, 0.4},
                             {"ECPU", CoreKind::efficiency, {}, {}, 0.2}};
        memory.used = 8ull << 30;
        memory.compressed = 1ull << 30;
        memory.pressure = MemoryPressure::normal;
        power.cpu = 4.5;
        power.gpu = 1.25;
        power.system = 18;
        thermal.pressure = ThermalPressure::nominal;
        gpu.activeResidency = 0.3;
        // The rates need a value here before the next line can write through the arrow.
        disk.io = DiskIORates{};
        disk.io->readPerSecond = 1e6;
        Volume root;
        root.isStartup = true;
        root.availableBytes = 100ull << 30;
        disk.volumes = {root};
        battery.charge = 0.8f;
        battery.state = BatteryState::charging;
        processes.listing = ProcessListing{};
        for (int i = 0; i < 1000; ++i) {
            ProcessRow row;
            row.pid = 100 + i;
            // Every tenth row is named after its pid, 100 of the 1,000 in all: row 10 becomes "pid
            // 110", while row 11 is "process-11".
            row.name = i % 10 == 0 ? "pid " + std::to_string(row.pid)
                                   : "process-" + std::to_string(i);
            // Cycles from 0 to 0.06, so every seventh row, starting with the first, has no CPU
            // use.
            row.cpu = static_cast<float>(i % 7) * 0.01f;
            // Shifting by 20 gives row i a footprint of i MiB, from 0 for the first row to 999 MiB
            // for the last.
            row.footprint = static_cast<std::uint64_t>(i) << 20;
            processes.listing->rows.push_back(std::move(row));
        }
    }
};

void BM_RecordingRound(benchmark::State& state) {
    // mkdtemp() overwrites the six X characters in place, so the pattern has to be a writable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());

    // The scheduler, its timers, the loops and the recorder's tasks all share this executor, so
    // advancing it moves the whole round on one thread with no real waiting.
    auto executor = std::make_shared<ManualExecutor>();
    auto timers = std::make_shared<testing::ManualSamplingTimerFactory>(executor);
    auto scheduler = Scheduler::create(timers, std::make_shared<NoActivity>(), executor);
    const Samples s;
    // Each entry pairs a fixed provider with its extractors from the catalogue. Thermal and
    // battery also pass a state and a transition function. The list has to exist before the
    // recorder, which is made from its joined keys.
    const std::vector<RecordedMetric> metrics = {
        RecordedMetric::make<FixedProvider<CPULoad, MetricID::cpu>>(
            fixed<CPULoad, MetricID::cpu>(s.cpu), C::cpu()),
        RecordedMetric::make<FixedProvider<CPUClusterSample, MetricID::cpuClusters>>(
            fixed<CPUClusterSample, MetricID::cpuClusters>(s.clusters), C::clusters()),
        RecordedMetric::make<FixedProvider<MemoryUsage, MetricID::memory>>(
            fixed<MemoryUsage, MetricID::memory>(s.memory), C::memory()),
        RecordedMetric::make<FixedProvider<NetworkRates, MetricID::network>>(
            fixed<NetworkRates, MetricID::network>(s.network), C::network()),
        RecordedMetric::make<FixedProvider<PowerSample, MetricID::power>>(
            fixed<PowerSample, MetricID::power>(s.power), C::power()),
        RecordedMetric::make<FixedProvider<ThermalStatus, MetricID::thermal>>(
            fixed<ThermalStatus, MetricID::thermal>(s.thermal), C::thermal(), C::throttling,
            C::throttlingTransition),
        RecordedMetric::make<FixedProvider<GPUSample, MetricID::gpu>>(
            fixed<GPUSample, MetricID::gpu>(s.gpu), C::gpu()),
        RecordedMetric::make<FixedProvider<DiskSample, MetricID::disk>>(
            fixed<DiskSample, MetricID::disk>(s.disk), C::disk()),
        RecordedMetric::make<FixedProvider<BatteryStatus, MetricID::battery>>(
            fixed<BatteryStatus, MetricID::battery>(s.battery), C::battery(), C::onExternalPower,
            C::chargerTransition),
    };

    // The recorder's own timers live on an executor that never runs.
    auto idle = std::make_shared<ManualExecutor>();
    HistoryRecorder::Environment environment;
    environment.executor = executor;
    environment.clockChanges = std::make_shared<NoClockChanges>();
    environment.boot = "bench";
    // The timer factory gets the idle executor while the environment gets the shared one. Posted
    // work therefore runs in a round, but time never passes for the recorder's own timers.
    auto recorder = HistoryRecorder::make(
        RecordedMetric::joinedKeys(metrics), HistoryLocation(root / "Quillmere"),
        std::make_shared<SystemWallClock>(), [] { return MonotonicClock::now(); },
        std::make_shared<testing::ManualSamplingTimerFactory>(idle), environment);
    // The recorder is started, told to accept processes and drained before any loop exists, so the
    // first readings find it ready.
    recorder->start();
    recorder->setRecordsProcesses(true);
    executor->runUntilIdle();

    std::vector<RecordingHandle> loops;
    // The handles are kept in loops for the whole run and released together at teardown.
    for (const auto& metric : metrics) {
        loops.push_back(metric.start(scheduler, recorder, executor, {}));
    }
    using Processes = FixedProvider<ProcessSample, MetricID::processes>;
    loops.push_back(recordProcessActivity<Processes>(
        scheduler, recorder, fixed<ProcessSample, MetricID::processes>(s.processes), executor,
        ProcessListDemand::make()));
    // Lets the loops finish starting before the clock is first advanced.
    executor->runUntilIdle();

    // Moves simulated time by 10 seconds, which fires the sampling timers due in that span and
    // runs the work they cause.
    const auto round = [&] { executor->advance(std::chrono::seconds(10)); };
    // One untimed round first, so allocations made only on first use stay out of the figures.
    round();
    for (auto _ : state) {
        round();
    }
    state.counters["allocations/round"] = bench::allocationsPerOperation(round, 20);

    // Teardown goes from source to sink: the loops end first so that no new readings come, then
    // the recorder stops, and the drain runs what is queued. Only after the recorder is released
    // and the executor drained again is its folder deleted.
    loops.clear();
    recorder->stop(false);
    executor->runUntilIdle();
    recorder.reset();
    executor->runUntilIdle();
    std::error_code ignored;
    // With an error code this call reports failure instead of throwing, so a folder that cannot be
    // removed does not end the run.
    std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_RecordingRound)->Unit(benchmark::kMicrosecond);

// The pure part of the process loop: 1,000 rows to activities.
void BM_ProcessActivities(benchmark::State& state) {
    const Samples s;
    // Refers to rows inside s, so s must live through both the timed loop and the allocation
    // count.
    const auto& rows = s.processes.listing->rows;
    for (auto _ : state) {
        benchmark::DoNotOptimize(processActivities(rows));
    }
    // Counted apart from the timed loop, so the counting adds nothing to the measured time.
    state.counters["allocations/listing"] =
        bench::allocationsPerOperation([&] { benchmark::DoNotOptimize(processActivities(rows)); });
}
BENCHMARK(BM_ProcessActivities)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere
