// The process table's work per refresh: the displayed rows of 1,000
// processes under each sort, and the item model's refresh when 50 of them
// changed (the cells of those rows only).

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "App/Desktop/ProcessTableModel.h"
#include "App/Pages/Qt/ProcessTableItemModel.h"

namespace quillmere {
namespace {

// Scatters values by arithmetic, not a random source, so each call with the same count returns
// identical rows.
std::vector<ProcessesPageState::Row> rows(int count) {
    std::vector<ProcessesPageState::Row> out;
    for (int i = 0; i < count; ++i) {
        ProcessesPageState::Row r;
        r.pid = 300 + i * 7;
        r.id = {r.pid, 1000u + static_cast<unsigned>(i)};
        // 7919 shares no factor with 1,000, so a thousand rows get distinct names out of order: i
        // = 1 gives worker-919, i = 2 worker-838.
        r.name = "worker-" + std::to_string((i * 7919) % count);
        // The unsigned product may wrap, which is well defined; i = 1 gives 35761, hence 35.761
        // for cpu.
        const unsigned spread = (static_cast<unsigned>(i) * 2654435761u) % 100000u;
        r.cpu = spread / 1000.0;
        r.memory = spread * 4096ull;
        r.watts = spread / 7000.0;
        r.diskRead = (spread * 13) % 9999;
        r.diskWrite = (spread * 31) % 7777;
        out.push_back(std::move(r));
    }
    return out;
}

void BM_SortThousandRows(benchmark::State& state) {
    const auto column = static_cast<ProcessColumn>(state.range(0));
    ProcessTableModel model;
    model.setSortOrder({{column, true}});
    model.update(rows(1000));
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.displayedRows(""));
    }
}
// Both ends are included, giving seven runs; each number is cast to ProcessColumn, so reordering
// that enum changes what a result refers to.
BENCHMARK(BM_SortThousandRows)->DenseRange(0, 6)->ArgName("column");

void BM_RefreshThousandRowsFiftyChanged(benchmark::State& state) {
    const bool held = state.range(0) != 0;
    ProcessTableModel model;
    auto current = rows(1000);
    model.update(current);
    if (held) {
        model.setHovering(true);
    }
    ProcessTableItemModel items;
    // Filled before timing, so the loop measures refreshes, not the first fill.
    items.setRows(model.displayedRows(""));
    int round = 0;
    for (auto _ : state) {
        // Starts at 1 and grows, so the amount added is never zero and the 50 touched rows (0, 20,
        // ... 980) differ on every pass.
        ++round;
        for (int i = 0; i < 1000; i += 20) {
            *current[static_cast<std::size_t>(i)].diskWrite += round;
        }
        model.update(current);
        benchmark::DoNotOptimize(items.setRows(model.displayedRows("")));
    }
}
BENCHMARK(BM_RefreshThousandRowsFiftyChanged)->Arg(0)->Arg(1)->ArgName("held");

}  // namespace
}  // namespace quillmere
