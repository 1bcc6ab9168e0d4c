/*
 * Runs the SQLite wrapper and the schema migrations against real database files, each test in a
 * temporary directory of its own. One fixture opens a bare connection and checks error codes,
 * scalar reads, cached statements and transactions. The other opens nothing itself, so that each
 * test can first put the file into the state that the migrations are to meet. Failures are turned
 * into values by a helper and compared by SQLite's numeric result code.
 */
#include <gtest/gtest.h>

#include "Store/Connection.h"
#include "Store/HistoryLocation.h"
#include "Store/HistorySchema.h"
#include "tests/Store/StoreTestSupport.h"

namespace quillmere {
namespace {

using testing::count;
using testing::TempDirectory;

// Returns the caught error by value so that a test can compare its parts. When nothing is thrown
// it records a non-fatal failure and returns a placeholder, so the caller's own comparison still
// runs. Exceptions of other types pass through to the test framework.
template <class Body>
StoreError errorOf(Body body) {
    try {
        body();
    } catch (const StoreError& error) {
        return error;
    }
    ADD_FAILURE() << "no StoreError thrown";
    return StoreError::io("none");
}

class SQLiteLayerTests : public ::testing::Test {
protected:
    // Declared before the connection, so it exists when the file is opened and is removed only
    // after the connection has closed.
    TempDirectory dir;
    std::unique_ptr<Connection> db = Connection::open((dir / "t.sqlite").string(), false, true);
};

TEST_F(SQLiteLayerTests, OpenFailuresMapToStoreErrors) {
    const auto missing = (dir / "missing.sqlite").string();
    // Code 14 is SQLITE_CANTOPEN. With the last argument false a missing file is an error,
    // whatever the middle argument says.
    EXPECT_EQ(errorOf([&] { Connection::open(missing, true, false); }).code(), 14);
    EXPECT_EQ(errorOf([&] { Connection::open(missing, false, false); }).code(), 14);
    // Has to be checked before the creating open below: a failed open must not leave an empty file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(Connection::open(missing, false, true));
    EXPECT_TRUE(std::filesystem::exists(missing));
}

TEST_F(SQLiteLayerTests, ExecuteReportsConstraintsWithSQLitesMessage) {
    db->execute("CREATE TABLE t (a INTEGER UNIQUE); INSERT INTO t VALUES (1);");
    const auto error = errorOf([&] { db->execute("INSERT INTO t VALUES (1)"); });
    EXPECT_EQ(error.kind(), StoreError::Kind::sqlite);
    // 19 is the primary code SQLITE_CONSTRAINT. The extended code for a unique violation would be
    // 2067, whose low byte is 19.
    EXPECT_EQ(error.code(), 19);
    EXPECT_EQ(error.message(), "UNIQUE constraint failed: t.a");
}

TEST_F(SQLiteLayerTests, ExecuteStopsAtTheFirstFailure) {
    db->execute("CREATE TABLE t (a)");
    // Without a transaction each statement commits by itself. The first row therefore stays, the
    // second statement fails and the third never runs: a count of 0 would mean the text was undone
    // as a whole, 2 that it went on after the error.
    EXPECT_THROW(db->execute("INSERT INTO t VALUES (1); INSERT INTO nowhere VALUES (2); "
                             "INSERT INTO t VALUES (3);"),
                 StoreError);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t"), 1);
}

TEST_F(SQLiteLayerTests, ScalarsReadTheFirstColumnOfTheFirstRow) {
    EXPECT_EQ(db->scalarInt("SELECT 7"), 7);
    // A NULL value and a result without rows give the same empty optional, so callers can't tell
    // them apart.
    EXPECT_EQ(db->scalarInt("SELECT NULL"), std::nullopt);
    EXPECT_EQ(db->scalarInt("SELECT 1 WHERE 0"), std::nullopt);
    EXPECT_EQ(db->scalarText("SELECT 'ok'"), "ok");
    EXPECT_EQ(db->scalarText("SELECT NULL"), std::nullopt);
    EXPECT_EQ(db->scalarText("SELECT 1 WHERE 0"), std::nullopt);
}

TEST_F(SQLiteLayerTests, TheCacheHandsOutOneStatementPerTextWithoutBindings) {
    db->execute("CREATE TABLE t (a, b)");
    Statement& first = db->statement("INSERT INTO t VALUES (?, ?)");
    first.bind(1, 1);
    first.bind(std::optional<std::string>("x"), 2);
    first.run();
    Statement& second = db->statement("INSERT INTO t VALUES (?, ?)");
    // Compares addresses: the same SQL text must yield the same statement object, not an equal
    // one.
    EXPECT_EQ(&first, &second);
    second.bind(2.5, 1);
    second.run();  // parameter 2 was cleared: NULL
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t WHERE a = 2.5 AND b IS NULL"), 1);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t WHERE a = 1 AND b = 'x'"), 1);
}

TEST_F(SQLiteLayerTests, RunDiscardsReturnedRowsAndEndsDone) {
    db->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, a)");
    // RETURNING makes the first step yield a row instead of finishing. run() has to step past it
    // and reset, since SQLite refuses new bindings on a statement that is still in the middle of
    // its rows.
    Statement& insert = db->statement("INSERT INTO t (a) VALUES (?) RETURNING id");
    insert.bind(std::string("x"), 1);
    insert.run();
    insert.bind(std::string("y"), 1);
    insert.run();
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t"), 2);
}

TEST_F(SQLiteLayerTests, AFailedStepLeavesTheStatementReusable) {
    db->execute("CREATE TABLE t (a INTEGER UNIQUE)");
    Statement& insert = db->statement("INSERT INTO t VALUES (?)");
    insert.bind(1, 1);
    insert.run();
    insert.bind(1, 1);
    EXPECT_EQ(errorOf([&] { insert.run(); }).code(), 19);
    // Nothing here resets the statement by hand, so the failed run must have done it. The rows are
    // then 1 and 2.
    insert.bind(2, 1);
    insert.run();
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t"), 2);
}

TEST_F(SQLiteLayerTests, AFailedPrepareCachesNothing) {
    // The missing table is a generic SQLITE_ERROR (1), raised while preparing. The same text must
    // be prepared afresh once the table exists.
    EXPECT_EQ(errorOf([&] { db->statement("SELECT * FROM nowhere"); }).code(), 1);
    db->execute("CREATE TABLE nowhere (a)");
    EXPECT_NO_THROW(db->statement("SELECT * FROM nowhere"));
}

TEST_F(SQLiteLayerTests, TransactionsCommitOrRollBackAsAWhole) {
    db->execute("CREATE TABLE t (a INTEGER UNIQUE)");
    db->transaction([&] { db->execute("INSERT INTO t VALUES (1)"); });
    EXPECT_EQ(db->transactionCount(), 1);
    // The 2 goes in, then the duplicate 1 fails and takes the 2 with it. The transaction count
    // stays at 1 because only commits are counted.
    EXPECT_THROW(db->transaction([&] {
        db->execute("INSERT INTO t VALUES (2)");
        db->execute("INSERT INTO t VALUES (1)");
    }),
                 StoreError);
    EXPECT_EQ(db->transactionCount(), 1);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t"), 1);
    // The connection is usable again, outside any transaction.
    db->transaction([&] { db->execute("INSERT INTO t VALUES (3)"); });
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM t"), 2);
}

TEST_F(SQLiteLayerTests, ALockedDatabaseFailsAsBusyAfterTheTimeout) {
    db->execute("PRAGMA journal_mode = WAL; CREATE TABLE t (a)");
    auto other = Connection::open(db->path(), false, false);
    other->execute("BEGIN IMMEDIATE");
    // The body is empty, so busy (5) can only come from the transaction itself: it takes the write
    // lock at its start, not at the first write.
    const auto error = errorOf([&] { db->transaction([] {}); });
    EXPECT_EQ(error.code(), 5);
    other->execute("ROLLBACK");
}

TEST_F(SQLiteLayerTests, DamageMapsToCorruptAndDropsTheMessage) {
    EXPECT_TRUE(storeErrorFor(SQLITE_CORRUPT, "x").isCorrupt());
    EXPECT_TRUE(storeErrorFor(SQLITE_NOTADB, "x").isCorrupt());
    // Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and
    // 779 & 0xff is 11, SQLITE_CORRUPT. In the same way SQLITE_IOERR_WRITE, 778, becomes 10 below.
    EXPECT_TRUE(storeErrorFor(SQLITE_CORRUPT_INDEX, "x").isCorrupt());
    EXPECT_EQ(storeErrorFor(SQLITE_IOERR_WRITE, "disk I/O error"),
              StoreError::sqlite(10, "disk I/O error"));
}

// --- Schema and migrations ---

class SchemaTests : public ::testing::Test {
protected:
    TempDirectory dir;
    HistoryLocation location{dir.path()};

    // SQLite keeps user_version in the file header and starts it at 0, so a file that was never
    // migrated reads as version 0.
    std::int64_t version(Connection& db) { return db.scalarInt("PRAGMA user_version").value_or(0); }
};

TEST_F(SchemaTests, ANewFileGetsBothVersionsWalAndIncrementalVacuum) {
    auto db = location.openReadWrite(HistoryMigrations(), true);
    EXPECT_EQ(version(*db), 2);
    // One commit for each migration, so an interruption between them leaves a valid version 1.
    EXPECT_EQ(db->transactionCount(), 2);
    EXPECT_EQ(count(*db,
                    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                    "('session','series','rollup_10s','event','process_name','process_minute')"),
              6);
    EXPECT_EQ(count(*db,
                    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                    "('rollup_10s_ts','event_ts','process_minute_name')"),
              3);
    EXPECT_EQ(db->scalarText("PRAGMA journal_mode"), "wal");
    // 2 means incremental. SQLite accepts this mode without a full VACUUM only while the file has
    // no tables, so it must be set before the first migration.
    EXPECT_EQ(db->scalarInt("PRAGMA auto_vacuum"), 2);
    EXPECT_EQ(db->scalarInt("PRAGMA foreign_keys"), 1);
}

TEST_F(SchemaTests, AVersionOneFileGainsTheProcessTablesAndKeepsItsRows) {
    {
        auto db = Connection::open(location.databaseURL().string(), false, true);
        // Applies the first migration alone to build a genuine version 1 file. The block then
        // closes the connection before the file is opened again.
        db->migrate({HistoryMigrations()[0]});
        db->execute(
            "INSERT INTO series (metric, field, unit) VALUES ('cpu', 'total', 'fraction');"
            "INSERT INTO rollup_10s VALUES (1, 100, 1, 2, 3, 4);");
        EXPECT_EQ(version(*db), 1);
    }
    auto db = location.openReadWrite(HistoryMigrations(), false);
    EXPECT_EQ(version(*db), 2);
    // Only the missing second migration ran.
    EXPECT_EQ(db->transactionCount(), 1);
    EXPECT_EQ(count(*db, "SELECT avg FROM rollup_10s WHERE series_id = 1 AND ts = 100"), 2);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM process_minute"), 0);
}

TEST_F(SchemaTests, ACurrentFileIsLeftAsItIs) {
    location.openReadWrite(HistoryMigrations(), true);
    auto db = location.openReadWrite(HistoryMigrations(), false);
    EXPECT_EQ(db->transactionCount(), 0);
}

TEST_F(SchemaTests, ANewerFileThrowsAndKeepsItsVersion) {
    {
        auto db = Connection::open(location.databaseURL().string(), false, true);
        db->execute("PRAGMA user_version = 5");
    }
    const auto error = errorOf([&] { location.openReadWrite(HistoryMigrations(), false); });
    // The arguments are the version found in the file and the newest one the migrations reach.
    EXPECT_EQ(error, StoreError::newerSchema(5, 2));
    auto db = Connection::open(location.databaseURL().string(), true, false);
    EXPECT_EQ(version(*db), 5);
}

TEST_F(SchemaTests, NoMigrationsAcceptOnlyVersionZero) {
    auto db = Connection::open(location.databaseURL().string(), false, true);
    EXPECT_NO_THROW(db->migrate({}));
    db->execute("PRAGMA user_version = 1");
    // An empty list reaches version 0, so 0 passes and 1 already counts as newer.
    EXPECT_EQ(errorOf([&] { db->migrate({}); }), StoreError::newerSchema(1, 0));
}

TEST_F(SchemaTests, AFailedStepKeepsTheStepsCommittedBeforeIt) {
    auto db = Connection::open(location.databaseURL().string(), false, true);
    std::vector<Migration> migrations = HistoryMigrations();
    // Creates a table and then hits a syntax error. The table must vanish with the rollback, or
    // the real second migration could not create it afterwards.
    migrations[1].migrate = [](Connection& c) {
        c.execute("CREATE TABLE process_name (id INTEGER PRIMARY KEY)");
        c.execute("CREATE TABLE broken (");
    };
    EXPECT_THROW(db->migrate(migrations), StoreError);
    EXPECT_EQ(version(*db), 1);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'process_name'"), 0);
    // The next open goes on from version 1.
    db->migrate(HistoryMigrations());
    EXPECT_EQ(version(*db), 2);
}

TEST_F(SchemaTests, ForeignKeysHold) {
    auto db = location.openReadWrite(HistoryMigrations(), true);
    // No process name has id 42, so the insert breaks a foreign key.
    const auto error =
        errorOf([&] { db->execute("INSERT INTO process_minute VALUES (60, 42, 1, 1, 1, 1)"); });
    EXPECT_EQ(error.code(), 19);
    // Deleting the series must keep the event and only set its reference to NULL.
    db->execute(
        "INSERT INTO series (id, metric, field, unit) VALUES (7, 'cpu', 'total', 'fraction');"
        "INSERT INTO event (ts, kind, series_id) VALUES (100, 6, 7);"
        "DELETE FROM series WHERE id = 7;");
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM event WHERE series_id IS NULL"), 1);
}

}  // namespace
}  // namespace quillmere
