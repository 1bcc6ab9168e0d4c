/*
 * Times two parts of the process page at 500 and 2,000 rows: producing the page state and
 * filtering rows by a query. For the first, a synthetic sample goes in through the model's feed
 * and one untimed state is taken before the loop, which then asks for the state repeatedly with no
 * new sample. The filter is measured without the model, on rows built directly.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/ProcessRowFilter.h"
#include "App/Models/ProcessListModel.h"
#include "Platform/ManualExecutor.h"

namespace quillmere {
namespace {

// Every process is an application, so a cold cache would pay a lookup per row.
struct EveryProcessAnApp final : RunningApplications {
    std::optional<RunningApplication> application(std::int32_t pid) override {
        return RunningApplication{pid, "proc" + std::to_string(pid), "App " + std::to_string(pid),
                                  IconRef{"app"}};
    }
};

ProcessListing listing(int rows) {
    ProcessListing list;
    for (int pid = 1; pid <= rows; ++pid) {
        ProcessRow row;
        row.pid = pid;
        row.start = 1;
        row.name = "proc" + std::to_string(pid);
        // Repeats every 100 pids, from 0 to 0.99, so rows tie: pids 50, 150 and 250 all get 0.50.
        row.cpu = 0.01f * static_cast<float>(pid % 100);
        list.rows.push_back(std::move(row));
    }
    return list;
}

// One frame's page state for a typical desktop's listing, identities cached.
void BM_PageStateWarm(benchmark::State& state) {
    auto main = std::make_shared<ManualExecutor>();
    auto model =
        ProcessListModel::create(nullptr, main, std::make_shared<EveryProcessAnApp>(),
                                 ProcessListDemand::make(), [] { return ProcessProvider::live(); });
    ProcessSample sample;
    sample.listing = listing(static_cast<int>(state.range(0)));
    model->feed().receive(MetricReading<ProcessSample>::value(sample, 1));
    (void)model->pageState();
    for (auto _ : state) {
        benchmark::DoNotOptimize(model->pageState());
    }
}
BENCHMARK(BM_PageStateWarm)->Arg(500)->Arg(2000);

void BM_FilterRows(benchmark::State& state) {
    std::vector<ProcessesPageState::Row> rows;
    for (int pid = 1; pid <= state.range(0); ++pid) {
        ProcessesPageState::Row row;
        row.pid = pid;
        row.name = "Process Name " + std::to_string(pid);
        rows.push_back(std::move(row));
    }
    for (auto _ : state) {
        // Taken literally, the query occurs in no row: the names capitalise "Name" and end at the
        // number, with no trailing space.
        benchmark::DoNotOptimize(filteredProcessRows(rows, " name 12 "));
    }
}
BENCHMARK(BM_FilterRows)->Arg(500)->Arg(2000);

}  // namespace
}  // namespace quillmere
