// What one widget redraw costs before any pixel: reading and decoding the
// widget file into a timeline, and deciding the overview's content.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include "Widgets/TimelineProviders.h"
#include "Widgets/WidgetContent.h"

namespace {

using namespace quillmere;

// A fixed clock, in seconds, so that the sample has the same age in each run whatever the real
// time is.
constexpr double now = 1'797'000'000;

WidgetSnapshotFile sample() {
    auto file = previewFile();
    // One minute old as seen from the fixed clock.
    file.writtenAt = now - 60;
    return file;
}

void BM_TimelineFromFile(benchmark::State& state) {
    // mkdtemp fills in the X's in place, so the pattern has to be a writable string that outlives
    // the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-widgets-XXXXXX").string();
    const std::filesystem::path folder(::mkdtemp(pattern.data()));
    const WidgetSnapshotStore store(folder);
    // Written once before the loop, so the timing covers reading the file but not writing it.
    store.write(sample());
    const std::optional<WidgetSnapshotStore> shared(store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(timelineEntries(now, shared));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TimelineFromFile);

void BM_OverviewContent(benchmark::State& state) {
    const std::optional<WidgetSnapshotFile> file = sample();
    // The two Arg values registered below run this once with 0 (not large) and once with 1
    // (large).
    const bool isLarge = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(OverviewWidgetContent::make(file, now, isLarge));
    }
}
BENCHMARK(BM_OverviewContent)->Arg(0)->Arg(1);

void BM_MetricContent(benchmark::State& state) {
    const std::optional<WidgetSnapshotFile> file = sample();
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a result nobody reads, and the work with
        // it.
        benchmark::DoNotOptimize(MetricWidgetContent::make(WidgetValueKind::cpu, file, now));
    }
}
BENCHMARK(BM_MetricContent);

}  // namespace
