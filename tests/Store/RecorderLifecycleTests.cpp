/*
 * Exercises the recorder's life from start to quit: repeated starts and stops, pausing,
 * restarting, deleting history and erasing process data. The first group runs on the fixture's
 * manual executor, where the test decides when queued work runs. The quitting group uses a real
 * serial queue, because flushAtQuit makes the calling thread wait for work done on another.
 * Results are checked both through the recorder's replies and by separate SQL queries on the file.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "Platform/RecordingSinks.h"
#include "Platform/SerialQueue.h"
#include "Store/HistorySchema.h"
#include "tests/Store/RecorderFixture.h"

namespace quillmere {
namespace {

using testing::await;
using testing::RecorderFixture;

class LifecycleTests : public RecorderFixture {
protected:
    // The cast drops the fraction, since to_string on a double would put six decimals into the SQL
    // where whole seconds are compared.
    std::string at(double t) { return std::to_string(static_cast<std::int64_t>(t)); }
};

TEST_F(LifecycleTests, StartOnlyFromStoppedAndStopOnlyWhenRunning) {
    SignpostCapture signposts;
    // A stop before the first start must do no work at all: no flush interval is traced and no
    // file appears.
    stop();
    EXPECT_TRUE(signposts.names(SignpostKind::intervalBegin, "recorder").empty());
    EXPECT_FALSE(location.databaseExists());

    start();
    // The repeated start must be ignored; otherwise there would be a second timer and a second
    // session row.
    start();
    EXPECT_EQ(timers->timers().size(), 1u);
    EXPECT_EQ(query("SELECT COUNT(*) FROM session"), 1);
    const auto since = await<std::optional<double>>(
        executor, [&](auto reply) { recorder->recordingSince(reply); });
    EXPECT_EQ(since, startTime);
    stop();
    EXPECT_EQ(await<std::optional<double>>(executor,
                                           [&](auto reply) { recorder->recordingSince(reply); }),
              std::nullopt);
}

TEST_F(LifecycleTests, PausingRecordsAPausedEventAtTheStopTime) {
    // Both rounds share one database. The plain stop falls at startTime + 20 and the pausing one
    // at startTime + 40, so matching on ts keeps the rounds apart.
    for (const bool pausing : {false, true}) {
        start();
        pass(20);
        stop(pausing);
        EXPECT_EQ(query("SELECT COUNT(*) FROM event WHERE kind = 7 AND ts = " + at(wall())),
                  pausing ? 1 : 0);
    }
}

TEST_F(LifecycleTests, OpenEventsEndAtTheStop) {
    start();
    // This event is begun without a token, so the test has no handle to close it with; the stop
    // has to end it along with the anomaly.
    recorder->beginEvent(EventKind::thermalThrottle, 1);
    const auto token = openEvent(EventKind::anomaly);
    pass(42);
    stop();
    EXPECT_EQ(
        query("SELECT COUNT(*) FROM event WHERE end_ts = " + at(wall()) + " AND kind IN (1, 6)"),
        2);
    EXPECT_TRUE(pendingEvents().empty());
    // Tokens keep counting across a restart.
    start();
    // If numbering began again, a token kept from before the stop could close an unrelated new
    // event.
    EXPECT_EQ(openEvent(EventKind::anomaly), EventToken{token->value + 1});
}

TEST_F(LifecycleTests, RingsSurviveARestart) {
    start();
    record({{0, 1}});
    stop();
    start();
    const auto points = await<std::vector<HistoryPoint>>(
        executor, [&](auto reply) { recorder->recentPoints(SeriesHandle{0}, 0, reply); });
    EXPECT_EQ(points.size(), 1u);
}

TEST_F(LifecycleTests, DeleteAllWhileStoppedLeavesNoDatabase) {
    start();
    record({{0, 1}});
    stop();
    // A set-aside damaged copy counts as history too, so deleting has to remove it along with the
    // database.
    testing::writeFile(location.directory() / "history-corrupt-1.sqlite", "x");
    const auto outcome =
        await<StoreOutcome>(executor, [&](auto reply) { recorder->deleteAll(reply); });
    // The outcome holds an error if there was one, so false means success.
    EXPECT_FALSE(outcome);
    EXPECT_FALSE(location.hasHistory());
    EXPECT_TRUE(state().isStopped());
    // Points are also kept in memory across a stop, so deleting the files alone would leave them
    // readable.
    EXPECT_TRUE(await<std::vector<HistoryPoint>>(executor, [&](auto reply) {
                    recorder->recentPoints(SeriesHandle{0}, 0, reply);
                }).empty());
}

TEST_F(LifecycleTests, DeleteAllWhileRecordingStartsAnEmptyDatabase) {
    start();
    record({{0, 1}});
    openEvent(EventKind::anomaly);
    pass(30);
    flush();
    // Subscribing after the flush keeps its notification out of the count, which leaves the one
    // from deleteAll.
    auto changes = recorder->changes();
    int notified = 0;
    changes.consume(executor, [&](auto) { ++notified; });
    executor->runUntilIdle();
    EXPECT_FALSE(await<StoreOutcome>(executor, [&](auto reply) { recorder->deleteAll(reply); }));
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(state().isRecording());
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 0);
    EXPECT_EQ(query("SELECT COUNT(*) FROM session WHERE ended_at IS NULL"), 1);
    // The open anomaly is dropped with the old data, unlike after a file is replaced from outside,
    // when it is written again.
    EXPECT_TRUE(pendingEvents().empty());
    // Recording goes on into the new file.
    record({{0, 2}});
    // The reading falls in the ten-second bucket that starts now, which ended 20 s before the
    // flush and is therefore due to be written.
    pass(30);
    flush();
    EXPECT_EQ(query("SELECT COUNT(*) FROM rollup_10s"), 1);
}

TEST_F(LifecycleTests, ErasingProcessHistoryWhileRecording) {
    start();
    recorder->setRecordsProcesses(true);
    recorder->recordProcesses({*ProcessActivity::make("Mail", 0.5f, 0.1f, 10)}, now());
    // The sample's minute began at startTime, so after 90 s it has been over for 30 s.
    pass(90);
    flush();
    ASSERT_EQ(query("SELECT COUNT(*) FROM process_minute"), 1);
    testing::writeFile(location.directory() / "history-corrupt-9.sqlite", "x");
    EXPECT_TRUE(await<bool>(executor, [&](auto reply) { recorder->recordsProcesses(reply); }));

    EXPECT_FALSE(
        await<StoreOutcome>(executor, [&](auto reply) { recorder->eraseProcessHistory(reply); }));
    // The names must go as well as the minutes, because they alone would still show which programs
    // had run.
    EXPECT_EQ(query("SELECT COUNT(*) FROM process_minute"), 0);
    EXPECT_EQ(query("SELECT COUNT(*) FROM process_name"), 0);
    EXPECT_TRUE(location.corruptCopies().empty());
}

TEST_F(LifecycleTests, ErasingProcessHistoryWithoutARecorder) {
    std::filesystem::create_directories(location.directory());
    testing::writeFile(location.directory() / "history-corrupt-9.sqlite", "x");
    // With no database present, erasing must neither throw nor create one.
    EXPECT_NO_THROW(HistoryRecorder::eraseProcessHistory(location));
    EXPECT_FALSE(location.hasHistory()) << "only the copies go; no database is created";

    location.openReadWrite(HistoryMigrations(), true)
        ->execute(
            "INSERT INTO process_name VALUES (1, 'Mail');"
            "INSERT INTO process_minute VALUES (60, 1, 1, 1, 1, 1);");
    HistoryRecorder::eraseProcessHistory(location);
    EXPECT_EQ(query("SELECT COUNT(*) FROM process_name"), 0);

    // Schema 4 is above the 2 this code knows, so the static erase has to refuse by throwing; the
    // error carries the file's version first, then the supported one.
    database()->execute("PRAGMA user_version = 4");
    try {
        HistoryRecorder::eraseProcessHistory(location);
        // FAIL returns from the test instead of throwing a StoreError, so it cannot be taken for
        // the expected error below.
        FAIL() << "erased a newer file";
    } catch (const StoreError& error) {
        EXPECT_EQ(error, StoreError::newerSchema(4, 2));
    }
}

TEST_F(LifecycleTests, AReadOnlyRecorderLeavesTheNewerFileAlone) {
    location.openReadWrite(HistoryMigrations(), true)
        ->execute("INSERT INTO process_name VALUES (1, 'Mail'); PRAGMA user_version = 3;");
    start();
    // A running read-only recorder reports no error here and leaves the row in place, whereas the
    // static erase throws for a newer schema.
    EXPECT_FALSE(
        await<StoreOutcome>(executor, [&](auto reply) { recorder->eraseProcessHistory(reply); }));
    EXPECT_EQ(query("SELECT COUNT(*) FROM process_name"), 1);
}

// --- Quitting, on a real serial queue ---

class FlushAtQuitTests : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the directory, declared first, outlasts the queue
    // and the recorder that use it.
    testing::TempDirectory root;
    HistoryLocation location{root / "Quillmere"};
    std::shared_ptr<SerialQueue> queue =
        SerialQueue::make("test.history", QueuePriority::background);
    std::shared_ptr<testing::FakeWallClock> clock =
        std::make_shared<testing::FakeWallClock>(1'699'999'980);
    std::shared_ptr<std::atomic<std::uint64_t>> mono =
        std::make_shared<std::atomic<std::uint64_t>>(5'000'000'000);
    std::shared_ptr<HistoryRecorder> recorder;

    void SetUp() override {
        HistoryRecorder::Environment environment;
        environment.executor = queue;
        environment.clockChanges = std::make_shared<testing::FakeClockChanges>();
        // The null stands where the timer factory goes, so these tests rely on flushAtQuit for
        // their writes and not on a periodic flush.
        recorder = HistoryRecorder::make(
            {{"memory", "used", "", "bytes", 1}}, location, clock,
            [mono = mono] { return mono->load(); }, nullptr, environment);
        std::promise<void> started;
        // The start completes on the queue's thread. Waiting for its callback keeps the promise,
        // captured by reference, alive until it is set.
        recorder->start({nullptr, [&] { started.set_value(); }});
        started.get_future().wait();
    }

    // Waits until everything posted to the queue so far has run.
    void drain() {
        std::promise<void> done;
        // The queue runs tasks in order, so this one runs after those posted before it.
        queue->post([&] { done.set_value(); });
        done.get_future().wait();
    }

    void recordSomething() {
        recorder->record({{SeriesHandle{0}, 1}}, mono->load());
        recorder->recordEvent(EventKind::wake, 0);
        // Both clocks advance by the same 30 s (30'000'000'000 ns); a difference between them
        // would look like someone setting the clock.
        clock->advance(30);
        mono->fetch_add(30'000'000'000);
    }
};

TEST_F(FlushAtQuitTests, WritesTheLastDataWithinTheLimit) {
    recordSomething();
    LogCapture logs;
    recorder->flushAtQuit(5000);
    drain();
    // The messages for a wait that ran out and for a late finish both begin this way, so finding
    // neither shows that the stop ended within the limit.
    for (const auto& line : logs.lines()) {
        EXPECT_FALSE(line.message.starts_with("History flush at quit")) << line.message;
    }
    auto db = testing::inspect(location.databaseURL());
    EXPECT_EQ(testing::count(*db, "SELECT COUNT(*) FROM rollup_10s"), 1);
    EXPECT_EQ(testing::count(*db, "SELECT COUNT(*) FROM session WHERE ended_at IS NULL"), 0);
}

TEST_F(FlushAtQuitTests, ATimeOutReturnsAndTheStopStillFinishesSafely) {
    recordSomething();
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // Occupies the queue so that the stop cannot run before the release, which makes the time-out
    // certain. The task refers to locals of this test, so the checks before the release must be
    // EXPECT: an ASSERT returning early would leave it blocked on destroyed objects.
    queue->post([&] {
        std::unique_lock lock(mutex);
        // The flag covers a release that comes before this wait begins, when the notification
        // alone would be lost.
        released.wait(lock, [&] { return release; });
    });

    LogCapture logs;
    recorder->flushAtQuit(0);
    // The wait ended, the flush did not fail: nothing is said of its outcome
    // yet, and nothing at error level.
    EXPECT_TRUE(logs.contains(
        LogLevel::info,
        "History flush at quit is taking more than 0 ms; quitting goes on while it finishes"));
    // The app lets go of its recorder while the stop still waits to run.
    std::weak_ptr<HistoryRecorder> weak = recorder;
    recorder.reset();
    EXPECT_FALSE(weak.expired()) << "the pending stop holds the recorder";
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // The drain's task is queued behind the blocked one and the stop, so the stop's rows and log
    // line can be checked afterwards.
    drain();
    auto db = testing::inspect(location.databaseURL());
    EXPECT_EQ(testing::count(*db, "SELECT COUNT(*) FROM rollup_10s"), 1);
    EXPECT_EQ(testing::count(*db, "SELECT COUNT(*) FROM event WHERE kind = 3"), 1);
    // The late stop says how it ended: everything was written.
    EXPECT_TRUE(logs.contains(
        LogLevel::info, "History flush at quit finished after the wait; everything was written"));
    for (const auto& line : logs.lines()) {
        EXPECT_NE(line.level, LogLevel::error) << line.message;
    }
}

}  // namespace
}  // namespace quillmere
