// One tick of the CPU-cluster and thermal samplers on the recorded laptop tree
// (tests/fixtures/laptop: hybrid cores, thermal zones, throttle counters),
// and the heap allocations a tick makes once its buffers are warm.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Platform/SystemRoot.h"
#include "Providers/CPUClusterProvider.h"
#include "Providers/LinuxCPUClusterSource.h"
#include "Providers/LinuxFrequencyTables.h"
#include "Providers/LinuxThermalSource.h"
#include "Providers/ThermalProvider.h"
#include "bench/Support/AllocationCounter.h"

namespace quillmere {
namespace {

const SystemRoot laptop(QUILLMERE_SYSTEM_FIXTURES "/laptop");

// Runs one tick, swallowing "not ready".
template <class Provider>
void tick(Provider& provider) {
    try {
        benchmark::DoNotOptimize(provider.sample());
    } catch (const MetricError&) {
    }
}

template <class Provider>
void measure(benchmark::State& state, Provider& provider) {
    for (int i = 0; i < 5; ++i) {
        tick(provider);
    }
    for (auto _ : state) {
        tick(provider);
    }
    state.counters["allocs/tick"] = bench::allocationsPerOperation([&] { tick(provider); }, 50);
}

void BM_ThermalTick(benchmark::State& state) {
    ThermalProvider provider(std::make_unique<LinuxThermalSource>(laptop), &MonotonicClock::now);
    measure(state, provider);
}
BENCHMARK(BM_ThermalTick);

// The laptop's hybrid cores as two clusters (no frequency table: intel_pstate).
void BM_CPUClusterTick(benchmark::State& state) {
    const FrequencyTables tables = LinuxFrequencyTables::read(laptop);
    CPUClusterProvider provider(
        std::make_unique<LinuxCPUClusterSource>(laptop, tables, &MonotonicClock::now), tables);
    measure(state, provider);
}
BENCHMARK(BM_CPUClusterTick);

}  // namespace
}  // namespace quillmere
