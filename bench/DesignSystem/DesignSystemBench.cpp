// What a paint costs in colour arithmetic: colours are resolved anew on every
// paint and nothing is cached, so these are the per-colour prices a view pays.

#include <benchmark/benchmark.h>

#include <array>

#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/ColorContrast.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {
namespace {

const std::array<Rgba, 2> lightBackgrounds{Rgba::fromHex(0xECECEC), Rgba::fromHex(0xFFFFFF)};

// A colour that already reads: one check against both backgrounds.
void BM_ContrastAdjustedUnchanged(benchmark::State& state) {
    const Rgba blue = Rgba::fromHex(0x007AFF);
    for (auto _ : state) {
        benchmark::DoNotOptimize(contrastAdjusted(blue, lightBackgrounds, 3));
    }
}
BENCHMARK(BM_ContrastAdjustedUnchanged);

// The longest road: nine failed checks and the unchecked last blend.
void BM_ContrastAdjustedUnreachable(benchmark::State& state) {
    const Rgba yellow = Rgba::fromHex(0xFFCC00);
    for (auto _ : state) {
        benchmark::DoNotOptimize(contrastAdjusted(yellow, lightBackgrounds, 25));
    }
}
BENCHMARK(BM_ContrastAdjustedUnreachable);

// Elevated status on a light window: the colour table, five blends.
void BM_StatusColorResolve(benchmark::State& state) {
    const DynamicColor color = Theme::color(Theme::Status::elevated);
    for (auto _ : state) {
        benchmark::DoNotOptimize(color.resolve(Appearance::light()));
    }
}
BENCHMARK(BM_StatusColorResolve);

// Every hue of a chart legend, built and resolved as a page paint would.
void BM_PaletteLegendResolve(benchmark::State& state) {
    for (auto _ : state) {
        for (Theme::Metric metric : Theme::allMetrics) {
            benchmark::DoNotOptimize(
                Theme::hue(Theme::ChartPalette::standard, metric).resolve(Appearance::light()));
        }
    }
}
BENCHMARK(BM_PaletteLegendResolve);

}  // namespace
}  // namespace quillmere
