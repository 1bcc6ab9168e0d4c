/*
 * Times building a display value from a raw number and rendering it as text. Each benchmark hands
 * its inputs and a factory lambda to `benchmarkKind`, which runs the loop, so the figures differ
 * only by the inputs, the factory and the text they lead to. A figure is the mean over the input
 * mix, not the price of one value.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>

#include "Core/DisplayValue.h"

namespace quillmere {
namespace {

// Eight inputs per kind, cycled so that neither the factory nor the
// rendering can be folded to a constant.
constexpr std::size_t inputCount = 8;

// Taking `Make` as a template parameter lets the compiler inline the lambda instead of calling it
// through a wrapper such as std::function. An input list shorter than eight would still compile
// and be padded with zeros; a longer one would not compile.
template <class Make>
void benchmarkKind(benchmark::State& state, const std::array<double, inputCount>& inputs,
                   Make make) {
    std::size_t i = 0;
    for (auto _ : state) {
        const DisplayValue value = make(inputs[i]);
        std::string text = value.text();
        benchmark::DoNotOptimize(text);
        i = (i + 1) % inputCount;
    }
}

void BM_DisplayValuePercent(benchmark::State& state) {
    benchmarkKind(state, {0.0, 0.004, 0.025, 0.42, 0.5, 0.87, 0.999, 1.7},
                  [](double x) { return DisplayValue::fromFraction(static_cast<float>(x)); });
}
BENCHMARK(BM_DisplayValuePercent);

void BM_DisplayValueBytes(benchmark::State& state) {
    benchmarkKind(state, {512, 999.5, 1536, 10240, 1.5e6, 8.2e9, 3.3e12, 2.2e15},
                  [](double x) { return DisplayValue::fromBytes(x, ByteScale::binary); });
}
BENCHMARK(BM_DisplayValueBytes);

void BM_DisplayValueByteRate(benchmark::State& state) {
    benchmarkKind(state, {0, 512, 999'600, 12.3e6, 45e3, 1.2e9, 9.995e3, 7.7e11},
                  [](double x) { return DisplayValue::fromByteRate(x, ByteScale::decimal); });
}
BENCHMARK(BM_DisplayValueByteRate);

void BM_DisplayValueDuration(benchmark::State& state) {
    // In minutes, 65 is 1 h 5 min, 1439 is one short of a day and 5999 is 99 h 59 min.
    benchmarkKind(state, {0, 5, 65, 125, 600, 1439, 5999, 9000},
                  [](double x) { return DisplayValue::fromMinutes(static_cast<std::int64_t>(x)); });
}
BENCHMARK(BM_DisplayValueDuration);

void BM_DisplayValueToken(benchmark::State& state) {
    // Eight slots over three tokens: 0 and 1 come up three times a cycle, 2 twice.
    benchmarkKind(state, {0, 1, 2, 0, 1, 2, 0, 1}, [](double x) {
        return DisplayValue::token(static_cast<DisplayToken>(static_cast<int>(x)));
    });
}
BENCHMARK(BM_DisplayValueToken);

void BM_DisplayValueTemperature(benchmark::State& state) {
    benchmarkKind(state, {-120, -5, 0, 36.6, 45.5, 71.2, 99.9, 250},
                  [](double x) { return DisplayValue::fromCelsius(x); });
}
BENCHMARK(BM_DisplayValueTemperature);

void BM_DisplayValueWatts(benchmark::State& state) {
    // 99.94 and 99.95 lie on either side of the point where one decimal rounds up to 100.0.
    benchmarkKind(state, {0.04, 1.5, 12.3, 99.94, 99.95, 123.4, 4321, 150000},
                  [](double x) { return DisplayValue::fromWatts(x); });
}
BENCHMARK(BM_DisplayValueWatts);

void BM_DisplayValueFrequency(benchmark::State& state) {
    benchmarkKind(state, {0.3, 600, 800, 994.4, 994.5, 1050, 3228, 120000},
                  [](double x) { return DisplayValue::fromMegahertz(x); });
}
BENCHMARK(BM_DisplayValueFrequency);

void BM_DisplayValueRPM(benchmark::State& state) {
    benchmarkKind(state, {0, 950, 1204, 1205, 2400, 5000, 7200, 200000},
                  [](double x) { return DisplayValue::fromRPM(x); });
}
BENCHMARK(BM_DisplayValueRPM);

void BM_DisplayValuePlaceholder(benchmark::State& state) {
    // Same factory as the watts benchmark, fed only readings below zero.
    benchmarkKind(state, {-1, -2, -3, -4, -5, -6, -7, -8},
                  [](double x) { return DisplayValue::fromWatts(x); });
}
BENCHMARK(BM_DisplayValuePlaceholder);

}  // namespace
}  // namespace quillmere
