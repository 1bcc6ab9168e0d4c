/*
 * Times the ring buffer's append and statistics calls, and one sampling tick carried through to
 * its subscribers. The tick's streams deliver on a manual executor, so `runUntilIdle` puts the
 * deliveries inside the timed loop.
 */
#include <benchmark/benchmark.h>

#include "Core/MetricRingBuffer.h"
#include "Core/SamplingJob.h"
#include "Platform/ManualExecutor.h"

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
        // Stamps start at one second and values repeat 0 to 16: i = 20 stores 3 at 21'000'000'000.
        buffer.append(static_cast<std::uint64_t>(i + 1) * 1'000'000'000,
                      static_cast<float>(i % 17));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(buffer.statistics(0));
    }
}
BENCHMARK(BM_RingBufferStatistics300);

struct CountingProvider {
    using Sample = double;
    static constexpr MetricID id = MetricID::cpu;
    double next = 0;
    // A count costs next to nothing, so the tick's figure is mostly that of the job and the
    // streams.
    double sample() { return next += 1; }
};

// One tick: sample, stamp, yield to three subscribers' newest-only streams,
// then drain all three on the main executor.
void BM_TickToThreeSubscribers(benchmark::State& state) {
    auto main = std::make_shared<ManualExecutor>();
    SamplingJob<CountingProvider> job(Signpost(LogSubsystem::core, "sampling"));
    std::vector<std::shared_ptr<LatestChannel<MetricReading<double>>>> streams;
    double sum = 0;
    for (std::uint64_t token = 0; token < 3; ++token) {
        auto stream = LatestChannel<MetricReading<double>>::make();
        stream->consume(main, [&sum](MetricReading<double> reading) { sum += *reading.sample(); });
        job.addContinuation(token, stream);
        streams.push_back(stream);
    }
    // A fourth subscriber comes and goes before the first tick, which leaves tokens 0 to 2
    // registered.
    job.addContinuation(99, LatestChannel<MetricReading<double>>::make());
    job.removeContinuation(99);
    job.createProvider([] { return CountingProvider{}; });
    for (auto _ : state) {
        job.fire();
        // Draining after every fire matters: the streams keep just the newest reading, so a
        // skipped drain would let a later tick replace it and lose deliveries.
        main->runUntilIdle();
    }
    benchmark::DoNotOptimize(sum);
    for (auto& stream : streams) {
        stream->cancel();
    }
}
BENCHMARK(BM_TickToThreeSubscribers);

}  // namespace
}  // namespace quillmere
