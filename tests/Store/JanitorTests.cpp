/*
 * Runs the history janitor on real database files in a temporary directory, with a fake clock and
 * an executor that the tests hold. A test prepares the folder, calls upkeep() and then looks at
 * the files that are left, often through a connection of its own. The boolean reply says whether
 * upkeep has a reason to run again: it is false once nothing is left to age out, and also for a
 * file whose schema is too new to be pruned.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Platform/RecordingSinks.h"
#include "Store/HistoryJanitor.h"
#include "Store/HistorySchema.h"
#include "tests/Store/StoreTestSupport.h"

namespace quillmere {
namespace {

using testing::count;
using testing::TempDirectory;

constexpr double now = 1'700'000'000;
constexpr double day = 86400;

// The janitor is built from the location, the clock and the executor, so these have to be declared
// before it.
class JanitorTests : public ::testing::Test {
protected:
    TempDirectory root;
    HistoryLocation location{root / "Quillmere"};
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<testing::FakeWallClock> clock = std::make_shared<testing::FakeWallClock>(now);
    std::shared_ptr<HistoryJanitor> janitor = HistoryJanitor::make(location, clock, executor);

    // The janitor answers through a callback; await is handed the executor that the janitor works
    // on and returns the value replied.
    bool upkeep() {
        return testing::await<bool>(executor, [&](auto reply) { janitor->upkeep(reply); });
    }
    // Adds the series with id 1 that the rollup rows of the tests refer to, then the rows given.
    // An empty string leaves a database with a series but no history.
    void database(const std::string& rows) {
        auto db = location.openReadWrite(HistoryMigrations(), true);
        db->execute("INSERT INTO series (id, metric, field, unit) VALUES (1, 'm', 'f', 'u');");
        db->execute(rows);
    }
    // The cast matters for SQL and file names alike: to_string on the double itself would give
    // "1700000000.000000".
    std::string at(double t) { return std::to_string(static_cast<std::int64_t>(t)); }
};

TEST_F(JanitorTests, NothingToKeepNothingCreated) {
    EXPECT_FALSE(upkeep());
    EXPECT_FALSE(std::filesystem::exists(location.directory()));
}

TEST_F(JanitorTests, HistoryOlderThanADayGoesWithItsFiles) {
    // The bucket starts at now - 86420 and covers ten seconds, so it ended ten seconds before the
    // one-day limit. With the event gone as well, nothing is left to keep the file for.
    database("INSERT INTO rollup_10s VALUES (1, " + at(now - day - 20) +
             ", 1, 1, 1, 1);"
             "INSERT INTO event (ts, end_ts, kind) VALUES (" +
             at(now - 2 * day) + ", NULL, 6);");
    EXPECT_FALSE(upkeep());
    for (const auto& file : location.databaseFiles()) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
}

TEST_F(JanitorTests, AYoungCorruptCopyKeepsTheTimerGoing) {
    // The row is too old to keep, so the database goes and only the copies can decide the reply.
    database("INSERT INTO rollup_10s VALUES (1, " + at(now - 2 * day) + ", 1, 1, 1, 1);");
    testing::writeFile(location.directory() / ("history-corrupt-" + at(now - 3600) + ".sqlite"),
                       "x");
    // One second past a day, so this copy is removed while the one an hour old stays.
    testing::writeFile(location.directory() / ("history-corrupt-" + at(now - day - 1) + ".sqlite"),
                       "x");
    EXPECT_TRUE(upkeep());
    EXPECT_FALSE(location.databaseExists());
    EXPECT_EQ(location.corruptCopies().size(), 1u);
}

TEST_F(JanitorTests, RecentHistoryIsPrunedAndTheLogTruncated) {
    // The first bucket starts at 1699913590 and ends at 1699913600, exactly a day before now. It
    // is pruned, so a bucket that only touches the limit does not count as recent.
    database("INSERT INTO rollup_10s VALUES (1, " + at(now - day - 10) + ", 1, 1, 1, 1), (1, " +
             at(now - 600) + ", 1, 1, 1, 1);");
    EXPECT_TRUE(upkeep());
    auto db = testing::inspect(location.databaseURL());
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM rollup_10s"), 1);
    // The second database file is the write-ahead log, which upkeep leaves empty.
    EXPECT_EQ(std::filesystem::file_size(location.databaseFiles()[1]), 0u);
}

TEST_F(JanitorTests, SessionsLeftOpenAreClosed) {
    // Neither session has an end. Session 1 has a bucket from 1699999200, so it is closed where
    // that bucket ends, at 1699999210. Session 2 has no bucket after its start and is closed at
    // the start itself, 1699999900.
    database("INSERT INTO session (id, boot_uuid, started_at) VALUES (1, 'b', " + at(now - 900) +
             "), (2, 'b', " + at(now - 100) +
             ");"
             "INSERT INTO rollup_10s VALUES (1, " +
             at(now - 800) + ", 1, 1, 1, 1);");
    EXPECT_TRUE(upkeep());
    auto db = testing::inspect(location.databaseURL());
    EXPECT_EQ(count(*db, "SELECT ended_at FROM session WHERE id = 1"),
              static_cast<std::int64_t>(now - 800 + 10));
    EXPECT_EQ(count(*db, "SELECT ended_at FROM session WHERE id = 2"),
              static_cast<std::int64_t>(now - 100));
}

TEST_F(JanitorTests, AFileFromANewerSchemaIsLeftAlone) {
    // The row is two days old and would be pruned from a file of the current schema, so finding it
    // afterwards shows that upkeep kept its hands off.
    database("INSERT INTO rollup_10s VALUES (1, " + at(now - 2 * day) + ", 1, 1, 1, 1);");
    testing::inspect(location.databaseURL())->execute("PRAGMA user_version = 3");
    LogCapture logs;
    EXPECT_FALSE(upkeep());
    EXPECT_TRUE(logs.contains(LogLevel::info,
                              "History file is from a newer Quillmere (schema 3); not pruning it"));
    auto db = testing::inspect(location.databaseURL());
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM rollup_10s"), 1);
}

TEST_F(JanitorTests, ADamagedFileIsMovedAsideAndTheEmptyReplacementDeleted) {
    location.openReadWrite(HistoryMigrations(), true);
    // 8192 bytes of one repeated letter have no SQLite header, so the file cannot be opened as a
    // database. It was created properly first so that the folder exists.
    testing::writeFile(location.databaseURL(), std::string(8192, '\x42'));
    SignpostCapture signposts;
    EXPECT_TRUE(upkeep());
    EXPECT_FALSE(location.databaseExists());
    // The database made in place of the damaged one had no history and was deleted, so the copy
    // alone is behind the true reply above.
    ASSERT_EQ(location.corruptCopies().size(), 1u);
    EXPECT_EQ(location.corruptCopies()[0].filename(), "history-corrupt-" + at(now) + ".sqlite");
    EXPECT_EQ(signposts.names(SignpostKind::intervalBegin, "janitor"),
              (std::vector<std::string>{"history.upkeep"}));
    // A day later the copy ages out and the timer may stop.
    clock->advance(day + 1);
    EXPECT_FALSE(upkeep());
    EXPECT_FALSE(location.hasHistory());
}

// The janitor opens the way the recorder does: a link at the database's name
// is moved aside itself, and the database it points to stays as it was.
TEST_F(JanitorTests, ALinkInPlaceOfTheDatabaseNeverReachesItsTarget) {
    const auto outside = root / "outside";
    std::filesystem::create_directory(outside);
    {
        // The scope ends the connection before the snapshot, so that closing it cannot change the
        // folder between the two snapshots.
        HistoryLocation other{outside};
        auto db = other.openReadWrite(HistoryMigrations(), true);
        db->execute(
            "INSERT INTO series (id, metric, field, unit) VALUES (1, 'm', 'f', 'u');"
            "INSERT INTO rollup_10s VALUES (1, " +
            at(now - 2 * day) + ", 1, 1, 1, 1);");
    }
    const auto before = testing::snapshot(outside);
    std::filesystem::create_directory(location.directory());
    std::filesystem::create_symlink(outside / "history.sqlite", location.databaseURL());

    EXPECT_TRUE(upkeep());  // the moved link is a young corrupt copy
    EXPECT_EQ(testing::snapshot(outside), before);
    EXPECT_FALSE(location.databaseExists());
    ASSERT_EQ(location.corruptCopies().size(), 1u);
    // The copy is still a symbolic link, so the entry was renamed and its target was not copied.
    EXPECT_EQ(testing::entryType(location.corruptCopies()[0]), S_IFLNK);
}

// Reads of a day take the fast plan only with the planner's statistics; the
// hourly upkeep keeps them.
TEST_F(JanitorTests, UpkeepKeepsThePlannersStatistics) {
    // Both rows are recent, so pruning leaves the count at two.
    database("INSERT INTO rollup_10s VALUES (1, " + at(now - 600) + ", 1, 1, 1, 1), (1, " +
             at(now - 590) + ", 1, 1, 1, 1);");
    EXPECT_TRUE(upkeep());
    auto db = testing::inspect(location.databaseURL());
    // A stat entry begins with the number of rows, so '2 %' matches only statistics gathered with
    // both rows in place.
    EXPECT_EQ(count(*db,
                    "SELECT COUNT(*) FROM sqlite_stat1 WHERE idx = 'rollup_10s' AND "
                    "stat LIKE '2 %'"),
              1);
}

TEST_F(JanitorTests, FailuresAreLoggedAndCountTheFilesThatRemain) {
    database("");
    // Without this table the pruning fails part of the way. The reply is still true, because the
    // database file remains and upkeep has to try again.
    testing::inspect(location.databaseURL())->execute("DROP TABLE event");
    LogCapture logs;
    EXPECT_TRUE(upkeep());
    EXPECT_TRUE(
        logs.contains(LogLevel::error, "Upkeep failed: sqlite(1) \"no such table: event\""));
}

TEST_F(JanitorTests, DeleteHistoryRemovesEverything) {
    database("");
    testing::writeFile(location.directory() / "history-corrupt-1.sqlite", "x");
    const auto outcome =
        testing::await<StoreOutcome>(executor, [&](auto reply) { janitor->deleteHistory(reply); });
    // An outcome that tests false carries no error.
    EXPECT_FALSE(outcome);
    EXPECT_FALSE(location.hasHistory());
}

}  // namespace
}  // namespace quillmere
