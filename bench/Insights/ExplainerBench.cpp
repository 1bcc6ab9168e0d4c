// Explaining one finding of each kind from a busy moment: three culprits in
// every list, load the app cannot read, a power and a memory reading. Each
// benchmark also reports the heap allocations one explanation makes.
#include <benchmark/benchmark.h>

#include <string>

#include "Insights/Explainer.h"
#include "bench/Insights/InsightsBenchSupport.h"

namespace quillmere {
namespace {

// Fixed rather than read from a clock: the times below are offsets from it, so a finding that
// starts at now - 600 (9,400) has the same age on any run.
constexpr double now = 10'000;
constexpr double GiB = 1024.0 * 1024 * 1024;

// The second half of the process key is 7 for all culprits, so the pid alone tells them apart.
Culprit culprit(std::int32_t pid, std::string name, double cpu, double watts, double footprint) {
    return Culprit{ProcessKey{pid, 7}, std::move(name), cpu, watts, footprint, now - 400};
}

ExplanationContext busyMoment() {
    ExplanationContext context;
    context.now = now;
    context.topCPU = {culprit(101, "com.apple.WebKit.WebContent", 1.4, 3.1, 1.2 * GiB),
                      culprit(102, "Xcode", 0.9, 2.2, 3.5 * GiB),
                      culprit(103, "clang", 0.6, 1.1, 0.4 * GiB)};
    // A plain copy works because the CPU order is also descending in watts: 3.1, 2.2, 1.1.
    context.topWatts = context.topCPU;
    // Footprint ranks differently: 3.5 GiB at index 1, then 1.2 at index 0, then 0.4. The order is
    // written by hand, so new figures in topCPU mean checking both lists again.
    context.topFootprint = {context.topCPU[1], context.topCPU[0], context.topCPU[2]};
    context.unreadableCPU = 1.1;
    context.unreadableBusySince = now - 900;
    context.endedPerMinute = 35;
    context.machineCPU = 4.2;
    context.cpuLoad = 0.62;
    context.memory =
        MemoryObservation{14 * GiB, 16 * GiB, 2 * GiB, 0.5 * GiB, MemoryPressureLevel::warning};
    context.power = PowerObservation{9.5, 4, 0.3, 18};
    context.fanRPM = 4300;
    context.clusters = ClusterObservation{2100, 3228, 0.95};
    context.throttleState = ThrottleAnalyzer::State::throttling;
    return context;
}

Finding make(FindingKind kind, FindingEvidence evidence) {
    return Finding{FindingID{kind, std::nullopt}, StatusLevel::elevated, now - 600, std::nullopt,
                   std::move(evidence)};
}

// The context is built before the loop, so its strings and lists count neither toward the time nor
// toward the allocations.
void measure(benchmark::State& state, const Finding& finding) {
    const ExplanationContext context = busyMoment();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Explainer::explain(finding, context));
    }
    // Counting runs after the timed loop, on the same finding and context, so it adds nothing to
    // the measured time.
    state.counters["allocs/op"] = bench::allocationsPerOperation(
        [&] { benchmark::DoNotOptimize(Explainer::explain(finding, context)); });
}

void BM_ExplainCPUAnomaly(benchmark::State& state) {
    measure(state, make(FindingKind::cpuAnomaly, FindingEvidence::anomaly({0.6, 0.2, 5, now})));
}
BENCHMARK(BM_ExplainCPUAnomaly);

void BM_ExplainFans(benchmark::State& state) {
    // 4300 repeats the fanRPM of busyMoment(), so the evidence and the context tell one story;
    // change them together.
    measure(state, make(FindingKind::fanSpinUp, FindingEvidence::anomaly({4300, 1200, 5, now})));
}
BENCHMARK(BM_ExplainFans);

void BM_ExplainPower(benchmark::State& state) {
    measure(state, make(FindingKind::powerAnomaly, FindingEvidence::anomaly({18, 6, 5, now})));
}
BENCHMARK(BM_ExplainPower);

void BM_ExplainThrottling(benchmark::State& state) {
    measure(state, make(FindingKind::throttling,
                        FindingEvidence::throttling({0.65, 0.95, 0.3, true, true, now - 200})));
}
BENCHMARK(BM_ExplainThrottling);

void BM_ExplainMemoryPressure(benchmark::State& state) {
    measure(state, make(FindingKind::memoryPressure,
                        FindingEvidence::pressure(MemoryPressureLevel::critical)));
}
BENCHMARK(BM_ExplainMemoryPressure);

void BM_DurationText(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Explainer::durationText(seconds));
        // Steps of 61 move both the minutes and the seconds. The last value formatted before the
        // wrap to 0 is 200,019 (3,279 steps), a little over two days.
        seconds = seconds > 200'000 ? 0 : seconds + 61;
    }
}
BENCHMARK(BM_DurationText);

}  // namespace
}  // namespace quillmere
