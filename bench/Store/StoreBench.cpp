// The history store on a full day of data: 20 series in ten-second buckets
// and process minutes from 200 processes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "Platform/ManualExecutor.h"
#include "Platform/SystemClockChanges.h"
#include "Store/HistoryLocation.h"
#include "Store/HistoryQueries.h"
#include "Store/HistoryRecorder.h"
#include "Store/HistorySchema.h"
#include "Store/HistoryWriter.h"
#include "Store/WallClock.h"

namespace quillmere {
namespace {

constexpr int seriesCount = 20;
constexpr int processCount = 200;
constexpr std::int64_t day = 86400;
// The day ends here; the buckets cover [dayEnd - day, dayEnd).
constexpr std::int64_t dayEnd = 1'700'006'400;

std::vector<SeriesKey> keys() {
    std::vector<SeriesKey> result;
    for (int i = 0; i < seriesCount; ++i) {
        result.push_back({"metric-" + std::to_string(i / 4), "field-" + std::to_string(i % 4), "",
                          "fraction", 0.0001});
    }
    return result;
}

std::string processName(int i) {
    return "process-" + std::to_string(i);
}

// One directory per process run, removed at exit.
class Workspace {
public:
    Workspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        build();
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // As the hourly upkeep leaves it: with the planner's statistics.
    const HistoryLocation& full() const { return full_; }
    // The same rows as no upkeep has seen them yet: no statistics.
    const HistoryLocation& unanalysed() const { return unanalysed_; }

    // A fresh copy of the full database, for benchmarks that change it.
    HistoryLocation copy() {
        const auto directory = root_ / ("copy-" + std::to_string(copies_++));
        std::filesystem::create_directories(directory);
        std::filesystem::copy_file(full_.databaseURL(), directory / "history.sqlite");
        return HistoryLocation{directory};
    }

private:
    void build() {
        full_ = HistoryLocation{root_ / "full"};
        HistoryWriter writer(full_.openReadWrite(HistoryMigrations(), true), keys());
        writer.transaction([&] {
            writer.beginSession("bench", static_cast<double>(dayEnd - day));
            std::vector<ClosedBucket> buckets;
            for (std::int64_t t = dayEnd - day; t < dayEnd; t += 10) {
                for (int s = 0; s < seriesCount; ++s) {
                    const float v = static_cast<float>((t / 10 + s) % 100) / 100.0f;
                    buckets.push_back({s, t, v * 0.5f, v, static_cast<double>(v) * 7.5, 10});
                }
            }
            writer.writeBuckets(buckets);
            // Each minute keeps the notable processes the recorder would
            // keep (at most 11), drawn in turn from 200 names.
            std::vector<ProcessMinute> minutes;
            for (std::int64_t m = dayEnd - day; m < dayEnd; m += 60) {
                ProcessMinute minute{m, 6, {}};
                for (int k = 0; k < 11; ++k) {
                    const int p = static_cast<int>((m / 60 * 7 + k * 19) % processCount);
                    minute.entries.push_back(
                        {processName(p), 0.01 * (k + 1), 0.05 * k, 1'000'000ULL * (p + 1)});
                }
                minutes.push_back(std::move(minute));
            }
            writer.writeProcessMinutes(minutes);
        });
        writer.db().execute("PRAGMA wal_checkpoint(TRUNCATE)");
        unanalysed_ = HistoryLocation{root_ / "unanalysed"};
        std::filesystem::create_directories(unanalysed_.directory());
        std::filesystem::copy_file(full_.databaseURL(), unanalysed_.databaseURL());
        writer.db().execute(HistorySchema::refreshStatistics);
        writer.db().execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }

    std::filesystem::path root_;
    HistoryLocation full_{std::filesystem::path("/nonexistent")};
    HistoryLocation unanalysed_{std::filesystem::path("/nonexistent")};
    int copies_ = 0;
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

class BenchClock final : public WallClock {
public:
    double now() const override { return now_.load(); }
    std::atomic<double> now_{static_cast<double>(dayEnd)};
};

// The benchmark flushes by hand; the timer never needs to fire.
class IdleTimer final : public SamplingTimer {
public:
    void schedule(Duration, Duration) override {}
    void cancel() override {}
    void perform(Task) override {}
};

class IdleTimers final : public SamplingTimerFactory {
public:
    std::shared_ptr<SamplingTimer> makeTimer(std::string, std::function<void()>) const override {
        return std::make_shared<IdleTimer>();
    }
};

class NoClockChanges final : public SystemClockChanges {
public:
    std::unique_ptr<Observation> observe(std::function<void()>) override {
        return std::make_unique<Observation>();
    }
};

// One timer flush: 45 seconds of readings of 20 series and 200 processes
// written in one transaction into the full database.
void BM_Flush45Seconds(benchmark::State& state) {
    const auto location = workspace().copy();
    auto executor = std::make_shared<ManualExecutor>();
    auto clock = std::make_shared<BenchClock>();
    auto mono = std::make_shared<std::atomic<std::uint64_t>>(1'000'000'000);
    HistoryRecorder::Environment environment;
    environment.executor = executor;
    environment.clockChanges = std::make_shared<NoClockChanges>();
    auto recorder = HistoryRecorder::make(
        keys(), location, clock, [mono] { return mono->load(); }, std::make_shared<IdleTimers>(),
        environment);
    recorder->start();
    recorder->setRecordsProcesses(true);
    recorder->flush();  // the first flush prunes; the timed ones are plain flushes
    executor->runUntilIdle();

    std::vector<ProcessActivity> processes;
    for (int p = 0; p < processCount; ++p) {
        processes.push_back(*ProcessActivity::make(processName(p), 0.001f * (p % 50),
                                                   0.01f * (p % 7), 4096ULL * p));
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int reading = 0; reading < 5; ++reading) {
            std::vector<SeriesValue> values;
            for (int s = 0; s < seriesCount; ++s) {
                values.push_back({SeriesHandle{s}, 0.01f * static_cast<float>(reading + s)});
            }
            recorder->record(std::move(values), mono->load());
            recorder->recordProcesses(processes, mono->load());
            mono->fetch_add(9'000'000'000);
            clock->now_ = clock->now_ + 9;
        }
        executor->runUntilIdle();
        state.ResumeTiming();
        recorder->flush();
        executor->runUntilIdle();
    }
    recorder->stop(false);
    executor->runUntilIdle();
}
BENCHMARK(BM_Flush45Seconds)
    ->Iterations(60)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The hourly prune of a full day (one hour of rows goes) with the statistics,
// vacuum and checkpoint that follow a large prune.
void BM_HourlyPruneWithVacuum(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const auto location = workspace().copy();
        auto writer = std::make_unique<HistoryWriter>(
            location.openReadWrite(HistoryMigrations(), false), keys());
        state.ResumeTiming();
        std::int64_t deleted = 0;
        writer->transaction(
            [&] { deleted = writer->prune(static_cast<double>(dayEnd - day + 3600)); });
        writer->db().execute(HistorySchema::refreshStatistics);
        writer->db().execute("PRAGMA incremental_vacuum; PRAGMA wal_checkpoint(TRUNCATE);");
        state.PauseTiming();
        benchmark::DoNotOptimize(deleted);
        writer.reset();
        location.deleteFiles();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HourlyPruneWithVacuum)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The History page's chart: 20 series over 24 hours in 720 buckets.
void readPoints24Hours(benchmark::State& state, const HistoryLocation& location) {
    HistoryQueries queries(location);
    const auto all = keys();
    const auto width = day / 720;
    for (auto _ : state) {
        auto points = queries.points(all, width, static_cast<double>(dayEnd - day),
                                     static_cast<double>(dayEnd));
        benchmark::DoNotOptimize(points);
    }
    const auto points =
        queries.points(all, width, static_cast<double>(dayEnd - day), static_cast<double>(dayEnd));
    state.counters["points"] = static_cast<double>(points.begin()->second.size() * points.size());
}
void BM_ReaderPoints24Hours(benchmark::State& state) {
    readPoints24Hours(state, workspace().full());
}
BENCHMARK(BM_ReaderPoints24Hours)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
// The same before any upkeep: the planner takes the time index and sorts.
void BM_ReaderPoints24HoursWithoutStatistics(benchmark::State& state) {
    readPoints24Hours(state, workspace().unanalysed());
}
BENCHMARK(BM_ReaderPoints24HoursWithoutStatistics)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The process summary of a whole day.
void BM_ProcessSummary24Hours(benchmark::State& state) {
    HistoryQueries queries(workspace().full());
    for (auto _ : state) {
        auto summary =
            queries.processSummary(static_cast<double>(dayEnd - day), static_cast<double>(dayEnd));
        benchmark::DoNotOptimize(summary);
    }
    const auto summary =
        queries.processSummary(static_cast<double>(dayEnd - day), static_cast<double>(dayEnd));
    state.counters["processes"] = static_cast<double>(summary.tallies.size());
    state.counters["db_bytes"] = static_cast<double>(workspace().full().totalSize());
}
BENCHMARK(BM_ProcessSummary24Hours)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere
