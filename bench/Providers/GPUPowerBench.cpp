// One tick of the GPU and power samplers on the recorded Intel laptop
// (i915 residency, the NPU's busy time, RAPL domains with psys), and the
// heap allocations a tick makes once warm. The recorded counters do not
// move, which costs the same reads as counters that do.
#include <benchmark/benchmark.h>

#include <memory>

#include "Core/MetricError.h"
#include "Providers/GPUProvider.h"
#include "Providers/LinuxGPUAcceleratorSource.h"
#include "Providers/LinuxGPUResidencySource.h"
#include "Providers/LinuxPowerSource.h"
#include "Providers/PowerProvider.h"
#include "bench/Support/AllocationCounter.h"

namespace quillmere {
namespace {

const SystemRoot laptop(QUILLMERE_SYSTEM_FIXTURES "/laptop");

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

void BM_GPUTick(benchmark::State& state) {
    GPUProvider provider(std::make_unique<LinuxGPUResidencySource>(laptop),
                         std::make_unique<LinuxGPUAcceleratorSource>(laptop), {});
    measure(state, provider);
}

void BM_PowerTick(benchmark::State& state) {
    PowerProvider provider(std::make_unique<LinuxPowerSource>(laptop));
    measure(state, provider);
}

BENCHMARK(BM_GPUTick);
BENCHMARK(BM_PowerTick);

}  // namespace
}  // namespace quillmere
