#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "Insights/AnomalyDetector.h"
#include "Insights/LeakTrendDetector.h"
#include "Insights/TheilSenEstimator.h"
#include "Insights/TrendWindow.h"
#include "bench/Insights/InsightsBenchSupport.h"

namespace quillmere {
namespace {

constexpr double MiB = 1048576;

// A footprint that grows about 20 MiB a minute with a wobble, so that the
// slopes are not all equal and selection has real work to do.
double footprint(std::int64_t minute) {
    return 20 * MiB * static_cast<double>(minute) + static_cast<double>(minute * 5 % 13) * 3 * MiB;
}

using bench::allocationsPerOperation;

// One fit over the newest `n` points of a full 60-point window: 60 is the
// whole-window fit, 30 the recent-half fit.
void BM_TheilSenFit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TrendWindow window(60, 60);
    for (int minute = 0; minute < 60; ++minute) {
        window.append(footprint(minute), 60.0 * minute);
    }
    TheilSenEstimator estimator(60);
    const int first = window.count() - n;
    const auto fit = [&] {
        return estimator.estimate(n, [&](int i) { return window.point(first + i); });
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(fit());
    }
    state.counters["allocs/op"] = allocationsPerOperation([&] { benchmark::DoNotOptimize(fit()); });
}
BENCHMARK(BM_TheilSenFit)->Arg(60)->Arg(30);

// The leak detector with a full window of samples a minute apart: every
// update is accepted and runs both fits.
void BM_LeakUpdateSteadyState(benchmark::State& state) {
    auto estimator = std::make_shared<TheilSenEstimator>(60);
    LeakTrendDetector detector(LeakTrendDetector::Configuration::process(), estimator);
    std::int64_t minute = 0;
    for (; minute < 60; ++minute) {
        detector.update(footprint(minute), 60.0 * static_cast<double>(minute));
    }
    const auto update = [&] {
        benchmark::DoNotOptimize(
            detector.update(footprint(minute), 60.0 * static_cast<double>(minute)));
        ++minute;
    };
    for (auto _ : state) {
        update();
    }
    state.counters["allocs/op"] = allocationsPerOperation(update);
    state.counters["active"] = detector.isActive() ? 1 : 0;
}
BENCHMARK(BM_LeakUpdateSteadyState);

// The CPU anomaly detector past its warm-up, a value every 10 s.
void BM_AnomalyUpdate(benchmark::State& state) {
    AnomalyDetector detector(AnomalyDetector::Configuration::cpu());
    std::int64_t step = 0;
    const auto update = [&] {
        const double load = 0.1 + static_cast<double>(step * 4 % 11) * 0.01;
        benchmark::DoNotOptimize(detector.update(load, 10.0 * static_cast<double>(step)));
        ++step;
    };
    for (int i = 0; i < 60; ++i) {
        update();
    }
    for (auto _ : state) {
        update();
    }
    state.counters["allocs/op"] = allocationsPerOperation(update);
}
BENCHMARK(BM_AnomalyUpdate);

void BM_TrendWindowAppend(benchmark::State& state) {
    TrendWindow window(60, 60);
    std::int64_t minute = 0;
    const auto append = [&] {
        benchmark::DoNotOptimize(
            window.append(footprint(minute), 60.0 * static_cast<double>(minute)));
        ++minute;
    };
    for (auto _ : state) {
        append();
    }
    state.counters["allocs/op"] = allocationsPerOperation(append);
}
BENCHMARK(BM_TrendWindowAppend);

}  // namespace
}  // namespace quillmere
