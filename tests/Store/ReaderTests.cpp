/*
 * Runs the history queries against real SQLite files in a temporary directory. A test writes rows
 * through one connection and asks HistoryQueries, which opens the file on demand, for points,
 * events, process totals or the earliest time. Later tests change the file under an open reader,
 * or use a hook to commit between two statements of one read, and the answer must still describe a
 * single, current state. HistoryReader gives the same answers as results delivered through an
 * executor.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "Store/HistoryLocation.h"
#include "Store/HistoryQueries.h"
#include "Store/HistoryReader.h"
#include "Store/HistorySchema.h"
#include "tests/Store/StoreTestSupport.h"

namespace quillmere {
namespace {

using testing::TempDirectory;

const SeriesKey cpu{"cpu", "total", "", "fraction", 0.5};
const SeriesKey memory{"memory", "used", "", "bytes", 1};

class ReaderTests : public ::testing::Test {
protected:
    TempDirectory dir;
    // Members are built in declaration order, each from the one before, so dir must stay first.
    // Destruction runs the other way: queries goes before the directory that holds its file.
    HistoryLocation location{dir.path()};
    HistoryQueries queries{location};

    // A current database with the given rows, through a connection of its own.
    void database(const std::string& rows) {
        auto db = location.openReadWrite(HistoryMigrations(), true);
        // The ids are fixed so that tests can write rows by number: series 1 is cpu and series 2
        // is memory.
        db->execute(
            "INSERT INTO series (id, metric, field, label, unit, scale) VALUES "
            "(1, 'cpu', 'total', '', 'fraction', 0.5), (2, 'memory', 'used', '', 'bytes', 1);");
        db->execute(rows);
    }
};

TEST_F(ReaderTests, WithoutADatabaseEverythingIsEmptyAndNothingIsCreated) {
    EXPECT_TRUE(queries.points({cpu}, 60, 0, 1e9).empty());
    EXPECT_TRUE(queries.events(0, 1e9).empty());
    EXPECT_EQ(queries.processSummary(0, 1e9), ProcessWindowSummary::empty());
    EXPECT_EQ(queries.earliestTime(), std::nullopt);
    EXPECT_FALSE(location.databaseExists());
    EXPECT_FALSE(queries.isOpen());
}

TEST_F(ReaderTests, PointsGroupIntoAlignedBucketsOfTheWidth) {
    database(
        "INSERT INTO rollup_10s VALUES (2, 120, 1, 1, 1, 1), (2, 130, 2, 2, 2, 1), "
        "(2, 170, 3, 3, 3, 1), (2, 180, 4, 4, 4, 1);");
    // A bucket starts at the row time rounded down to a multiple of 60: 120, 130 and 170 fall into
    // 120, with average (1 + 2 + 3) / 3 = 2, while 180 starts the next.
    const auto wide = queries.points({memory}, 60, 0, 1000);
    ASSERT_EQ(wide.at(memory).size(), 2u);
    EXPECT_EQ(wide.at(memory)[0], (HistoryPoint{120, 1, 2, 3, 3}));
    EXPECT_EQ(wide.at(memory)[1], (HistoryPoint{180, 4, 4, 4, 1}));
    // A width under 10 groups as 10.
    EXPECT_EQ(queries.points({memory}, 1, 0, 1000).at(memory).size(), 4u);
}

TEST_F(ReaderTests, AveragesWeighByCountAndScaleByTheStoredScale) {
    // Columns are series, time, minimum, average, maximum and count. Both rows fall into bucket
    // 60. The average is (10 × 1 + 20 × 3) / 4 = 17.5, times scale 0.5 gives 8.75; an unweighted
    // mean would give 7.5. The minimum is 2 × 0.5 = 1.
    database("INSERT INTO rollup_10s VALUES (1, 100, 4, 10, 30, 1), (1, 110, 2, 20, 40, 3);");
    const auto points = queries.points({cpu}, 60, 0, 1000).at(cpu);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], (HistoryPoint{60, 1.0f, 8.75f, 20.0f, 4}));
}

TEST_F(ReaderTests, RowsMatchKeysByMetricFieldAndLabelOnly) {
    database("INSERT INTO rollup_10s VALUES (1, 100, 2, 2, 2, 1);");
    // Differs from the stored series in unit and scale only, so it still finds the rows. The
    // result is filed under the key that was asked for, which is why cpu is absent below.
    const SeriesKey percent{"cpu", "total", "", "percent", 100};
    const auto points = queries.points({percent}, 10, 0, 1000);
    ASSERT_EQ(points.count(percent), 1u);
    EXPECT_EQ(points.at(percent)[0].avg, 1.0f);  // stored 2 × stored scale 0.5
    EXPECT_EQ(points.count(cpu), 0u);
    // A known series without rows in the range gets no entry, not an empty list.
    EXPECT_TRUE(queries.points({memory}, 10, 0, 1000).empty());
}

TEST_F(ReaderTests, TheRangeRoundsOutward) {
    database(
        "INSERT INTO rollup_10s VALUES (2, 90, 1, 1, 1, 1), (2, 100, 1, 1, 1, 1), "
        "(2, 200, 1, 1, 1, 1), (2, 210, 1, 1, 1, 1);");
    // [100.5, 200.5) reads as [100, 201).
    const auto points = queries.points({memory}, 10, 100.5, 200.5).at(memory);
    // Rounding the start down keeps the row at 100; rounding the end up to 201 keeps the one at
    // 200, which an exclusive end of 200 would lose.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].time, 100);
    EXPECT_EQ(points[1].time, 200);
}

TEST_F(ReaderTests, EventsOverlappingTheRange) {
    // The range includes its start but not its end: row 8, ending at exactly 100, counts, and row
    // 2 at 200 does not. Row 4 has no end and is still going on; row 5 has none either, but its
    // kind 2 is an instant, over at 20. Row 3 ended at 99. Row 6 lies in the range like row 1, yet
    // its kind 12 keeps it out.
    database(
        "INSERT INTO event (id, ts, end_ts, kind, severity, series_id, payload) VALUES "
        "(1, 150, NULL, 2, 0, NULL, NULL),"
        "(2, 200, NULL, 2, 0, NULL, NULL),"
        "(3, 50, 99, 1, 0, NULL, NULL),"
        "(4, 20, NULL, 1, 2, 1, '{\"tag\":\"cpu\",\"values\":{\"z\":1.5}}'),"
        "(5, 20, NULL, 2, 0, NULL, NULL),"
        "(6, 160, NULL, 12, 0, NULL, NULL),"
        "(7, 170, 180, 6, 1, NULL, 'not json'),"
        "(8, 30, 100, 6, 1, NULL, NULL);");
    const auto events = queries.events(100, 200);
    std::vector<std::int64_t> rows;
    for (const auto& event : events) {
        rows.push_back(*event.row);
    }
    EXPECT_EQ(rows, (std::vector<std::int64_t>{4, 8, 1, 7}));

    const auto& throttle = events[0];
    EXPECT_EQ(throttle.kind, EventKind::thermalThrottle);
    EXPECT_EQ(throttle.end, std::nullopt);
    EXPECT_EQ(throttle.severity, 2);
    EXPECT_EQ(throttle.series, (SeriesKey{"cpu", "total", "", "fraction", 0.5}));
    EXPECT_EQ(throttle.payload, EventPayload::make("cpu", {{"z", 1.5}}));
    // Row 7's payload is not JSON. The event is kept without it, so one unreadable text does not
    // fail the read.
    EXPECT_EQ(events[3].payload, std::nullopt);
    EXPECT_EQ(events[3].end, 180);
}

TEST_F(ReaderTests, ProcessSummaryBoundsBothRoundUp) {
    // Columns are minute, process, samples, cpu in units of 0.0001, power in units of 0.001, and
    // footprint.
    database(
        "INSERT INTO process_name (id, name) VALUES (1, 'mail'), (2, 'safari');"
        "INSERT INTO process_minute VALUES "
        "(0, 1, 6, 5000, 1000, 10), (60, 1, 6, 5000, 1000, 10), (60, 2, 4, 2500, 0, 99), "
        "(120, 1, 2, 10000, 3000, 30), (180, 2, 6, 1, 1, 1);");
    // The bounds become 60 and 121, the end excluded, so minutes 60 and 120 count and 0 and 180 do
    // not.
    const auto summary = queries.processSummary(59.5, 120.2);
    EXPECT_EQ(summary.minutes, 2);
    EXPECT_EQ(summary.samples, 8);  // the largest sample count of each minute: 6 + 2
    ASSERT_EQ(summary.tallies.size(), 2u);
    const auto& mail = summary.tallies.at("mail");
    // Each minute is weighted by its samples: (30000 + 20000) × 0.0001 = 5. The footprint is not
    // summed but is the larger of 10 and 30.
    EXPECT_DOUBLE_EQ(mail.cpu, (5000 * 6 + 10000 * 2) * 0.0001);
    EXPECT_DOUBLE_EQ(mail.watts, (1000 * 6 + 3000 * 2) * 0.001);
    EXPECT_EQ(mail.footprint, 30u);
    EXPECT_EQ(mail.minutes, 2);
    EXPECT_EQ(summary.tallies.at("safari").minutes, 1);
    EXPECT_EQ(queries.processSummary(1000, 2000), ProcessWindowSummary::empty());
}

TEST_F(ReaderTests, AVersionOneFileHasNoProcessSummaryButStillReads) {
    {
        auto db = Connection::open(location.databaseURL().string(), false, true);
        db->migrate({HistoryMigrations()[0]});
        db->execute(
            "INSERT INTO series (id, metric, field, unit) VALUES (2, 'memory', 'used', 'bytes');"
            "INSERT INTO rollup_10s VALUES (2, 100, 1, 1, 1, 1);");
    }
    EXPECT_EQ(queries.processSummary(0, 1000), ProcessWindowSummary::empty());
    EXPECT_EQ(queries.points({memory}, 10, 0, 1000).size(), 1u);
}

// A flush commits every series' bucket of a period at once; a read of several
// series must see it for all of them or for none. The hook lets a second
// connection commit exactly between two statements of one read.
TEST_F(ReaderTests, AReadOfSeveralStatementsSeesOneStateOfTheFile) {
    database(
        "INSERT INTO rollup_10s VALUES (1, 100, 2, 2, 2, 1), (2, 100, 5, 5, 5, 1);"
        "INSERT INTO process_name (id, name) VALUES (1, 'mail');"
        "INSERT INTO process_minute VALUES (60, 1, 6, 5000, 1000, 10);");
    auto writer = testing::inspect(location.databaseURL());
    int flushes = 0;
    // The counter lets the hook commit on its first call only, after cpu is read and before
    // memory. Without one transaction around both statements, cpu would have one point and memory
    // two.
    queries.setBetweenStatements([&] {
        if (flushes++ == 0) {
            writer->transaction([&] {
                writer->execute(
                    "INSERT INTO rollup_10s VALUES (1, 110, 2, 2, 2, 1), (2, 110, 5, 5, 5, 1);"
                    "INSERT INTO process_minute VALUES (120, 1, 6, 5000, 1000, 10);");
            });
        }
    });

    const auto points = queries.points({cpu, memory}, 10, 0, 1000);
    ASSERT_EQ(flushes, 2);  // the hook ran after each series
    EXPECT_EQ(points.at(cpu).size(), points.at(memory).size())
        << "one series has a bucket the other lacks";
    // The next read sees the flush in every series.
    queries.setBetweenStatements({});
    const auto after = queries.points({cpu, memory}, 10, 0, 1000);
    EXPECT_EQ(after.at(cpu).size(), 2u);
    EXPECT_EQ(after.at(memory).size(), 2u);

    flushes = 0;
    writer->execute("DELETE FROM process_minute WHERE ts = 120");
    queries.setBetweenStatements([&] {
        if (flushes++ == 0) {
            writer->execute("INSERT INTO process_minute VALUES (120, 1, 6, 5000, 1000, 10);");
        }
    });
    const auto summary = queries.processSummary(0, 1000);
    // One call means two statements with the commit between them. Both must miss minute 120, so
    // mail counts 1 minute and not 2.
    ASSERT_EQ(flushes, 1);
    EXPECT_EQ(summary.minutes, 1);
    EXPECT_EQ(summary.tallies.at("mail").minutes, summary.minutes)
        << "a process counts a minute the totals lack";
}

// A failure inside the read ends its transaction: the connection reads the
// next state of the file and still lets the writer go on.
TEST_F(ReaderTests, AFailedReadEndsItsTransaction) {
    database("INSERT INTO rollup_10s VALUES (2, 100, 1, 1, 1, 1);");
    auto writer = testing::inspect(location.databaseURL());
    queries.setBetweenStatements([] { throw StoreError::sqlite(5, "busy"); });
    EXPECT_THROW(queries.points({memory}, 10, 0, 1000), StoreError);
    queries.setBetweenStatements({});
    writer->execute("INSERT INTO rollup_10s VALUES (2, 110, 1, 1, 1, 1);");
    // Two points show that the reader took a new snapshot; inside the old transaction it would
    // still see just the row at 100.
    EXPECT_EQ(queries.points({memory}, 10, 0, 1000).at(memory).size(), 2u);
    // A checkpoint that must pass every reader's snapshot completes.
    EXPECT_EQ(testing::count(*writer, "PRAGMA wal_checkpoint(TRUNCATE)"), 0);
}

TEST_F(ReaderTests, EarliestTimeIsTheOldestRollup) {
    database("");
    EXPECT_EQ(queries.earliestTime(), std::nullopt);
    auto db = testing::inspect(location.databaseURL());
    db->execute("INSERT INTO rollup_10s VALUES (2, 500, 1, 1, 1, 1), (1, 300, 1, 1, 1, 1);");
    EXPECT_EQ(queries.earliestTime(), 300);
}

TEST_F(ReaderTests, AReplacedFileIsNeverAnsweredFrom) {
    database("INSERT INTO rollup_10s VALUES (2, 100, 1, 1, 1, 1);");
    // This read makes queries open the file. On POSIX systems a deleted file stays readable
    // through an open descriptor, so without a check before answering the next call would still
    // return 100.
    EXPECT_EQ(queries.earliestTime(), 100);
    // Another program replaces the file (delete, then a new database).
    location.deleteFiles();
    EXPECT_EQ(queries.earliestTime(), std::nullopt);
    EXPECT_FALSE(queries.isOpen());
    database("INSERT INTO rollup_10s VALUES (2, 700, 1, 1, 1, 1);");
    EXPECT_EQ(queries.earliestTime(), 700);
    // Renamed over the live name, as a restore from a backup would.
    {
        HistoryLocation elsewhere{dir / "elsewhere"};
        auto db = elsewhere.openReadWrite(HistoryMigrations(), true);
        // The checkpoint moves the rows from the write-ahead log into the main file. Just that
        // file is renamed below, so rows left in the log would stay behind.
        db->execute(
            "INSERT INTO series (id, metric, field, unit) VALUES (2, 'memory', 'used', 'bytes');"
            "INSERT INTO rollup_10s VALUES (2, 900, 1, 1, 1, 1);"
            "PRAGMA wal_checkpoint(TRUNCATE);");
    }
    // The path never goes missing during a rename, so testing for existence would not notice the
    // change; the file's identity has to be compared.
    std::filesystem::rename(dir / "elsewhere" / "history.sqlite", location.databaseURL());
    EXPECT_EQ(queries.earliestTime(), 900);
}

TEST(HistoryReaderActorTests, AnswersOnTheCallersExecutorAndReportsFailures) {
    TempDirectory dir;
    HistoryLocation location{dir.path()};
    auto executor = std::make_shared<ManualExecutor>();
    auto reader = HistoryReader::make(location, executor);

    auto empty = testing::await<StoreResult<PointsBySeries>>(
        executor, [&](auto reply) { reader->points({cpu}, 10, 0, 100, reply); });
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().empty());

    // A file that is no database at all fails the query, not the app.
    testing::writeFile(location.databaseURL(), std::string(8192, 'x'));
    auto failed = testing::await<StoreResult<std::vector<HistoryEvent>>>(
        executor, [&](auto reply) { reader->events(0, 100, reply); });
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error()->isCorrupt());
    EXPECT_THROW(failed.value(), StoreError);

    bool closed = false;
    reader->close({executor, [&] { closed = true; }});
    executor->runUntilIdle();
    EXPECT_TRUE(closed);
    auto earliest = testing::await<StoreResult<std::optional<double>>>(
        executor, [&](auto reply) { reader->earliestTime(reply); });
    EXPECT_FALSE(earliest.ok());
}

// Files without the history tables are read as a missing database: there is
// no history in them yet.
TEST_F(ReaderTests, AFileWithoutTheHistoryTablesAnswersEmpty) {
    // SQLite takes a zero-byte file as a valid empty database, so opening one is no error and the
    // missing tables must be noticed. The last case shows that user_version alone does not prove
    // they exist.
    const struct {
        const char* name;
        const char* sql;  // run on a new file; null leaves it empty
    } cases[] = {
        {"an empty file", nullptr},
        {"another program's database",
         "CREATE TABLE notes (body TEXT); INSERT INTO notes "
         "VALUES ('x');"},
        {"a database that claims a version", "PRAGMA user_version = 2; CREATE TABLE t (a);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        queries.close();
        location.deleteFiles();
        testing::writeFile(location.databaseURL(), "");
        if (c.sql != nullptr) {
            Connection::open(location.databaseURL().string(), false, false)->execute(c.sql);
        }
        EXPECT_TRUE(queries.points({cpu}, 60, 0, 1e9).empty());
        EXPECT_TRUE(queries.events(0, 1e9).empty());
        EXPECT_EQ(queries.processSummary(0, 1e9), ProcessWindowSummary::empty());
        EXPECT_EQ(queries.earliestTime(), std::nullopt);
    }
}

// The recorder writes the schema into the very file the reader found empty
// (same device and inode): the reader must see the history then.
TEST_F(ReaderTests, AnEmptyFileThatGetsTheSchemaIsReadThen) {
    testing::writeFile(location.databaseURL(), "");
    EXPECT_EQ(queries.earliestTime(), std::nullopt);
    const auto identity = location.fileIdentity();
    database("INSERT INTO rollup_10s VALUES (2, 300, 1, 1, 1, 1);");
    // Confirms that the schema went into the existing file. Comparing identities cannot reveal the
    // new content, so an earlier finding of no tables must not be remembered for this file.
    ASSERT_EQ(location.fileIdentity(), identity);
    EXPECT_EQ(queries.earliestTime(), 300);
}

// Whatever sits at a history path, a read finishes and reads nothing through
// a link: a link, a directory or a FIFO is a damaged file.
TEST_F(ReaderTests, AnEntryThatIsNoFileIsDamagedAndNeverWaitedOn) {
    const auto outside = dir / "outside";
    std::filesystem::create_directory(outside);
    {
        auto other = Connection::open((outside / "other.sqlite").string(), false, true);
        other->execute(
            "PRAGMA journal_mode = WAL;" + HistorySchema::version1 +
            ";INSERT INTO series (id, metric, field, unit) VALUES (2, 'memory', 'used', 'bytes');"
            "INSERT INTO rollup_10s VALUES (2, 100, 1, 1, 1, 1);"
            "PRAGMA wal_checkpoint(TRUNCATE);");
    }
    // The database is in WAL mode, so SQLite would create these files again on opening it. With
    // them removed, a connection made through the link shows up in the snapshot comparison.
    std::filesystem::remove(outside / "other.sqlite-wal");
    std::filesystem::remove(outside / "other.sqlite-shm");
    const struct {
        const char* name;
        std::size_t file;  // index into databaseFiles()
        std::function<void(const std::filesystem::path&)> place;
    } cases[] = {
        {"the database is a FIFO", 0, [](const auto& at) { testing::makeFIFO(at); }},
        {"the database links to another database", 0,
         [&](const auto& at) { std::filesystem::create_symlink(outside / "other.sqlite", at); }},
        {"the database is a directory", 0,
         [](const auto& at) { std::filesystem::create_directory(at); }},
        {"the log is a FIFO", 1, [](const auto& at) { testing::makeFIFO(at); }},
        {"the index links elsewhere", 2,
         [&](const auto& at) { std::filesystem::create_symlink(outside / "index", at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        queries.close();
        // The previous case may have left a directory under this name, which remove_all clears.
        // For a link it removes the link and not its target.
        std::filesystem::remove_all(dir / "history.sqlite");
        location.deleteFiles();
        // For the log and the index the database itself must be sound. The checkpoint brings its
        // row into the main file, so removing the side file loses nothing.
        if (c.file != 0) {
            database("INSERT INTO rollup_10s VALUES (2, 100, 1, 1, 1, 1);");
            testing::inspect(location.databaseURL())->execute("PRAGMA wal_checkpoint(TRUNCATE)");
            std::filesystem::remove(location.databaseFiles()[c.file]);
        }
        const auto path = location.databaseFiles()[c.file];
        c.place(path);
        const mode_t placed = testing::entryType(path);
        const auto before = testing::snapshot(outside);

        std::optional<StoreError> failure;
        // Opening a FIFO for reading blocks until a writer appears, so the read runs under a time
        // limit, and releaseFIFO is passed along to free a stuck one.
        EXPECT_TRUE(testing::finishesWithin(
            std::chrono::seconds(10),
            [&] {
                try {
                    queries.points({memory}, 10, 0, 1000);
                } catch (const StoreError& error) {
                    failure = error;
                }
            },
            [&] { testing::releaseFIFO(path); }))
            << "the read blocked";
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->isCorrupt()) << failure->description();
        EXPECT_EQ(testing::snapshot(outside), before);
        EXPECT_EQ(testing::entryType(path), placed) << "a reader changes no file";
    }
}

}  // namespace
}  // namespace quillmere
