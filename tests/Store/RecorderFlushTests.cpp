#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Platform/RecordingSinks.h"
#include "Store/HistorySchema.h"
#include "tests/Store/FaultVFS.h"
#include "tests/Store/RecorderFixture.h"

namespace quillmere {
namespace {

using testing::await;
using testing::FaultVFS;
using testing::RecorderFixture;

constexpr double hour = 3600;
constexpr double day = 86400;

class FlushTests : public RecorderFixture {
protected:
    std::string at(double t) { return std::to_string(static_cast<std::int64_t>(t)); }
    // Takes away the table only the prune touches, so that a flush fails in
    // its last step, and gives it back.
    void breakThePrune() { database()->execute("DROP TABLE process_minute"); }
    void mendThePrune() {
        const auto& v2 = HistorySchema::version2;
        database()->execute(v2.substr(v2.find("CREATE TABLE process_minute")));
    }
    // The end of one event row, -1 when NULL.
    std::int64_t endOf(std::int64_t row) {
        return query("SELECT COALESCE(end_ts, -1) FROM event WHERE id = " + std::to_string(row));
    }
};

TEST_F(FlushTests, TheTimerFlushesEveryFortyFiveSeconds) {
    start();
    const auto timer = timers->lastTimer("history.flush");
    ASSERT_TRUE(timer);
    ASSERT_EQ(timer->armings().size(), 1u);
    EXPECT_EQ(timer->armings()[0].interval, std::chrono::seconds(45));
    EXPECT_EQ(timer->armings()[0].leeway, std::chrono::milliseconds(6750));

    for (int i = 0; i < 4; ++i) {
        record({{0, 0.25f}, {1, 1000}});
        pass(10);
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 0);
    pass(5);  // 45 s: the buckets that ended 10 s ago or more are written
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s WHERE series_id = (SELECT id FROM series "
                    "WHERE metric = 'cpu')"),
              3);
    EXPECT_EQ(query("SELECT avg FROM rollup_10s ORDER BY ts LIMIT 1"), 2500);
    EXPECT_EQ(query("SELECT COUNT(*) FROM session WHERE boot_uuid = 'boot-test' AND started_at = " +
                    at(startTime) + " AND ended_at IS NULL"),
              1);
    stop();
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 8);
    EXPECT_EQ(query("SELECT ended_at FROM session"), static_cast<std::int64_t>(startTime + 45));
    EXPECT_FALSE(timer->isArmed());
}

// Nobody follows the changes (the history page is closed): a reading a
// second wakes nothing on the recorder's queue, and whatever ends the wait
// writes every reading taken meanwhile, in its bucket.
TEST_F(FlushTests, ReadingsWaitForTheNextTaskOnTheQueueAndAllOfThemAreWritten) {
    enum class End { periodicFlush, flushBeforeSleep, stop };
    const struct {
        const char* name;
        End end;
    } cases[] = {
        {"the periodic flush", End::periodicFlush},
        {"a flush before sleep", End::flushBeforeSleep},
        {"a stop", End::stop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.reset();
        executor->runUntilIdle();
        std::filesystem::remove_all(root / "Quillmere");
        clock = std::make_shared<testing::FakeWallClock>(startTime);
        recorder = makeRecorder({cpu, memory});
        start();
        // Thirty readings, one a second: 0.00, 0.01, ... 0.29 of the CPU.
        for (int i = 0; i < 30; ++i) {
            recorder->record({{SeriesHandle{0}, static_cast<float>(i / 100.0)}}, now());
            EXPECT_EQ(executor->readyCount(), 0u) << "reading " << i;
            pass(1);
        }
        switch (c.end) {
            case End::periodicFlush:
                pass(15);
                break;
            case End::flushBeforeSleep:
                pass(12);
                flush();
                break;
            case End::stop:
                stop();
                break;
        }
        EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 3);
        EXPECT_EQ(query("SELECT SUM(count) FROM rollup_10s"), 30);
        // 0.045, 0.145 and 0.245 at a resolution of 0.0001.
        EXPECT_EQ(query("SELECT SUM(avg) FROM rollup_10s"), 450 + 1450 + 2450);
    }
}

TEST_F(FlushTests, AnIdleFlushTouchesNoDatabase) {
    start();
    flush();  // the first flush prunes
    SignpostCapture signposts;
    pass(600);
    flush();
    EXPECT_TRUE(signposts.names(SignpostKind::intervalBegin, "recorder").empty());
    record({{0, 1}});
    pass(30);
    flush();
    EXPECT_EQ(signposts.names(SignpostKind::intervalBegin, "recorder"),
              std::vector<std::string>{"history.flush"});
}

TEST_F(FlushTests, TheFirstFlushPrunesAndThenHourly) {
    location.openReadWrite(HistoryMigrations(), true)
        ->execute("INSERT INTO event (ts, end_ts, kind) VALUES (" + at(startTime - day - 5) +
                  ", NULL, 2)");
    start();
    flush();
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 2"), 0);

    database()->execute("INSERT INTO event (ts, kind) VALUES (" + at(startTime - day - 5) + ", 2)");
    pass(hour - 60, 5);
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 2"), 1);
    pass(120, 5);
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 2"), 0);
}

TEST_F(FlushTests, LargePrunesVacuumAndTruncateTheLog) {
    recorder = makeRecorder({cpu});
    const auto seed = [&](int rows) {
        auto db = location.openReadWrite(HistoryMigrations(), true);
        db->execute(
            "DELETE FROM rollup_10s; INSERT OR IGNORE INTO series (id, metric, field, unit) "
            "VALUES (9, 'old', 'x', 'u');");
        Statement& insert = db->statement("INSERT INTO rollup_10s VALUES (9, ?, 0, 0, 0, 1)");
        for (int i = 0; i < rows; ++i) {
            insert.bind(static_cast<std::int64_t>(startTime - 2 * day) + i * 10, 1);
            insert.run();
        }
    };
    const auto logSize = [&] { return std::filesystem::file_size(location.databaseFiles()[1]); };

    seed(719);
    start();
    flush();
    EXPECT_GT(logSize(), 0u) << "719 rows for one key is below the threshold";
    stop();

    seed(720);
    recorder = makeRecorder({cpu});  // a new recorder prunes at its first flush
    start();
    flush();
    EXPECT_EQ(logSize(), 0u);
}

TEST_F(FlushTests, EventTimesRoundOutwardAndOpenEventsAreUpdatedInPlace) {
    start();
    const auto token =
        openEvent(EventKind::anomaly, startTime + 0.4, EventPayload::make("cpu", {{"peak", 0.9}}));
    recorder->recordEvent(EventKind::sleep, 0, startTime + 0.4);
    executor->runUntilIdle();
    flush();
    EXPECT_EQ(query("SELECT COUNT(*) FROM event"), 2);
    const auto row = query("SELECT id FROM event WHERE kind = 6");
    EXPECT_EQ(query("SELECT ts FROM event WHERE kind = 6"), static_cast<std::int64_t>(startTime));
    EXPECT_EQ(endOf(row), -1);
    EXPECT_TRUE(pendingEvents().empty()) << "written and unchanged: the database answers";

    recorder->closeEvent(*token, std::nullopt, startTime + 100.4);
    executor->runUntilIdle();
    EXPECT_EQ(pendingEvents().size(), 1u);
    EXPECT_EQ(pendingEvents()[0].row, row);
    flush();
    EXPECT_EQ(query("SELECT COUNT(*) FROM event"), 2);
    EXPECT_EQ(endOf(row), static_cast<std::int64_t>(startTime + 101));
    auto db = database();
    EXPECT_EQ(db->scalarText("SELECT payload FROM event WHERE id = " + std::to_string(row)),
              R"({"tag":"cpu","values":{"peak":0.9}})");
}

TEST_F(FlushTests, SessionsFollowClockSteps) {
    start();
    stepWallClock(100);  // expected startTime + 1, read startTime + 101
    pass(1);
    await<double>(executor, [&](auto reply) { recorder->resyncClock(reply); });
    stepWallClock(200);  // a second step before the flush
    pass(1);
    await<double>(executor, [&](auto reply) { recorder->resyncClock(reply); });
    flush();
    EXPECT_EQ(query("SELECT COUNT(*) FROM session"), 2);
    EXPECT_EQ(query("SELECT ended_at FROM session WHERE started_at = " + at(startTime)),
              static_cast<std::int64_t>(startTime + 1));
    EXPECT_EQ(query("SELECT COUNT(*) FROM session WHERE ended_at IS NULL AND started_at = " +
                    at(startTime + 302)),
              1);
}

TEST_F(FlushTests, ResumingWithHistoryRecordsAResumedEvent) {
    start();
    stop();
    start();
    flush();
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 8"), 1);
}

TEST_F(FlushTests, AFailedPruneKeepsEverythingAndPrunesAgain) {
    start();
    record({{0, 1}});
    pass(30);
    breakThePrune();
    LogCapture logs;
    flush();
    EXPECT_TRUE(logs.contains(LogLevel::error,
                              "History flush failed: sqlite(1) \"no such table: process_minute\""));
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 0);
    EXPECT_EQ(state(), HistoryState::failed("History cannot be saved (sqlite(1))."));

    mendThePrune();
    database()->execute("INSERT INTO event (ts, kind) VALUES (" + at(startTime - 2 * day) + ", 2)");
    flush();
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 2"), 0);
    EXPECT_TRUE(state().isRecording());
}

// A transaction that rolled back after resolving a new series must not leave
// that id cached: here another program's series takes the id in between, and
// the retried flush must not attach the rows to it.
TEST_F(FlushTests, ARolledBackFlushResolvesItsSeriesAgain) {
    start();
    record({{0, 1}});
    pass(30);
    breakThePrune();
    flush();  // wrote the cpu series row, then failed at the prune and rolled back
    mendThePrune();
    database()->execute("INSERT INTO series (metric, field, unit) VALUES ('intruder', 'x', 'u')");
    flush();
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s r JOIN series s ON s.id = r.series_id "
                    "WHERE s.metric = 'cpu'"),
              1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s r JOIN series s ON s.id = r.series_id "
                    "WHERE s.metric = 'intruder'"),
              0);
}

// Pruning must never delete an event the recorder still holds open: its id
// could be handed to the next event, and closing the held one would then
// overwrite that event.
TEST_F(FlushTests, AnEventOpenLongerThanADaySurvivesPruning) {
    start();
    const auto token = openEvent(EventKind::anomaly);
    flush();
    const auto row = query("SELECT id FROM event WHERE kind = 6");
    pass(day + 2 * hour, 15);
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE id = " + std::to_string(row)), 1);

    recorder->recordEvent(EventKind::wake, 0);
    executor->runUntilIdle();
    flush();
    recorder->closeEvent(*token);
    executor->runUntilIdle();
    flush();
    EXPECT_EQ(query("SELECT COUNT(*) FROM event"), 2);
    EXPECT_EQ(query("SELECT kind FROM event WHERE id = " + std::to_string(row)), 6);
    EXPECT_EQ(endOf(row), static_cast<std::int64_t>(wall()));
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 3 AND end_ts IS NULL"), 1);
}

// Another program changed the file under the recorder (same file, so the
// identity cannot tell): the held row is gone and its id went to another
// event. Closing the held event must not touch that event.
TEST_F(FlushTests, AHeldRowTakenByAnotherEventIsNeverOverwritten) {
    start();
    const auto token = openEvent(EventKind::anomaly);
    flush();
    const auto row = query("SELECT id FROM event WHERE kind = 6");
    database()->execute("DELETE FROM event; INSERT INTO event (id, ts, kind) VALUES (" +
                        std::to_string(row) + ", 5, 4)");
    recorder->closeEvent(*token);
    executor->runUntilIdle();
    flush();
    EXPECT_EQ(query("SELECT kind FROM event WHERE id = " + std::to_string(row)), 4);
    EXPECT_EQ(endOf(row), -1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 6 AND end_ts IS NOT NULL"), 1);
}

TEST_F(FlushTests, AFileReplacedUnderTheRecorderIsReopenedAndRefilled) {
    start();
    openEvent(EventKind::anomaly);
    flush();
    location.deleteFiles();
    record({{0, 1}});
    pass(30);
    LogCapture logs;
    flush();
    EXPECT_TRUE(logs.contains(LogLevel::error, "History file was replaced; reopening it"));
    EXPECT_TRUE(state().isRecording());
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 6"), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM session WHERE ended_at IS NULL"), 1);
}

TEST_F(FlushTests, ADamagedDatabaseIsReplacedAndEverythingWrittenAgain) {
    start();
    openEvent(EventKind::anomaly);
    recorder->recordEvent(EventKind::wake, 0);
    executor->runUntilIdle();
    flush();
    record({{0, 1}});
    pass(30);
    recorder->recordEvent(EventKind::sleep, 0);
    executor->runUntilIdle();

    // Everything in the main file, then its pages overwritten behind SQLite's back.
    database()->execute("PRAGMA wal_checkpoint(TRUNCATE)");
    std::string bytes = testing::readFile(location.databaseURL());
    for (std::size_t i = 4096; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 131);
    }
    testing::writeFile(location.databaseURL(), bytes);

    LogCapture logs;
    flush();
    EXPECT_TRUE(logs.contains(
        LogLevel::error, "History database became corrupt; it will be replaced at the next flush"));
    EXPECT_EQ(state(), HistoryState::failed("The history file is damaged and will be replaced."));

    flush();
    EXPECT_TRUE(state().isRecording());
    EXPECT_EQ(location.corruptCopies().size(), 1u);
    // The open anomaly, already written once, is written again into the new
    // file, with the sleep event and the bucket.
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 6 AND end_ts IS NULL"), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 1"), 0);
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 2"), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 1);
}

TEST_F(FlushTests, ANewerSchemaIsReadOnlyAndDiscardsAtEveryFlush) {
    location.openReadWrite(HistoryMigrations(), true)->execute("PRAGMA user_version = 3");
    LogCapture logs;
    start();
    EXPECT_EQ(state(), HistoryState::readOnly(3, 2));
    EXPECT_TRUE(logs.contains(LogLevel::error,
                              "History file is from a newer Quillmere (schema 3); not writing"));
    openEvent(EventKind::anomaly);
    recorder->recordEvent(EventKind::wake, 0);
    record({{0, 1}});
    pass(30);
    flush();
    const auto pending = pendingEvents();
    ASSERT_EQ(pending.size(), 1u) << "only the open anomaly is kept";
    EXPECT_EQ(pending[0].kind, EventKind::anomaly);
    EXPECT_TRUE(await<std::vector<HistoryPoint>>(executor, [&](auto reply) {
                    recorder->pendingPoints(SeriesHandle{0}, 0, reply);
                }).empty());
    EXPECT_EQ(query("SELECT COUNT(*) FROM event"), 0);
    EXPECT_EQ(query("PRAGMA user_version"), 3);
}

TEST_F(FlushTests, AnUnwritableDirectoryFailsAndRecordingResumesWhenItIsFixed) {
    testing::writeFile(root / "Quillmere", "in the way");
    start();
    EXPECT_EQ(state(), HistoryState::failed("History cannot be saved (io)."));
    record({{0, 1}});
    recorder->recordEvent(EventKind::wake, 0);
    pass(30);
    flush();
    EXPECT_TRUE(state().isFailed());

    std::filesystem::remove(root / "Quillmere");
    flush();
    EXPECT_TRUE(state().isRecording());
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 3"), 1);
}

TEST_F(FlushTests, AFullDiskAtOpenFailsAndRecoversAtALaterFlush) {
    FaultVFS vfs;
    FaultVFS::setDiskFull(true);
    start();
    EXPECT_EQ(state(), HistoryState::failed("History cannot be saved (sqlite(13))."));
    record({{0, 1}});
    pass(30);
    FaultVFS::setDiskFull(false);
    flush();
    EXPECT_TRUE(state().isRecording());
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 1);
}

TEST_F(FlushTests, AFileThatCannotBeOpenedFails) {
    FaultVFS vfs;
    FaultVFS::setCannotOpen(true);
    LogCapture logs;
    start();
    EXPECT_TRUE(logs.contains(LogLevel::error,
                              "Cannot open history: sqlite(14) \"unable to open database file\""));
    EXPECT_EQ(state(), HistoryState::failed("History cannot be saved (sqlite(14))."));
    FaultVFS::setCannotOpen(false);
    flush();
    EXPECT_TRUE(state().isRecording());
}

TEST_F(FlushTests, AFullDiskAtFlushKeepsEverythingForTheNextFlush) {
    FaultVFS vfs;
    start();
    flush();
    record({{0, 1}});
    recorder->recordEvent(EventKind::wake, 0);
    pass(30);
    FaultVFS::setDiskFull(true);
    LogCapture logs;
    flush();
    // SQLite's own message names no user data, so it is logged as it is.
    EXPECT_TRUE(logs.contains(LogLevel::error,
                              "History flush failed: sqlite(13) \"database or disk is full\""));
    EXPECT_EQ(pendingEvents().size(), 1u);
    // Nothing is saved while the disk is full, and the history page says so.
    EXPECT_EQ(state(), HistoryState::failed("History cannot be saved (sqlite(13))."));
    pass(45);
    EXPECT_EQ(state(), HistoryState::failed("History cannot be saved (sqlite(13))."));
    FaultVFS::setDiskFull(false);
    flush();
    EXPECT_TRUE(state().isRecording());
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 3"), 1);
    EXPECT_TRUE(pendingEvents().empty());
}

// After the file was replaced, one flush tries one open: a failure is
// reported once, and the next flush tries again.
TEST_F(FlushTests, AFailedReopenIsTriedOncePerFlush) {
    FaultVFS vfs;
    start();
    flush();
    location.deleteFiles();
    FaultVFS::setCannotOpen(true);
    const auto opens = [](const LogCapture& logs) {
        const auto lines = logs.lines();
        return std::count_if(lines.begin(), lines.end(), [](const auto& line) {
            return line.message.starts_with("Cannot open history");
        });
    };
    for (int flushes = 0; flushes < 2; ++flushes) {
        LogCapture logs;
        flush();
        EXPECT_EQ(opens(logs), 1) << "at flush " << flushes;
        EXPECT_EQ(state(), HistoryState::failed("History cannot be saved (sqlite(14))."));
    }
    FaultVFS::setCannotOpen(false);
    flush();
    EXPECT_TRUE(state().isRecording());
}

// Only events that are still open are kept from the prune of the flush that
// writes them; an instant is never open.
TEST_F(FlushTests, AnInstantOlderThanADayGoesInTheFlushThatWritesIt) {
    start();
    recorder->recordEvent(EventKind::sleep, 0, wall() - 2 * day);
    executor->runUntilIdle();
    openEvent(EventKind::anomaly, wall() - 2 * day);
    flush();  // the first flush prunes
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 2"), 0);
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 6 AND end_ts IS NULL"), 1);
}

// Reads of a day take the fast plan only with the planner's statistics; the
// hourly prune keeps them current.
TEST_F(FlushTests, ThePlannersStatisticsFollowTheHistory) {
    const auto analysedRows = [&] {
        auto db = database();
        return db->scalarText("SELECT stat FROM sqlite_stat1 WHERE idx = 'rollup_10s'")
            .value_or("none");
    };
    start();
    record({{0, 1}, {1, 1}});
    pass(30);
    flush();
    EXPECT_EQ(analysedRows(), "2 1 1");
    for (int i = 0; i < 10; ++i) {
        record({{0, 1}, {1, 1}});
        pass(10);
    }
    EXPECT_EQ(analysedRows(), "2 1 1") << "analysed more often than hourly";
    pass(hour, 15);
    EXPECT_EQ(analysedRows().substr(0, 3), "22 ");
}

// Emptied in place, the file keeps its identity: the recorder must still not
// take its rows for granted, and the open event goes into the new content.
TEST_F(FlushTests, AFileEmptiedUnderTheRecorderEndsUpRecordingAgain) {
    start();
    openEvent(EventKind::anomaly);
    record({{0, 1}});
    pass(30);
    flush();
    database()->execute("PRAGMA wal_checkpoint(TRUNCATE)");
    std::filesystem::resize_file(location.databaseURL(), 0);
    record({{0, 2}});
    pass(30);
    flush();
    flush();
    EXPECT_TRUE(state().isRecording()) << (state().isFailed() ? state().message() : "");
    EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 6"), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 1);
    EXPECT_EQ(database()->scalarText("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quillmere
