// The power calculator and the state math of performance-state channels on
// deltas recorded in the shape the samplers see them: an Energy Model delta
// of a two-cluster chip with its forty-odd channels, the driver's energy
// counters, and the per-cluster frequency residencies. Each is measured in
// steady state (layouts cached), with the heap allocations one call makes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Providers/IOReportMath.h"
#include "Providers/PowerCalculator.h"
#include "bench/Support/AllocationCounter.h"

namespace quillmere {
namespace {

IOReportDelta simpleDelta(const std::string& group, const std::string& unit,
                          const std::vector<std::pair<std::string, std::int64_t>>& channels) {
    IOReportDelta delta;
    for (const auto& [name, value] : channels) {
        delta.channels.push_back({group, "", name, unit, IOReportChannel::Format::simple, {}});
        delta.values.push_back(value);
    }
    delta.offsets = IOReportDelta::offsetsFor(delta.channels);
    delta.intervalNanoseconds = 1'003'417'250;
    return delta;
}

// One second of an Energy Model subscription on a two-cluster chip, in mJ.
IOReportDelta energyModelDelta() {
    return simpleDelta(
        "Energy Model", "mJ",
        {{"EACC_CPU0", 11},  {"EACC_CPU1", 9},   {"EACC_CPU2", 7},   {"EACC_CPU3", 12},
         {"EACC_CPU", 39},   {"PACC0_CPU0", 88}, {"PACC0_CPU1", 41}, {"PACC0_CPU2", 3},
         {"PACC0_CPU3", 0},  {"PACC0_CPU", 132}, {"PACC1_CPU0", 0},  {"PACC1_CPU1", 0},
         {"PACC1_CPU2", 0},  {"PACC1_CPU3", 0},  {"PACC1_CPU", 0},   {"CPU Energy", 171},
         {"GPU0", 212},      {"GPU SRAM0", 14},  {"GPU Energy", 226}, {"ANE0", 0},
         {"ANE", 0},         {"DRAM0", 61},      {"DRAM", 61},       {"DCS0", 22},
         {"DCS1", 21},       {"AMCC0", 30},      {"AMCC1", 28},      {"DISP", 44},
         {"DISPEXT", 0},     {"ISP", 0},         {"AVE", 0},         {"MSR", 0},
         {"PCIe Port 0", 2}, {"PCIe Port 1", 0}, {"PCIe Port 2", 0}, {"SOC_AON", 5},
         {"AFR", 0},         {"AIC", 1},         {"SIO", 3},         {"PMP", 2},
         {"APCIE", 1},       {"GFX", 198}});
}

IOReportDelta driverDelta() {
    return simpleDelta("CLPC", "nJ",
                       {{"CPU Energy", 171'204'311}, {"GPU Energy", 226'018'770},
                        {"ANE Energy", 0}});
}

void BM_PowerCalculatorEnergyModel(benchmark::State& state) {
    PowerCalculator calculator;
    const PowerRaw raw{{energyModelDelta()}, 14.2, false};
    (void)calculator.calculate(raw);  // builds the layout once
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculator.calculate(raw));
    }
    state.counters["allocs/call"] =
        bench::allocationsPerOperation([&] { benchmark::DoNotOptimize(calculator.calculate(raw)); });
}
BENCHMARK(BM_PowerCalculatorEnergyModel);

void BM_PowerCalculatorDriverCounters(benchmark::State& state) {
    PowerCalculator calculator;
    const PowerRaw raw{{driverDelta(), energyModelDelta()}, 14.2, true};
    (void)calculator.calculate(raw);
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculator.calculate(raw));
    }
    state.counters["allocs/call"] =
        bench::allocationsPerOperation([&] { benchmark::DoNotOptimize(calculator.calculate(raw)); });
}
BENCHMARK(BM_PowerCalculatorDriverCounters);

// The efficiency cluster of a two-cluster chip: idle and power-down states
// and five frequency states, with its frequency table.
const std::vector<std::string> clusterStates = {"IDLE", "DOWN", "V0P5", "V1P4", "V2P3",
                                                "V3P2", "V4P1"};
const std::vector<double> clusterTable = {600, 972, 1332, 1704, 2064};
const std::vector<std::int64_t> clusterResidencies = {612'004'113, 104'220'871, 98'110'450,
                                                      71'500'002,  60'017'331,  42'500'112,
                                                      15'054'371};

void BM_IOReportMathMeanings(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(IOReportMath::meanings(clusterStates, clusterTable));
    }
    state.counters["allocs/call"] = bench::allocationsPerOperation(
        [] { benchmark::DoNotOptimize(IOReportMath::meanings(clusterStates, clusterTable)); });
}
BENCHMARK(BM_IOReportMathMeanings);

void BM_IOReportMathResidency(benchmark::State& state) {
    const auto meanings = IOReportMath::meanings(clusterStates, clusterTable);
    for (auto _ : state) {
        benchmark::DoNotOptimize(IOReportMath::residency(meanings, clusterResidencies));
    }
    state.counters["allocs/call"] = bench::allocationsPerOperation([&] {
        benchmark::DoNotOptimize(IOReportMath::residency(meanings, clusterResidencies));
    });
}
BENCHMARK(BM_IOReportMathResidency);

}  // namespace
}  // namespace quillmere
