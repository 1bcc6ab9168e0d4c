/*
 * Writes sessions, rollups and process minutes through statements on one connection, storing
 * measured values as scaled integers. Writing a rollup or process minute whose key already has a
 * row merges the two instead of failing. Series and process names are turned into row ids on first
 * use and cached, so whatever deletes those rows must also clear the cache, as prune and
 * eraseProcesses do. The session id is shared state too: beginSession sets it, and endSession uses
 * it and clears it.
 */
#include "Store/HistoryWriter.h"

#include <fmt/format.h>

#include <limits>

#include "Platform/Precondition.h"
#include "Store/ClampedInt64.h"

namespace quillmere {
namespace {

// A rollup's ts is its start, so 10 is added to reach its end: a session started at 1000 with a
// last bucket at 1230 ends at 1240. With no bucket since the start, MAX gives NULL and COALESCE
// falls back to started_at. The search has no upper bound, so this must run before buckets of a
// later session are written.
const std::string closeOpenSessionsSQL =
    "UPDATE session SET ended_at = COALESCE(\n"
    "    (SELECT MAX(ts) + 10 FROM rollup_10s WHERE ts >= session.started_at), started_at)\n"
    "WHERE ended_at IS NULL";

const std::string insertSession = "INSERT INTO session (boot_uuid, started_at) VALUES (?, ?)";

const std::string endSessionSQL = "UPDATE session SET ended_at = ? WHERE id = ?";

// The averages are weighted by count: 10 over 3 values merged with 20 over 1 gives 50 / 4 = 12.5,
// stored as 13. The factor 1.0 forces real division, as integer division would cut this to 12.
// SQLite evaluates every right-hand side against the old row, so the new count does not disturb
// the average.
const std::string upsertRollup =
    "INSERT INTO rollup_10s (series_id, ts, min, avg, max, count) VALUES (?, ?, ?, ?, ?, ?)\n"
    "ON CONFLICT (series_id, ts) DO UPDATE SET\n"
    "    min = MIN(min, excluded.min),\n"
    "    max = MAX(max, excluded.max),\n"
    "    avg = CAST(ROUND((avg * count + excluded.avg * excluded.count) * 1.0\n"
    "        / (count + excluded.count)) AS INTEGER),\n"
    "    count = count + excluded.count";

const std::string upsertProcessMinute =
    "INSERT INTO process_minute (ts, name_id, samples, cpu, energy, footprint) VALUES (?, ?, ?, ?, "
    "?, ?)\n"
    "ON CONFLICT (ts, name_id) DO UPDATE SET\n"
    "    cpu = CAST(ROUND((cpu * samples + excluded.cpu * excluded.samples) * 1.0\n"
    "        / (samples + excluded.samples)) AS INTEGER),\n"
    "    energy = CAST(ROUND((energy * samples + excluded.energy * excluded.samples) * 1.0\n"
    "        / (samples + excluded.samples)) AS INTEGER),\n"
    "    footprint = MAX(footprint, excluded.footprint),\n"
    "    samples = samples + excluded.samples";

// The assignment changes nothing but makes RETURNING yield the id of an existing row, which DO
// NOTHING would not. The unit and scale stay as first inserted.
const std::string upsertSeries =
    "INSERT INTO series (metric, field, label, unit, scale) VALUES (?, ?, ?, ?, ?)\n"
    "ON CONFLICT (metric, field, label) DO UPDATE SET unit = unit RETURNING id";

const std::string upsertProcessName =
    "INSERT INTO process_name (name) VALUES (?) ON CONFLICT (name) DO UPDATE SET name = name "
    "RETURNING id";

const std::string pruneRollups = "DELETE FROM rollup_10s WHERE ts < ?";
// Rows the caller still holds open come as a JSON array of integers we wrote
// ourselves; json_each reads it as a bound parameter.
const std::string pruneEvents =
    "DELETE FROM event WHERE COALESCE(end_ts, ts) < ?1\n"
    "    AND id NOT IN (SELECT value FROM json_each(?2))";
// A session without an end is kept whatever its age.
const std::string pruneSessions = "DELETE FROM session WHERE ended_at IS NOT NULL AND ended_at < ?";
const std::string pruneProcessMinutes = "DELETE FROM process_minute WHERE ts < ?";
// Must run after the rollups, events and minutes are pruned, since their rows are what keep a
// series or name alive. The IS NOT NULL filter is essential: a single NULL in the list would stop
// NOT IN from ever being true, and no series would be deleted.
const std::string pruneUnreferenced =
    "DELETE FROM series WHERE id NOT IN (SELECT DISTINCT series_id FROM rollup_10s)\n"
    "    AND id NOT IN (SELECT series_id FROM event WHERE series_id IS NOT NULL);\n"
    "DELETE FROM process_name WHERE id NOT IN (SELECT DISTINCT name_id FROM process_minute);\n"
    "PRAGMA incremental_vacuum(64);";

const std::string checkpointTruncate = "PRAGMA wal_checkpoint(TRUNCATE)";

// SQLite integers are signed, so a footprint above the int64 maximum is capped. A plain cast would
// turn it negative and make it lose the MAX in the upsert.
std::int64_t footprintValue(std::uint64_t footprint) {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(footprint > limit ? limit : footprint);
}

// No ids give "[]", which json_each expands to no rows, so no event is held back.
std::string jsonArray(const std::vector<std::int64_t>& ids) {
    return fmt::format("[{}]", fmt::join(ids, ","));
}

}  // namespace

// The id slots are sized from the member keys_, because the parameter has already been moved from.
// This relies on keys_ being declared before seriesIDs_.
HistoryWriter::HistoryWriter(std::unique_ptr<Connection> db, std::vector<SeriesKey> keys)
    : db_(std::move(db)), keys_(std::move(keys)), seriesIDs_(keys_.size()) {}

// The slots are emptied but not removed, so each index still matches its entry in keys_.
void HistoryWriter::forgetCachedIDs() {
    std::fill(seriesIDs_.begin(), seriesIDs_.end(), std::nullopt);
    processNameIDs_.clear();
}

void HistoryWriter::closeOpenSessions() {
    db_->execute(closeOpenSessionsSQL);
}

void HistoryWriter::beginSession(const std::string& boot, double at) {
    // Must come before the insert, or the new row, which has no end yet, would be closed as well.
    closeOpenSessions();
    Statement& insert = db_->statement(insertSession);
    insert.bind(boot, 1);
    insert.bind(clampedInt64(at, Rounding::down), 2);
    insert.run();
    sessionID_ = db_->lastInsertRowID();
}

void HistoryWriter::endSession(double at) {
    if (!sessionID_) {
        return;
    }
    Statement& update = db_->statement(endSessionSQL);
    // The end rounds up while the start rounds down, so the stored span covers the real one: 100.7
    // to 103.2 becomes 100 to 104.
    update.bind(clampedInt64(at, Rounding::up), 1);
    update.bind(*sessionID_, 2);
    update.run();
    // Cleared only after the update has run, so if that throws, the id is still there for another
    // try.
    sessionID_.reset();
}

void HistoryWriter::writeBuckets(const std::vector<ClosedBucket>& buckets) {
    for (const auto& bucket : buckets) {
        const auto index = static_cast<std::size_t>(bucket.series);
        // Comes before keys_ is read, because seriesID checks the index.
        const std::int64_t series = seriesID(index);
        const double scale = keys_[index].scale;
        Statement& upsert = db_->statement(upsertRollup);
        upsert.bind(series, 1);
        upsert.bind(bucket.start, 2);
        upsert.bind(storedInteger(static_cast<double>(bucket.min) / scale), 3);
        // The mean is taken first and then expressed in units of the scale: sum 30 over 3 values
        // at scale 0.5 is stored as 20.
        upsert.bind(storedInteger(bucket.sum / bucket.count / scale), 4);
        upsert.bind(storedInteger(static_cast<double>(bucket.max) / scale), 5);
        upsert.bind(bucket.count, 6);
        upsert.run();
    }
}

void HistoryWriter::writeProcessMinutes(const std::vector<ProcessMinute>& minutes) {
    for (const auto& minute : minutes) {
        for (const auto& entry : minute.entries) {
            const std::int64_t name = processNameID(entry.name);
            Statement& upsert = db_->statement(upsertProcessMinute);
            upsert.bind(minute.start, 1);
            upsert.bind(name, 2);
            upsert.bind(minute.samples, 3);
            // CPU is stored in steps of 0.0001 and watts in steps of 0.001, so 0.25 becomes 2500
            // and 1.5 becomes 1500.
            upsert.bind(storedInteger(entry.cpu / 0.0001), 4);
            upsert.bind(storedInteger(entry.watts / 0.001), 5);
            upsert.bind(footprintValue(entry.footprint), 6);
            upsert.run();
        }
    }
}

std::int64_t HistoryWriter::prune(double cutoff, const std::vector<std::int64_t>& heldEvents) {
    // A cutoff of 1000.9 becomes 1000, and as the comparisons are strict, a row stamped 1000
    // stays.
    const std::int64_t c = clampedInt64(cutoff, Rounding::down);
    std::int64_t deleted = 0;
    for (const auto* sql : {&pruneRollups, &pruneEvents, &pruneSessions, &pruneProcessMinutes}) {
        Statement& remove = db_->statement(*sql);
        remove.bind(c, 1);
        // Statements are told apart by address; this is the only one with a second parameter.
        if (sql == &pruneEvents) {
            remove.bind(jsonArray(heldEvents), 2);
        }
        remove.run();
        // Read straight after each run, since the count covers just the latest statement.
        deleted += db_->changes();
    }
    db_->execute(pruneUnreferenced);
    // Deleted series and names may be handed out again.
    forgetCachedIDs();
    return deleted;
}

std::int64_t HistoryWriter::seriesID(std::size_t keyIndex) {
    QM_PRECONDITION(keyIndex < keys_.size(), "series index outside the writer's keys");
    if (const auto cached = seriesIDs_[keyIndex]) {
        return *cached;
    }
    const SeriesKey& key = keys_[keyIndex];
    Statement::Use upsert(db_->statement(upsertSeries));
    upsert->bind(key.metric, 1);
    upsert->bind(key.field, 2);
    upsert->bind(key.label, 3);
    upsert->bind(key.unit, 4);
    upsert->bind(key.scale, 5);
    if (!upsert->step()) {
        throw StoreError::sqlite(0, "series upsert returned no id");
    }
    const std::int64_t id = upsert->columnInt64(0);
    // Cached before the surrounding transaction commits, so a rollback must be followed by
    // forgetCachedIDs.
    seriesIDs_[keyIndex] = id;
    return id;
}

std::int64_t HistoryWriter::processNameID(const std::string& name) {
    if (const auto cached = processNameIDs_.find(name); cached != processNameIDs_.end()) {
        return cached->second;
    }
    Statement::Use upsert(db_->statement(upsertProcessName));
    upsert->bind(name, 1);
    if (!upsert->step()) {
        throw StoreError::sqlite(0, "process name upsert returned no id");
    }
    const std::int64_t id = upsert->columnInt64(0);
    processNameIDs_.emplace(name, id);
    return id;
}

bool HistoryWriter::eraseProcesses() {
    // With secure delete on, SQLite overwrites deleted content with zeros. The guard below sets
    // FAST again on every way out, exceptions included, and swallows a StoreError because throwing
    // from a destructor would end the program.
    db_->execute("PRAGMA secure_delete = ON");
    struct RestoreFastDelete {
        Connection& db;
        ~RestoreFastDelete() {
            try {
                db.execute("PRAGMA secure_delete = FAST");
            } catch (const StoreError&) {
            }
        }
    } restore{*db_};

    db_->transaction(
        [&] { db_->execute("DELETE FROM process_minute; DELETE FROM process_name;"); });
    // Reached only once the deletion has succeeded; if it throws, the cached ids are left alone.
    processNameIDs_.clear();

    bool emptied = false;
    {
        // The first column is SQLite's busy flag: 0 when the log was emptied.
        Statement::Use checkpoint(db_->statement(checkpointTruncate));
        // The checkpoint has to follow the commit, as SQLite cannot run one inside a write
        // transaction on the same connection.
        emptied = checkpoint->step() && checkpoint->columnInt64(0) == 0;
    }
    db_->execute("PRAGMA incremental_vacuum");
    return emptied;
}

}  // namespace quillmere
