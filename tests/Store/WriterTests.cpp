/*
 * Drives the history writer through its public calls and checks the resulting rows through a
 * second connection, which sees only what was committed. The tests cover scaling and rounding,
 * merging with stored rows, session bounds, pruning and erasing. Several of them depend on ids
 * that the writer keeps between calls: these must match the tables again after a rollback.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Store/HistoryLocation.h"
#include "Store/HistorySchema.h"
#include "Store/HistoryWriter.h"
#include "tests/Store/StoreTestSupport.h"

namespace quillmere {
namespace {

using testing::count;
using testing::TempDirectory;

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();

// The last number is the scale: a value is divided by it and rounded before it is stored. Buckets
// name a series by its position in the list given to the writer, here 0 for cpu, 1 for halves and
// 2 for ones.
const SeriesKey cpu{"cpu", "total", "", "fraction", 0.0001};
const SeriesKey halves{"test", "halves", "", "unit", 0.5};
const SeriesKey ones{"test", "ones", "", "unit", 1};

class WriterTests : public ::testing::Test {
protected:
    TempDirectory dir;
    HistoryLocation location{dir.path()};
    // Must come before the second connection, which doesn't create a missing file.
    HistoryWriter writer{location.openReadWrite(HistoryMigrations(), true), {cpu, halves, ones}};
    std::unique_ptr<Connection> other = testing::inspect(location.databaseURL());

    void write(const std::vector<ClosedBucket>& buckets) {
        writer.transaction([&] { writer.writeBuckets(buckets); });
    }
    std::int64_t value(const std::string& sql) { return count(*other, sql); }
};

TEST_F(WriterTests, BucketsAreStoredAsScaledIntegers) {
    // The fields are series index, time, minimum, maximum, sum and count. The average is derived:
    // 5.0 / 2 = 2.5, which at scale 0.5 is stored as 5.
    write({{1, 100, 1.25f, 3.75f, 5.0, 2}});
    EXPECT_EQ(value("SELECT min FROM rollup_10s"), 3);  // 2.5 rounds to 3
    EXPECT_EQ(value("SELECT avg FROM rollup_10s"), 5);
    EXPECT_EQ(value("SELECT max FROM rollup_10s"), 8);  // 7.5 rounds to 8
    EXPECT_EQ(value("SELECT count FROM rollup_10s"), 2);
    EXPECT_EQ(other->scalarText("SELECT unit FROM series"), "unit");
}

TEST_F(WriterTests, ABucketWrittenAgainMergesWithTheStoredOne) {
    write({{2, 100, 2, 6, 4, 1}});
    // Minimum and maximum widen, counts add up and the average is weighted by count: the stored 4
    // * 1 plus the new sum 21 gives 25 over 4 samples, 6.25.
    write({{2, 100, 1, 5, 21, 3}});
    EXPECT_EQ(value("SELECT min FROM rollup_10s"), 1);
    EXPECT_EQ(value("SELECT max FROM rollup_10s"), 6);
    EXPECT_EQ(value("SELECT count FROM rollup_10s"), 4);
    EXPECT_EQ(value("SELECT avg FROM rollup_10s"), 6);  // round(25 / 4)
}

TEST_F(WriterTests, UnrepresentableValuesAreClamped) {
    // At scale 1, 1e30 is beyond the 64-bit range and is stored as the largest integer. A sum that
    // is not a number becomes an average of 0.
    write({{2, 100, 1e30f, 1e30f, std::numeric_limits<double>::quiet_NaN(), 1}});
    EXPECT_EQ(value("SELECT avg FROM rollup_10s"), 0);
    EXPECT_EQ(value("SELECT min FROM rollup_10s"), int64Max);
}

TEST_F(WriterTests, AnExistingSeriesKeepsItsUnitAndScale) {
    // Added before the writer first looks the series up. The row matches cpu by metric, field and
    // label, so it is reused although its unit and scale differ.
    other->execute(
        "INSERT INTO series (id, metric, field, label, unit, scale) "
        "VALUES (41, 'cpu', 'total', '', 'percent', 1)");
    EXPECT_EQ(writer.seriesID(0), 41);
    EXPECT_EQ(other->scalarText("SELECT unit FROM series WHERE id = 41"), "percent");
}

TEST_F(WriterTests, ProcessMinutesAreStoredInTenThousandthsAndMilliwatts) {
    writer.transaction([&] {
        writer.writeProcessMinutes(
            {{60, 3, {{"a", 0.12345, 0.0125, std::numeric_limits<std::uint64_t>::max()}}}});
    });
    EXPECT_EQ(value("SELECT cpu FROM process_minute"), 1235);
    EXPECT_EQ(value("SELECT energy FROM process_minute"), 13);
    EXPECT_EQ(value("SELECT footprint FROM process_minute"), int64Max);
    EXPECT_EQ(value("SELECT samples FROM process_minute"), 3);

    // The same minute and name merge, weighted by samples: 0.0001 is stored as 1, and 3706 / 4 =
    // 926.5 rounds up.
    writer.transaction([&] { writer.writeProcessMinutes({{60, 1, {{"a", 0.0001, 0.001, 5}}}}); });
    EXPECT_EQ(value("SELECT samples FROM process_minute"), 4);
    EXPECT_EQ(value("SELECT cpu FROM process_minute"), 927);  // round((1235 * 3 + 1) / 4)
}

TEST_F(WriterTests, SessionsBeginAndEndOnce) {
    // Starts round down and ends round up, so 100.7 to 200.2 is stored as 100 to 201 and covers
    // the whole session.
    writer.transaction([&] { writer.beginSession("boot-a", 100.7); });
    EXPECT_EQ(value("SELECT started_at FROM session"), 100);
    writer.transaction([&] { writer.endSession(200.2); });
    EXPECT_EQ(value("SELECT ended_at FROM session"), 201);
    EXPECT_FALSE(writer.sessionID());
    // With no session open this changes nothing, so the stored end stays at 201.
    writer.transaction([&] { writer.endSession(300); });
    EXPECT_EQ(value("SELECT ended_at FROM session"), 201);
}

TEST_F(WriterTests, ASessionLeftOpenByACrashEndsAtItsLastBucket) {
    other->execute(
        "INSERT INTO session (id, boot_uuid, started_at) VALUES (1, 'x', 100), (2, 'x', 500);"
        "INSERT INTO series (id, metric, field, unit) VALUES (1, 'm', 'f', 'u');"
        "INSERT INTO rollup_10s VALUES (1, 120, 0, 0, 0, 1), (1, 150, 0, 0, 0, 1);");
    other->execute("UPDATE session SET ended_at = NULL");
    writer.transaction([&] { writer.beginSession("boot", 1000); });
    // The last bucket before the next session's start at 500 begins at 150 and covers ten seconds,
    // hence 160. Session 2 has no bucket and ends where it started.
    EXPECT_EQ(value("SELECT ended_at FROM session WHERE id = 1"), 160);
    EXPECT_EQ(value("SELECT ended_at FROM session WHERE id = 2"), 500);
    EXPECT_EQ(value("SELECT COUNT(*) FROM session WHERE ended_at IS NULL"), 1);
}

TEST_F(WriterTests, PruneDeletesOnlyWhatIsOlderThanTheCutoff) {
    // Empty tables are no error, and nothing is counted.
    EXPECT_EQ(writer.prune(1000.7), 0);
    other->execute(
        "INSERT INTO series (id, metric, field, unit) VALUES (1, 'm', 'f', 'u'), (2, 'm', 'g', "
        "'u');"
        "INSERT INTO rollup_10s VALUES (1, 999, 0, 0, 0, 1), (1, 1000, 0, 0, 0, 1), "
        "(2, 10, 0, 0, 0, 1);"
        "INSERT INTO event (id, ts, end_ts, kind) VALUES (1, 10, 1200, 1), (2, 10, NULL, 6), "
        "(3, 999, NULL, 2);"
        "INSERT INTO session (boot_uuid, started_at, ended_at) VALUES ('b', 1, 2), ('b', 3, NULL);"
        "INSERT INTO process_name (id, name) VALUES (1, 'a'), (2, 'b');"
        "INSERT INTO process_minute VALUES (960, 1, 1, 1, 1, 1), (1020, 2, 1, 1, 1, 1);");
    // The cutoff acts as 1000, so the rollup at exactly 1000 stays. Deleted are two rollups (999
    // and 10), two events, one session and one process minute, six in all. Event 1 stays because
    // it ends at 1200. The series and process name removed along with them are not counted.
    EXPECT_EQ(writer.prune(1000.7), 1 + 1 + 1 + 1 + 1 + 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM rollup_10s"), 1);
    EXPECT_EQ(value("SELECT id FROM event"), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM session"), 1);  // the open one stays
    // Series 2 and process name 1 lost their last rows, so they are removed too.
    EXPECT_EQ(value("SELECT id FROM series"), 1);
    EXPECT_EQ(value("SELECT id FROM process_name"), 2);
}

TEST_F(WriterTests, PruneKeepsTheOpenEventsItIsToldAreHeld) {
    other->execute("INSERT INTO event (id, ts, kind) VALUES (7, 10, 6), (8, 10, 6);");
    // Both events are open and equally old; only the id passed in the set protects number 7.
    writer.transaction([&] { writer.prune(86400, {7}); });
    EXPECT_EQ(value("SELECT COUNT(*) FROM event"), 1);
    EXPECT_EQ(value("SELECT id FROM event"), 7);
}

// A rolled-back transaction must not leave ids cached that name rows the
// rollback removed: SQLite hands those ids out again, here to another
// program's rows.
TEST_F(WriterTests, ARollbackForgetsEveryIDCachedDuringIt) {
    // Fills the caches for the session, series and process name, then throws so that all their
    // rows are undone.
    EXPECT_THROW(writer.transaction([&] {
        writer.beginSession("boot", 10);
        writer.writeBuckets({{0, 100, 0.5f, 0.5f, 0.5, 1}});
        writer.writeProcessMinutes({{60, 1, {{"mail", 0.5, 0, 0}}}});
        throw StoreError::sqlite(5, "database is locked");
    }),
                 StoreError);
    EXPECT_FALSE(writer.sessionID());
    // These rows take the ids just freed. A cached id that survived the rollback would attach the
    // next writes to 'memory' and 'intruder', which the joins below would show.
    other->execute(
        "INSERT INTO series (metric, field, unit) VALUES ('memory', 'used', 'bytes');"
        "INSERT INTO process_name (name) VALUES ('intruder');");

    write({{0, 100, 0.5f, 0.5f, 0.5, 1}});
    writer.transaction([&] { writer.writeProcessMinutes({{60, 1, {{"mail", 0.5, 0, 0}}}}); });
    EXPECT_EQ(
        other->scalarText("SELECT s.metric FROM rollup_10s r JOIN series s ON s.id = r.series_id"),
        "cpu");
    EXPECT_EQ(other->scalarText(
                  "SELECT n.name FROM process_minute p JOIN process_name n ON n.id = p.name_id"),
              "mail");
}

TEST_F(WriterTests, ARolledBackRolloverLeavesTheOpenSessionToEndLater) {
    writer.transaction([&] { writer.beginSession("boot", 100); });
    const auto first = writer.sessionID();
    EXPECT_THROW(writer.transaction([&] {
        writer.endSession(150);
        writer.beginSession("boot", 400);
        throw StoreError::sqlite(13, "database or disk is full");
    }),
                 StoreError);
    // The rollback brings back the previous session id instead of clearing it, since that row is
    // still open in the table. Without it the retry below would have nothing to end.
    EXPECT_EQ(writer.sessionID(), first);
    writer.transaction([&] {
        writer.endSession(150);
        writer.beginSession("boot", 400);
    });
    EXPECT_EQ(value("SELECT ended_at FROM session WHERE started_at = 100"), 150);
    EXPECT_EQ(value("SELECT COUNT(*) FROM session"), 2);
    EXPECT_EQ(value("SELECT COUNT(*) FROM session WHERE ended_at IS NULL"), 1);
}

TEST_F(WriterTests, EraseProcessesEmptiesTheLogWhenNoReaderHoldsIt) {
    writer.transaction([&] { writer.writeProcessMinutes({{60, 1, {{"a", 0.5, 0, 0}}}}); });
    EXPECT_TRUE(writer.eraseProcesses());
    EXPECT_EQ(value("SELECT COUNT(*) FROM process_name"), 0);
    // The second database file is the write-ahead log. Deleting rows alone would leave the old
    // names readable in it, so it has to be cut to zero length.
    EXPECT_EQ(std::filesystem::file_size(location.databaseFiles()[1]), 0u);
    EXPECT_EQ(writer.db().scalarInt("PRAGMA secure_delete"), 2);  // FAST again
}

TEST_F(WriterTests, EraseProcessesReportsAReaderHoldingTheLog) {
    writer.transaction([&] { writer.writeProcessMinutes({{60, 1, {{"a", 0.5, 0, 0}}}}); });
    auto reader = location.openReadOnly();
    reader->execute("BEGIN");
    // BEGIN alone takes no snapshot in SQLite; this first read does, and it pins the log until
    // COMMIT.
    EXPECT_EQ(count(*reader, "SELECT COUNT(*) FROM process_name"), 1);
    writer.transaction([&] { writer.writeProcessMinutes({{120, 1, {{"b", 0.5, 0, 0}}}}); });
    // False says only that the log could not be emptied. The rows are deleted and committed all
    // the same, as the next check shows.
    EXPECT_FALSE(writer.eraseProcesses());
    EXPECT_EQ(value("SELECT COUNT(*) FROM process_minute"), 0);
    reader->execute("COMMIT");
    // The secure_delete setting is put back on this path as well.
    EXPECT_EQ(writer.db().scalarInt("PRAGMA secure_delete"), 2);
}

}  // namespace
}  // namespace quillmere
