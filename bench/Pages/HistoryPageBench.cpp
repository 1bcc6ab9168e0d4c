/*
 * Measures the two halves of showing 24 hours of history: reading the buckets from the database,
 * and turning them into chart lines. Both benchmarks share one database, filled on first use and
 * before their timed loops. The second runs the query once, untimed, and feeds its result to the
 * page model repeatedly.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/HistoryChartGroup.h"
#include "App/Desktop/HistoryPageModel.h"
#include "Store/HistoryLocation.h"
#include "Store/HistoryQueries.h"
#include "Store/HistorySchema.h"
#include "tests/Integration/TemporaryDirectory.h"

namespace quillmere {
namespace {

// A multiple of 120, as is 86,400, so both ends of the day fall on two-minute bucket boundaries.
constexpr double end = 1'700'000'400;

// A full day of every chart series in 10 s buckets (the store's finest), in
// a database made once in a temporary folder.
struct FullDay {
    // Declared before location, so it is destroyed after it; the location's path lies inside this
    // folder.
    testing::TemporaryDirectory root;
    std::unique_ptr<HistoryLocation> location;
    std::vector<SeriesKey> keys;

    FullDay() {
        location = std::make_unique<HistoryLocation>(root.path() / "Quillmere");
        for (const auto& group : HistoryChartGroup::groups(true)) {
            for (const auto& line : group.lines) {
                keys.push_back(line.key);
            }
        }
        auto db = location->openReadWrite(HistoryMigrations(), true);
        std::string series = "INSERT INTO series (id, metric, field, label, unit, scale) VALUES ";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto& k = keys[i];
            // Ids start at 1 and follow the order of keys.
            series += (i ? ", (" : "(") + std::to_string(i + 1) + ", '" + k.metric + "', '" +
                      k.field + "', '" + k.label + "', '" + k.unit + "', " +
                      std::to_string(k.scale) + ")";
        }
        db->execute(series + ";");
        const auto start = static_cast<long long>(end - 86400);
        // Both ends are included, so a series gets 86,400 / 10 + 1 = 8,641 rows, and the cross
        // join repeats them for all series. Values go in by column position; the first row holds
        // 600, 300, 500 and 10.
        db->execute(
            "WITH RECURSIVE t(ts) AS (SELECT " + std::to_string(start) +
            " UNION ALL SELECT ts + 10 FROM t WHERE ts < " + std::to_string(static_cast<long long>(end)) +
            ") INSERT INTO rollup_10s SELECT s.id, t.ts, (t.ts / 10) % 700, (t.ts / 10) % 900, "
            "(t.ts / 10) % 1000 + 100, 10 FROM series s, t;");
    }
};

FullDay& fullDay() {
    // Built on the first call and kept until the program exits.
    static FullDay day;
    return day;
}

// The query a 24-hour load makes: every chart series in 120 s buckets.
void BM_HistoryDayQuery(benchmark::State& state) {
    auto& day = fullDay();
    HistoryQueries queries(*day.location);
    for (auto _ : state) {
        // A 120 s bucket spans twelve stored 10 s steps, about 720 buckets per series.
        auto points = queries.points(day.keys, 120, end - 86400, end);
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_HistoryDayQuery)->Unit(benchmark::kMillisecond);

// Turning those buckets into the page's chart lines.
void BM_HistoryDayModel(benchmark::State& state) {
    auto& day = fullDay();
    HistoryQueries queries(*day.location);
    const auto points = queries.points(day.keys, 120, end - 86400, end);
    auto model = std::make_shared<HistoryPageModel>(nullptr, true);
    for (auto _ : state) {
        model->apply(points, {}, HistoryRange::day, end - 86400, end);
        benchmark::DoNotOptimize(model->charts());
    }
}
BENCHMARK(BM_HistoryDayModel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere
