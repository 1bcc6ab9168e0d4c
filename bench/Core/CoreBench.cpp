#include <benchmark/benchmark.h>

#include "Core/MetricRingBuffer.h"

namespace quillmere {
namespace {

void BM_RingBufferAppend(benchmark::State& state) {
    MetricRingBuffer buffer(300);
    std::uint64_t t = 1'000'000'000;
    float v = 0;
    for (auto _ : state) {
        buffer.append(t, v);
        t += 1'000'000'000;
        v += 0.5f;
    }
    benchmark::DoNotOptimize(buffer.count());
}
BENCHMARK(BM_RingBufferAppend);

void BM_RingBufferStatistics300(benchmark::State& state) {
    MetricRingBuffer buffer(300);
    for (int i = 0; i < 300; ++i) {
        buffer.append(static_cast<std::uint64_t>(i + 1) * 1'000'000'000,
                      static_cast<float>(i % 17));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(buffer.statistics(0));
    }
}
BENCHMARK(BM_RingBufferStatistics300);

}  // namespace
}  // namespace quillmere
