// One tick of the battery and sensors samplers on the recorded Intel laptop
// (tests/fixtures/laptop), in steady state: the slow battery details are not
// due, so a tick is what runs every second while a battery item is shown. The
// allocation counter gives the heap allocations of a warm tick.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Providers/BatteryProvider.h"
#include "Providers/LinuxBatterySource.h"
#include "Providers/LinuxSensorsSource.h"
#include "Providers/SensorsProvider.h"
#include "bench/Support/AllocationCounter.h"

namespace quillmere {
namespace {

const SystemRoot& laptop() {
    static const SystemRoot root(QUILLMERE_SYSTEM_FIXTURES "/laptop");
    return root;
}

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

void BM_BatteryTick(benchmark::State& state) {
    BatteryProvider provider(std::make_unique<LinuxBatterySource>(laptop(), MonotonicClock::now));
    measure(state, provider);
}
BENCHMARK(BM_BatteryTick);

// The laptop's chip has no profile: the package and drive temperatures and
// the fan.
void BM_SensorsTick(benchmark::State& state) {
    SensorsProvider provider(std::make_unique<LinuxSensorsSource>(laptop()), nullptr, false);
    measure(state, provider);
}
BENCHMARK(BM_SensorsTick);

}  // namespace
}  // namespace quillmere
