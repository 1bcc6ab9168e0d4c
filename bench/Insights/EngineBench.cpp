// The insights engine on its steady-state paths: one system update of each
// kind, one process reading at a minute boundary (every watched process's
// leak detector fits its window), and explaining ten active findings. Each
// benchmark also reports the heap allocations one operation makes once warm.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Insights/Explainer.h"
#include "Insights/InsightsEngine.h"
#include "bench/Insights/InsightsBenchSupport.h"

namespace quillmere {
namespace {

constexpr double MiB = 1048576;

// An engine past its warm-up, with the default rules and a process list read.
InsightsEngine warmEngine() {
    InsightsEngine engine(InsightsEngine::Configuration(), AlertRule::defaults());
    for (double t = 0; t <= 600; t += 10) {
        engine.ingest(SystemUpdate::cpu(0.2 + 0.01 * std::fmod(t, 30)), t);
        engine.ingest(SystemUpdate::memory({4e9, 16e9, 5e8, 0, MemoryPressureLevel::normal}), t);
        engine.ingest(SystemUpdate::power({3, 1, 0, std::nullopt}), t);
        engine.ingest(SystemUpdate::fans(1200 + std::fmod(t, 50)), t);
        engine.ingest(SystemUpdate::clusters({2400, 3200, 0.4}), t);
        engine.ingest(SystemUpdate::thermal(false), t);
        engine.ingest(SystemUpdate::battery(0.8, true), t);
    }
    return engine;
}

void measureUpdates(benchmark::State& state, const std::function<SystemUpdate(double)>& update) {
    InsightsEngine engine = warmEngine();
    double t = 600;
    const auto step = [&] {
        t += 10;
        benchmark::DoNotOptimize(engine.ingest(update(t), t));
    };
    for (auto _ : state) {
        step();
    }
    state.counters["allocs/op"] = bench::allocationsPerOperation(step);
}

void BM_IngestCPU(benchmark::State& state) {
    measureUpdates(state,
                   [](double t) { return SystemUpdate::cpu(0.2 + 0.01 * std::fmod(t, 30)); });
}
void BM_IngestMemory(benchmark::State& state) {
    measureUpdates(state, [](double t) {
        return SystemUpdate::memory(
            {4e9 + std::fmod(t, 70) * MiB, 16e9, 5e8, 0, MemoryPressureLevel::normal});
    });
}
void BM_IngestThermal(benchmark::State& state) {
    measureUpdates(state, [](double) { return SystemUpdate::thermal(false); });
}
void BM_IngestClusters(benchmark::State& state) {
    measureUpdates(state, [](double) { return SystemUpdate::clusters({2400, 3200, 0.6}); });
}
void BM_IngestGPU(benchmark::State& state) {
    measureUpdates(state, [](double) { return SystemUpdate::gpu(0.01); });
}
void BM_IngestPower(benchmark::State& state) {
    measureUpdates(state, [](double t) {
        return SystemUpdate::power({3 + std::fmod(t, 3), 1, 0, std::nullopt});
    });
}
void BM_IngestFans(benchmark::State& state) {
    measureUpdates(state, [](double t) { return SystemUpdate::fans(1200 + std::fmod(t, 50)); });
}
void BM_IngestBattery(benchmark::State& state) {
    measureUpdates(state, [](double) { return SystemUpdate::battery(0.8, true); });
}
void BM_IngestLowPowerMode(benchmark::State& state) {
    measureUpdates(state, [](double) { return SystemUpdate::lowPowerMode(false); });
}
BENCHMARK(BM_IngestCPU);
BENCHMARK(BM_IngestMemory);
BENCHMARK(BM_IngestThermal);
BENCHMARK(BM_IngestClusters);
BENCHMARK(BM_IngestGPU);
BENCHMARK(BM_IngestPower);
BENCHMARK(BM_IngestFans);
BENCHMARK(BM_IngestBattery);
BENCHMARK(BM_IngestLowPowerMode);

// A process list like a busy desktop's: a few hundred names, footprints from
// a few MiB to several GiB, some power figures.
ProcessesObservation processList(int count, double time) {
    auto observation = bench::processList(count, time, [time](int i, ProcessObservation& process) {
        process.cpu = (i % 17 == 0) ? 0.3 : 0.002 * (i % 5);
        // Footprints rise slowly and alike, so the watched set stays the same
        // and its detectors fit their windows on every reading.
        process.footprint = (4 + (i * 37) % 4000) * MiB + time * 1024;
        if (i % 4 == 0) {
            process.watts = 0.1 * (i % 9);
        }
    });
    observation.unreadableCPU = 0.4;
    observation.endedPerMinute = 3;
    observation.machineCPU = 1.8;
    return observation;
}

void BM_IngestProcessesAtMinute(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    InsightsEngine engine = warmEngine();
    // An hour of readings fills every watched window.
    double t = 600;
    for (int minute = 0; minute < 60; ++minute) {
        t += 60;
        engine.ingestProcesses(processList(count, t));
    }
    std::vector<ProcessesObservation> readings;
    for (int i = 0; i < 64; ++i) {
        readings.push_back(processList(count, 0));
    }
    std::size_t next = 0;
    const auto step = [&] {
        t += 60;
        ProcessesObservation& reading = readings[next++ % readings.size()];
        reading.time = t;
        benchmark::DoNotOptimize(engine.ingestProcesses(reading));
    };
    for (auto _ : state) {
        step();
    }
    state.counters["allocs/op"] = bench::allocationsPerOperation(step, 20);
}
BENCHMARK(BM_IngestProcessesAtMinute)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Ten active findings, one of each kind (a process leak for the tenth), and a
// context with culprits, as the controller explains them on each refresh.
std::vector<Finding> tenFindings() {
    const auto none = std::nullopt;
    const AnomalyDetector::Evidence anomaly{0.9, 0.2, 8, 100};
    const LeakTrendDetector::Evidence leak{400000, 0.95, 2e9, 3.2e9, 100, 3100};
    const ThrottleAnalyzer::Evidence throttle{0.6, 0.98, 0.1, true, true, 100};
    const auto rules = AlertRule::defaults();
    return {
        {{FindingKind::cpuAnomaly, none},
         StatusLevel::high,
         100,
         none,
         FindingEvidence::anomaly(anomaly)},
        {{FindingKind::powerAnomaly, none},
         StatusLevel::elevated,
         100,
         none,
         FindingEvidence::anomaly({30, 5, 9, 100})},
        {{FindingKind::fanSpinUp, none},
         StatusLevel::elevated,
         100,
         none,
         FindingEvidence::anomaly({4000, 1200, 20, 100})},
        {{FindingKind::processMemoryLeak, ProcessKey{1000, 5000}},
         StatusLevel::elevated,
         100,
         none,
         FindingEvidence::leak(leak, "process-0")},
        {{FindingKind::systemMemoryGrowth, none},
         StatusLevel::elevated,
         100,
         none,
         FindingEvidence::leak(leak, none)},
        {{FindingKind::memoryPressure, none},
         StatusLevel::high,
         100,
         none,
         FindingEvidence::pressure(MemoryPressureLevel::critical)},
        {{FindingKind::throttling, none},
         StatusLevel::high,
         100,
         none,
         FindingEvidence::throttling(throttle)},
        {{FindingKind::cpuAlert, none},
         StatusLevel::high,
         100,
         none,
         FindingEvidence::alert(rules[0], 0.97)},
        {{FindingKind::memoryPressureAlert, none},
         StatusLevel::critical,
         100,
         none,
         FindingEvidence::alert(rules[1], 2)},
        {{FindingKind::batteryAlert, none},
         StatusLevel::high,
         100,
         none,
         FindingEvidence::alert(rules[2], 0.07)},
    };
}

void BM_ExplainTenFindings(benchmark::State& state) {
    InsightsEngine engine = warmEngine();
    ProcessesObservation reading = processList(300, 610);
    reading.processes[0].cpu = 1.4;
    reading.processes[17].cpu = 0.8;
    engine.ingestProcesses(reading);
    const std::vector<Finding> findings = tenFindings();
    for (auto _ : state) {
        const ExplanationContext context = engine.explanationContext(615);
        for (const Finding& finding : findings) {
            benchmark::DoNotOptimize(Explainer::explain(finding, context));
        }
    }
}
BENCHMARK(BM_ExplainTenFindings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere
