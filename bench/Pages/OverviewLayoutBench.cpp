#include <benchmark/benchmark.h>

#include <vector>

#include "App/Desktop/ModuleSummaries.h"
#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Pages/OverviewConfiguration.h"
#include "App/Pages/TileGrid.h"

namespace quillmere {
namespace {

// Every tile visible, laid out at a wide window's width with the rows
// stretched toward the viewport: what one pass of the overview's grid costs.
void BM_OverviewLayoutAllTiles(benchmark::State& state) {
    OverviewConfiguration config(std::make_shared<InMemoryUserDefaults>(), true);
    config.setVisible(DashboardModule::disk, true);
    std::vector<Theme::Tile::Span> spans;
    for (const auto& tile : config.visibleTiles()) {
        spans.push_back(span(tile.size));
    }
    for (auto _ : state) {
        auto layout = TileGrid::layout(spans, 1180, 96, 12, 720.0);
        benchmark::DoNotOptimize(layout);
    }
}
BENCHMARK(BM_OverviewLayoutAllTiles);

// Loading and repairing the stored list, as at launch.
void BM_OverviewConfigurationLoad(benchmark::State& state) {
    auto store = std::make_shared<InMemoryUserDefaults>();
    store->setData(OverviewConfiguration::storageKey,
                   *OverviewConfiguration::encode(OverviewConfiguration::defaultTiles(true)));
    for (auto _ : state) {
        OverviewConfiguration config(store, true);
        benchmark::DoNotOptimize(config.tiles());
    }
}
BENCHMARK(BM_OverviewConfigurationLoad);

// The texts of the four module tiles of one frame.
void BM_ModuleSummariesOneFrame(benchmark::State& state) {
    CPUPageState cpu;
    cpu.load = CPULoad{0.42f, 0.3f, 0.12f, std::vector<float>(16, 0.4f)};
    MemoryPageState memory;
    memory.usage = MemoryUsage{};
    memory.usage->total = 32ull << 30;
    memory.usage->used = 20ull << 30;
    NetworkPageState network;
    network.rates = NetworkRates{1.5e6, 2e4, {}};
    BatteryPageState battery;
    for (auto _ : state) {
        benchmark::DoNotOptimize(summary(cpu));
        benchmark::DoNotOptimize(summary(memory));
        benchmark::DoNotOptimize(summary(network));
        benchmark::DoNotOptimize(summary(battery));
    }
}
BENCHMARK(BM_ModuleSummariesOneFrame);

}  // namespace
}  // namespace quillmere
