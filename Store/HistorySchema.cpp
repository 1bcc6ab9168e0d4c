/*
 * Holds the SQL text for the history database and the ordered steps that build its tables. Each
 * step pairs a version number with a function that executes that version's script on the
 * connection it is given. Connection settings, the integrity check and the statistics refresh stay
 * outside the steps, as plain strings for callers to execute.
 */
#include "Store/HistorySchema.h"

#include "Store/Connection.h"

namespace quillmere {

// The label is NOT NULL because SQLite's UNIQUE treats NULLs as distinct and would let duplicate
// series in. Rollup rows are stored in series and time order, so searches by time alone need the
// separate index. Deleting a series clears the link in its events but is refused while rollups
// still refer to it.
const std::string HistorySchema::version1 =
    "CREATE TABLE session (\n"
    "    id          INTEGER PRIMARY KEY,\n"
    "    boot_uuid   TEXT    NOT NULL,\n"
    "    started_at  INTEGER NOT NULL,\n"
    "    ended_at    INTEGER\n"
    ");\n"
    "CREATE TABLE series (\n"
    "    id      INTEGER PRIMARY KEY,\n"
    "    metric  TEXT    NOT NULL,\n"
    "    field   TEXT    NOT NULL,\n"
    "    label   TEXT    NOT NULL DEFAULT '',\n"
    "    unit    TEXT    NOT NULL,\n"
    "    scale   REAL    NOT NULL DEFAULT 1,\n"
    "    UNIQUE (metric, field, label)\n"
    ");\n"
    "CREATE TABLE rollup_10s (\n"
    "    series_id INTEGER NOT NULL REFERENCES series(id),\n"
    "    ts        INTEGER NOT NULL,\n"
    "    min       INTEGER NOT NULL,\n"
    "    avg       INTEGER NOT NULL,\n"
    "    max       INTEGER NOT NULL,\n"
    "    count     INTEGER NOT NULL,\n"
    "    PRIMARY KEY (series_id, ts)\n"
    ") WITHOUT ROWID;\n"
    "CREATE INDEX rollup_10s_ts ON rollup_10s (ts);\n"
    "CREATE TABLE event (\n"
    "    id         INTEGER PRIMARY KEY,\n"
    "    ts         INTEGER NOT NULL,\n"
    "    end_ts     INTEGER,\n"
    "    kind       INTEGER NOT NULL,\n"
    "    severity   INTEGER NOT NULL DEFAULT 0,\n"
    "    series_id  INTEGER REFERENCES series(id) ON DELETE SET NULL,\n"
    "    payload    TEXT\n"
    ");\n"
    "CREATE INDEX event_ts ON event (ts);";

// Minutes refer to names, so a name can be deleted only after its minutes. The index on name_id
// spares that check a scan of the whole table, whose key starts with the time.
const std::string HistorySchema::version2 =
    "CREATE TABLE process_name (\n"
    "    id    INTEGER PRIMARY KEY,\n"
    "    name  TEXT    NOT NULL UNIQUE\n"
    ");\n"
    "CREATE TABLE process_minute (\n"
    "    ts        INTEGER NOT NULL,\n"
    "    name_id   INTEGER NOT NULL REFERENCES process_name(id),\n"
    "    samples   INTEGER NOT NULL,\n"
    "    cpu       INTEGER NOT NULL,\n"
    "    energy    INTEGER NOT NULL,\n"
    "    footprint INTEGER NOT NULL,\n"
    "    PRIMARY KEY (ts, name_id)\n"
    ") WITHOUT ROWID;\n"
    "CREATE INDEX process_minute_name ON process_minute (name_id);";

// SQLite leaves foreign keys off unless a connection asks for them, and without that line the
// REFERENCES clauses would not be enforced.
const std::string HistorySchema::connectionPragmas =
    "PRAGMA auto_vacuum = INCREMENTAL;\n"
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = NORMAL;\n"
    "PRAGMA foreign_keys = ON;\n"
    "PRAGMA temp_store = MEMORY;\n"
    "PRAGMA secure_delete = FAST;";

const std::string HistorySchema::quickCheck = "PRAGMA quick_check";

const std::string HistorySchema::queryOnly = "PRAGMA query_only = ON";

// "PRAGMA optimize" would be the usual way, but this SQLite (3.40) analyses
// only tables that queries on the same connection have used, and the writing
// connections never run the reads. A whole ANALYZE is cheap here: the file
// never holds more than a day.
const std::string HistorySchema::refreshStatistics = "ANALYZE";

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<Migration>& HistoryMigrations() {
    static const std::vector<Migration> migrations = {
        {1, [](Connection& db) { db.execute(HistorySchema::version1); }},
        {2, [](Connection& db) { db.execute(HistorySchema::version2); }},
    };
    return migrations;
}

}  // namespace quillmere
