// The culprit tracker on process lists of ordinary sizes: most processes
// idle, a few dozen busy, tracked at the engine's capacity of 64.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Insights/CulpritTracker.h"
#include "bench/Insights/InsightsBenchSupport.h"

namespace quillmere {
namespace {

constexpr int capacity = 64;
constexpr int busyEvery = 12;

ProcessesObservation listing(int processes, double time) {
    auto observation = bench::processList(processes, time, [](int i, ProcessObservation& process) {
        process.cpu = i % busyEvery == 0 ? 0.2 + (i % 5) * 0.3 : 0.001;
        process.footprint = 1e6 * (i % 97 + 1);
        if (i % 3 == 0) {
            process.watts = process.cpu * 4;
        }
    });
    observation.unreadableCPU = 0.3;
    observation.endedPerMinute = 2;
    observation.machineCPU = 1.5;
    return observation;
}

// Steady state: the same processes every 10 s, their shares moving a little.
void BM_IngestSteadyList(benchmark::State& state) {
    const int processes = static_cast<int>(state.range(0));
    auto observation = listing(processes, 0);
    CulpritTracker tracker(capacity);
    tracker.ingest(observation);
    std::vector<double> base;
    for (const auto& process : observation.processes) {
        base.push_back(process.cpu);
    }
    double time = 0;
    std::uint64_t allocations = 0;
    std::int64_t ingests = 0;
    for (auto _ : state) {
        time += 10;
        observation.time = time;
        const double wobble = ingests % 2 == 0 ? 1.02 : 0.98;
        for (std::size_t i = 0; i < base.size(); ++i) {
            observation.processes[i].cpu = base[i] * wobble;
        }
        allocations += bench::allocationsDuring([&] { tracker.ingest(observation); });
        ++ingests;
        benchmark::DoNotOptimize(tracker.largest().data());
    }
    state.counters["allocations/ingest"] =
        static_cast<double>(allocations) / static_cast<double>(ingests);
    state.SetItemsProcessed(ingests * processes);
}
BENCHMARK(BM_IngestSteadyList)->Arg(100)->Arg(400)->Arg(1000);

// The three lists the engine reads when it explains a finding.
void BM_TopLists(benchmark::State& state) {
    CulpritTracker tracker(capacity);
    tracker.ingest(listing(400, 0));
    for (auto _ : state) {
        auto cpu =
            tracker.top(3, [](const CulpritTracker::Entry& entry) { return entry.cpu.mean(); });
        auto watts = tracker.topWatts(3);
        benchmark::DoNotOptimize(cpu.data());
        benchmark::DoNotOptimize(watts.data());
    }
}
BENCHMARK(BM_TopLists);

}  // namespace
}  // namespace quillmere
