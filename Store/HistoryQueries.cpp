#include "Store/HistoryQueries.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "Store/ClampedInt64.h"

namespace quillmere {
namespace {

// The series table is small (one row per recorded series); the rows of one
// series are read in primary-key order, (series_id, ts), so SQLite walks the
// key without sorting and the buckets are summed in one pass here. Grouping
// by a computed bucket in SQL made SQLite sort every row of the window first
// (about 170k rows for a full day of every chart series).
const std::string seriesSQL = "SELECT id, metric, field, label, scale FROM series";

const std::string rollupsSQL =
    "SELECT ts, min, avg, max, count FROM rollup_10s\n"
    "WHERE series_id = ?1 AND ts >= ?2 AND ts < ?3\n"
    "ORDER BY ts";

const std::string eventsSQL =
    "SELECT e.kind, e.ts, e.end_ts, e.severity, e.payload, s.metric, s.field, s.label, s.unit, "
    "s.scale, e.id\n"
    "FROM event e LEFT JOIN series s ON s.id = e.series_id\n"
    "WHERE e.ts < ?2 AND COALESCE(e.end_ts, CASE WHEN e.kind IN (?3, ?4) THEN ?2 ELSE e.ts END) "
    ">= ?1\n"
    "ORDER BY e.ts";

const std::string minutesSQL =
    "SELECT COUNT(*), COALESCE(SUM(samples), 0) FROM (\n"
    "    SELECT MAX(samples) AS samples FROM process_minute WHERE ts >= ?1 AND ts < ?2 GROUP BY "
    "ts)";

const std::string talliesSQL =
    "SELECT n.name, SUM(p.cpu * p.samples), SUM(p.energy * p.samples), MAX(p.footprint), "
    "COUNT(*)\n"
    "FROM process_minute p JOIN process_name n ON n.id = p.name_id\n"
    "WHERE p.ts >= ?1 AND p.ts < ?2\n"
    "GROUP BY p.name_id";

using SeriesName = std::tuple<std::string, std::string, std::string>;

// Sums of value × count stay exact for the largest byte counts.
__extension__ typedef __int128 WideSum;

// The tables every query reads. An empty file, or another program's
// database, has no history yet.
const std::string historyTables =
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'\n"
    "    AND name IN ('series', 'rollup_10s', 'event')";

}  // namespace

void HistoryQueries::close() {
    db_.reset();
    opened_.reset();
}

Connection* HistoryQueries::connection() {
    const auto identity = location_.fileIdentity();
    if (db_ && identity && identity == opened_) {
        return db_.get();
    }
    close();
    if (!identity) {
        return nullptr;
    }
    auto db = location_.openReadOnly();
    if (!db || db->scalarInt(historyTables) != 3) {
        // Not kept: the recorder may yet write the schema into this very
        // file, which keeps its identity, and the next query must see it.
        return nullptr;
    }
    db_ = std::move(db);
    opened_ = identity;
    return db_.get();
}

PointsBySeries HistoryQueries::points(const std::vector<SeriesKey>& keys, std::int64_t width,
                                      double from, double to) {
    PointsBySeries result;
    Connection* db = connection();
    if (db == nullptr) {
        return result;
    }
    // Matched on the three texts as a tuple, so no text can be mistaken for
    // a separator. A later key with the same three texts wins.
    std::map<SeriesName, const SeriesKey*> requested;
    for (const auto& key : keys) {
        requested[{key.metric, key.field, key.label}] = &key;
    }
    struct Stored {
        std::int64_t id;
        double scale;
        const SeriesKey* key;
    };
    // The series list and every series' rows from one state of the file: a
    // flush between two series must not leave one with a bucket the other
    // lacks.
    db->readTransaction([&] {
        std::vector<Stored> stored;
        {
            Statement::Use series(db->statement(seriesSQL));
            while (series->step()) {
                const auto found = requested.find(
                    {series->columnText(1), series->columnText(2), series->columnText(3)});
                if (found != requested.end()) {
                    stored.push_back(
                        {series->columnInt64(0), series->columnDouble(4), found->second});
                }
            }
        }
        // Series in id order, as the grouped query gave them; a key named twice
        // in the table (it cannot be, the texts are unique) would append.
        std::sort(stored.begin(), stored.end(),
                  [](const Stored& a, const Stored& b) { return a.id < b.id; });

        const std::int64_t bucketWidth = std::max<std::int64_t>(width, 10);
        Statement& rollups = db->statement(rollupsSQL);
        for (const auto& series : stored) {
            Statement::Use query(rollups);
            query->bind(series.id, 1);
            query->bind(clampedInt64(from, Rounding::down), 2);
            query->bind(clampedInt64(to, Rounding::up), 3);
            // One bucket at a time: the rows come by ascending ts, so a bucket
            // ends where the next begins. Sums in 128 bits, as SQLite's integer
            // SUM would need them for large byte counts.
            std::optional<std::int64_t> bucket;
            std::int64_t low = 0;
            std::int64_t high = 0;
            WideSum weighted = 0;
            WideSum count = 0;
            std::vector<HistoryPoint>* points = nullptr;
            const auto closeBucket = [&] {
                if (!bucket) {
                    return;
                }
                if (points == nullptr) {
                    points = &result[*series.key];
                }
                // The mean as SQLite divided it: a real quotient of the two sums,
                // none when no sample counted.
                const double mean =
                    count == 0 ? 0.0 : static_cast<double>(weighted) / static_cast<double>(count);
                points->push_back({
                    static_cast<double>(*bucket),
                    static_cast<float>(static_cast<double>(low) * series.scale),
                    static_cast<float>(mean * series.scale),
                    static_cast<float>(static_cast<double>(high) * series.scale),
                    static_cast<std::int64_t>(count),
                });
            };
            while (query->step()) {
                const std::int64_t ts = query->columnInt64(0);
                // Truncating division, as SQLite's integer division is.
                const std::int64_t b = (ts / bucketWidth) * bucketWidth;
                const std::int64_t rowMin = query->columnInt64(1);
                const std::int64_t rowAvg = query->columnInt64(2);
                const std::int64_t rowMax = query->columnInt64(3);
                const std::int64_t rowCount = query->columnInt64(4);
                if (bucket != b) {
                    closeBucket();
                    bucket = b;
                    low = rowMin;
                    high = rowMax;
                    weighted = 0;
                    count = 0;
                } else {
                    low = std::min(low, rowMin);
                    high = std::max(high, rowMax);
                }
                weighted += static_cast<WideSum>(rowAvg) * rowCount;
                count += rowCount;
            }
            closeBucket();
            if (betweenStatements_) {
                betweenStatements_();
            }
        }
    });
    return result;
}

std::vector<HistoryEvent> HistoryQueries::events(double from, double to) {
    std::vector<HistoryEvent> result;
    Connection* db = connection();
    if (db == nullptr) {
        return result;
    }
    Statement::Use query(db->statement(eventsSQL));
    query->bind(clampedInt64(from, Rounding::down), 1);
    query->bind(clampedInt64(to, Rounding::up), 2);
    query->bind(rawValue(EventKind::thermalThrottle), 3);
    query->bind(rawValue(EventKind::anomaly), 4);
    while (query->step()) {
        const auto kind = eventKind(query->columnInt64(0));
        if (!kind) {
            continue;
        }
        HistoryEvent event;
        event.kind = *kind;
        event.start = query->columnDouble(1);
        if (!query->columnIsNull(2)) {
            event.end = query->columnDouble(2);
        }
        event.severity = query->columnInt64(3);
        if (const auto payload = query->columnOptionalText(4)) {
            event.payload = EventPayload::fromJSON(*payload);
        }
        if (!query->columnIsNull(5)) {
            event.series =
                SeriesKey{query->columnText(5), query->columnText(6), query->columnText(7),
                          query->columnText(8), query->columnDouble(9)};
        }
        event.row = query->columnInt64(10);
        result.push_back(std::move(event));
    }
    return result;
}

ProcessWindowSummary HistoryQueries::processSummary(double from, double to) {
    Connection* db = connection();
    if (db == nullptr) {
        return ProcessWindowSummary::empty();
    }
    const auto version = db->scalarInt("PRAGMA user_version");
    if (!version || *version < 2) {
        return ProcessWindowSummary::empty();
    }
    const std::int64_t lo = clampedInt64(from, Rounding::up);
    const std::int64_t hi = clampedInt64(to, Rounding::up);

    // The minutes and the tallies from one state of the file, so that no
    // process counts a minute the totals lack.
    ProcessWindowSummary summary = ProcessWindowSummary::empty();
    db->readTransaction([&] {
        {
            Statement::Use totals(db->statement(minutesSQL));
            totals->bind(lo, 1);
            totals->bind(hi, 2);
            if (!totals->step() || totals->columnInt64(0) < 1) {
                return;
            }
            summary.minutes = totals->columnInt64(0);
            summary.samples = totals->columnInt64(1);
        }
        if (betweenStatements_) {
            betweenStatements_();
        }
        Statement::Use tallies(db->statement(talliesSQL));
        tallies->bind(lo, 1);
        tallies->bind(hi, 2);
        while (tallies->step()) {
            const auto name = tallies->columnOptionalText(0);
            if (!name) {
                continue;
            }
            const std::int64_t footprint = tallies->columnInt64(3);
            summary.tallies[*name] = {
                tallies->columnDouble(1) * 0.0001,
                tallies->columnDouble(2) * 0.001,
                footprint < 0 ? 0 : static_cast<std::uint64_t>(footprint),
                tallies->columnInt64(4),
            };
        }
    });
    return summary;
}

std::optional<double> HistoryQueries::earliestTime() {
    Connection* db = connection();
    if (db == nullptr) {
        return std::nullopt;
    }
    const auto earliest = db->scalarInt("SELECT MIN(ts) FROM rollup_10s");
    if (!earliest) {
        return std::nullopt;
    }
    return static_cast<double>(*earliest);
}

}  // namespace quillmere
