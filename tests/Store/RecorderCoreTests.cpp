/*
 * Checks what a recorder holds in memory and reports to its followers: clock anchoring, state and
 * change streams, and the buckets, events and process minutes waiting to be written. Tests set the
 * wall and monotonic clocks by hand. Work is queued on an executor, so a test runs it or awaits a
 * reply before it looks at results. Where a buffer limit is tested, the database cannot be opened,
 * so nothing drains the buffer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/RecordingSinks.h"
#include "tests/Store/RecorderFixture.h"

namespace quillmere {
namespace {

using testing::await;
using testing::RecorderFixture;

class RecorderCoreTests : public RecorderFixture {};

TEST_F(RecorderCoreTests, HandlesNeedAllFiveFieldsToMatch) {
    // Handles are positions in the key list, so memory, the second key, is 1. A key that differs
    // in scale alone has no handle, whereas HistoryQueries matches by metric, field and label.
    EXPECT_EQ(recorder->handle(memory), SeriesHandle{1});
    auto rescaled = cpu;
    rescaled.scale = 0.01;
    EXPECT_EQ(recorder->handle(rescaled), std::nullopt);
}

TEST_F(RecorderCoreTests, ClockStepsOfMoreThanTenSecondsStartANewSession) {
    const struct {
        // The monotonic clock advances 10 s between the checks, so the wall clock is expected at
        // 1010. 1020 is a step of exactly 10 s and still tolerated; 1025 is 15 s ahead and 995 is
        // 15 s behind, and both start a session.
        double wallAfterTenSeconds;
        const char* line;
    } cases[] = {
        {1010, nullptr},
        {1020, nullptr},
        {1025, "Wall clock stepped by 15 s; starting a new history session"},
        {995, "Wall clock stepped by -15 s; starting a new history session"},
    };
    for (const auto& c : cases) {
        auto r = makeRecorder({cpu});
        clock->set(1000);
        mono->store(1'000'000'000);
        LogCapture logs;
        // The first check has nothing to compare with; it sets the anchor that the second is
        // measured against.
        await<double>(executor, [&](auto reply) { r->resyncClock(reply); });
        EXPECT_TRUE(logs.messages("recorder").empty()) << "the first check never steps";
        mono->store(11'000'000'000);
        clock->set(c.wallAfterTenSeconds);
        EXPECT_EQ(await<double>(executor, [&](auto reply) { r->resyncClock(reply); }),
                  c.wallAfterTenSeconds);
        const auto lines = logs.messages("recorder");
        if (c.line) {
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(lines.empty()) << c.wallAfterTenSeconds;
        }
    }
}

TEST_F(RecorderCoreTests, AClockChangeNoticeReanchors) {
    start();
    EXPECT_EQ(clockChanges->observerCount(), 1);
    LogCapture logs;
    stepWallClock(3600);
    clockChanges->fire();
    executor->runUntilIdle();
    EXPECT_TRUE(logs.contains(LogLevel::info,
                              "Wall clock stepped by 3600 s; starting a new history session"));
    stop();
    // stop must take back the observer that start registered, or later notices would still reach a
    // stopped recorder.
    EXPECT_EQ(clockChanges->observerCount(), 0);
}

TEST_F(RecorderCoreTests, TimesBeforeTheAnchorMapToEarlierWallTimes) {
    start();
    const auto anchor = now();
    // Times are in nanoseconds, so this reading lies 2 s before the anchor. The difference must be
    // taken as signed: unsigned, it would wrap to a huge offset.
    recorder->record({{SeriesHandle{0}, 0.5f}}, anchor - 2'000'000'000);
    const auto points = await<std::vector<HistoryPoint>>(
        executor, [&](auto reply) { recorder->recentPoints(SeriesHandle{0}, 0, reply); });
    ASSERT_EQ(points.size(), 1u);
    EXPECT_DOUBLE_EQ(points[0].time, startTime - 2);
}

TEST_F(RecorderCoreTests, StatesStreamChangesOnly) {
    auto states = recorder->states();
    std::vector<HistoryState> seen;
    states.consume(executor, [&](HistoryState s) { seen.push_back(s); });
    executor->runUntilIdle();
    EXPECT_TRUE(seen.empty()) << "nothing at subscription";
    start();
    // The second start changes nothing and sends nothing: three calls give two elements.
    start();
    stop();
    EXPECT_EQ(seen,
              (std::vector<HistoryState>{HistoryState::recording(), HistoryState::stopped()}));
}

TEST_F(RecorderCoreTests, FailedStatesWithNewMessagesAreSentAgain) {
    // A plain file stands where a directory is needed, so nothing can be created beneath it and
    // opening the database fails on each attempt.
    testing::writeFile(root / "file", "");
    location = HistoryLocation{root / "file" / "Quillmere"};
    recorder = makeRecorder({cpu});
    auto states = recorder->states();
    std::vector<HistoryState> seen;
    states.consume(executor, [&](HistoryState s) { seen.push_back(s); });
    start();
    flush();  // the reopen fails the same way: no new element
    EXPECT_EQ(seen,
              std::vector<HistoryState>{HistoryState::failed("History cannot be saved (io).")});
}

TEST_F(RecorderCoreTests, CancelledStreamsAreForgotten) {
    auto changes = recorder->changes();
    int count = 0;
    changes.consume(executor, [&](auto) { ++count; });
    start();
    record({{0, 0.5f}});
    EXPECT_EQ(count, 1);
    changes.cancel();
    executor->runUntilIdle();
    record({{0, 0.6f}});
    EXPECT_EQ(count, 1);
    // The recorder going away ends the streams it still holds.
    auto states = recorder->states();
    executor->runUntilIdle();
    stop();
    recorder.reset();
    EXPECT_TRUE(states.isTerminated());
}

// --- Recording ---

class RecordingTests : public RecorderFixture {
protected:
    int changes = 0;
    LatestReceiver<HistoryRecorder::Change> stream;

    void SetUp() override {
        RecorderFixture::SetUp();
        stream = recorder->changes();
        stream.consume(executor, [this](auto) { ++changes; });
        start();
        // Drops the changes that starting the recorder may have sent, so a test counts from zero.
        changes = 0;
    }
    std::vector<HistoryPoint> pendingPoints(std::int64_t series, double since = 0) {
        return await<std::vector<HistoryPoint>>(executor, [&](auto reply) {
            recorder->pendingPoints(SeriesHandle{series}, since, reply);
        });
    }
    // Gives single readings, not buckets: after readings at 0, 5 and 15 s, asking from 5 s on
    // returns two.
    std::vector<HistoryPoint> recentPoints(std::int64_t series, double since = 0) {
        return await<std::vector<HistoryPoint>>(executor, [&](auto reply) {
            recorder->recentPoints(SeriesHandle{series}, since, reply);
        });
    }
};

TEST_F(RecordingTests, InvalidValuesChangeNothing) {
    // One of each bad kind: a handle below 0, one past the last series, a NaN and an infinity. As
    // none is taken, no change is sent.
    record({{-1, 1}, {2, 1}, {0, NAN}, {1, INFINITY}});
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(recentPoints(0).empty());
    EXPECT_TRUE(recentPoints(1).empty());
    EXPECT_TRUE(recentPoints(-1).empty());
    EXPECT_TRUE(pendingPoints(7).empty());
}

TEST_F(RecordingTests, AReadingNotNewerThanTheLastIsIgnoredPerSeries) {
    record({{0, 1}});
    record({{0, 2}, {1, 3}});  // same timestamp: only series 1 takes it
    EXPECT_EQ(recentPoints(0).size(), 1u);
    EXPECT_EQ(recentPoints(0)[0].avg, 1);
    EXPECT_EQ(recentPoints(1).size(), 1u);
    EXPECT_EQ(changes, 2);
}

TEST_F(RecordingTests, PendingPointsEndWithTheOpenBucket) {
    record({{0, 1}});
    pass(5);
    record({{0, 3}});
    pass(10);
    record({{0, 5}});
    const auto points = pendingPoints(0);
    ASSERT_EQ(points.size(), 2u);
    // Readings 1 and 3, taken 5 s apart, share the first 10 s bucket: average 2, count 2. The 5
    // comes at 15 s, in the next.
    EXPECT_EQ(points[0], (HistoryPoint{startTime, 1, 2, 3, 2}));
    EXPECT_EQ(points[1], (HistoryPoint{startTime + 10, 5, 5, 5, 1}));
    // The limit is compared with a bucket's start, so the first is left out although it holds a
    // reading from 5 s.
    EXPECT_EQ(pendingPoints(0, startTime + 1).size(), 1u);
    EXPECT_TRUE(recentPoints(0, wall() + 1).empty());
    EXPECT_EQ(recentPoints(0, startTime + 5).size(), 2u);
}

TEST_F(RecordingTests, OverflowingBucketsDropTheOldestWithOneLine) {
    // A recorder whose database cannot be opened keeps everything buffered.
    testing::writeFile(root / "file", "");
    location = HistoryLocation{root / "file" / "Quillmere"};
    std::vector<SeriesKey> keys;
    for (int i = 0; i < 20; ++i) {
        keys.push_back({"m", "f" + std::to_string(i), "", "u", 1});
    }
    recorder = makeRecorder(keys);
    start();
    // 32 closed buckets per series (640, the limit) and one more for series 0.
    for (int bucket = 0; bucket <= 32; ++bucket) {
        std::vector<SeriesValue> values;
        for (int i = 0; i < 20; ++i) {
            values.push_back({SeriesHandle{i}, static_cast<float>(bucket)});
        }
        recorder->record(values, now() + static_cast<std::uint64_t>(bucket) * 10'000'000'000);
    }
    executor->runUntilIdle();
    LogCapture logs;
    // This value closes bucket 32 of series 0, the 641st in the buffer, so the oldest one has to
    // go.
    recorder->record({{SeriesHandle{0}, 99}}, now() + 33 * 10'000'000'000ULL);
    // Nobody follows this recorder's changes: the values wait for its next task.
    const auto points = await<std::vector<HistoryPoint>>(
        executor, [&](auto reply) { recorder->pendingPoints(SeriesHandle{0}, 0, reply); });
    EXPECT_EQ(logs.messages("recorder"),
              std::vector<std::string>{"Dropping 1 unwritten history buckets"});
    ASSERT_EQ(points.size(), 33u);  // 32 closed (the oldest went) + the open one
    EXPECT_EQ(points.front().time, startTime + 10);
}

TEST_F(RecordingTests, BeginAndEndEventsByKind) {
    recorder->beginEvent(EventKind::thermalThrottle, 2);
    // While an event of this kind is open, a second begin is ignored, severity included: 2 stays
    // and 3 is lost.
    recorder->beginEvent(EventKind::thermalThrottle, 3);
    executor->runUntilIdle();
    auto events = pendingEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].severity, 2);
    EXPECT_FALSE(events[0].end);

    pass(30);
    recorder->endEvent(EventKind::thermalThrottle);
    recorder->endEvent(EventKind::thermalThrottle);
    executor->runUntilIdle();
    events = pendingEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].end, startTime + 30);

    // Kinds without a duration are instants, every time.
    recorder->beginEvent(EventKind::wake, 0);
    recorder->beginEvent(EventKind::wake, 0);
    executor->runUntilIdle();
    // The ended throttle event plus two wakes: an instant is never left open, so the second begin
    // is no repeat.
    EXPECT_EQ(pendingEvents().size(), 3u);
}

TEST_F(RecordingTests, TokenEventsCloseOnlyByToken) {
    const auto token = openEvent(EventKind::anomaly);
    ASSERT_EQ(token, EventToken{1});
    // Ending by kind passes over events opened with a token; otherwise it could close one that
    // another caller still holds.
    recorder->endEvent(EventKind::anomaly);
    executor->runUntilIdle();
    EXPECT_FALSE(pendingEvents()[0].end);

    // The given end lies 50 s before the start and is raised to it, so no event has a negative
    // length.
    recorder->closeEvent(*token, EventPayload::make("spike", {{"peak", 3}}), startTime - 50);
    executor->runUntilIdle();
    const auto event = pendingEvents()[0];
    EXPECT_EQ(event.end, startTime) << "an end never precedes the start";
    EXPECT_EQ(event.payload, EventPayload::make("spike", {{"peak", 3}}));
    EXPECT_EQ(event.series, cpu);
    // Tokens count up and are not reused after a close, so a stale one cannot hit a newer event.
    EXPECT_EQ(openEvent(EventKind::anomaly), EventToken{2});
    recorder->closeEvent(EventToken{99});
    executor->runUntilIdle();
}

TEST_F(RecordingTests, ProcessMinutesOnlyWhenSwitchedOn) {
    const auto summary = [&](double from, double to) {
        return await<ProcessWindowSummary>(
            executor, [&](auto reply) { recorder->pendingProcessSummary(from, to, reply); });
    };
    const auto mail = *ProcessActivity::make("Mail", 0.5f, 0.1f, 100);
    recorder->recordProcesses({mail}, now());
    executor->runUntilIdle();
    EXPECT_TRUE(summary(0, 1e12).isEmpty());
    EXPECT_EQ(changes, 0);

    recorder->setRecordsProcesses(true);
    recorder->recordProcesses({mail}, now());
    pass(60);
    recorder->recordProcesses({mail}, now());
    executor->runUntilIdle();
    EXPECT_EQ(changes, 2);
    // The end is exclusive, so the minute starting at startTime + 60 is outside this window.
    // Below, a window of no length finds nothing, while one second from that minute's start is
    // enough to include it.
    EXPECT_EQ(summary(startTime, startTime + 60).samples, 1);
    EXPECT_EQ(summary(startTime, startTime + 120).minutes, 2);
    EXPECT_TRUE(summary(startTime + 60, startTime + 60).isEmpty());
    EXPECT_EQ(summary(startTime + 60, startTime + 61).minutes, 1);

    // Off discards the unwritten minutes; on again starts from nothing.
    recorder->setRecordsProcesses(false);
    recorder->setRecordsProcesses(true);
    executor->runUntilIdle();
    EXPECT_TRUE(summary(0, 1e12).isEmpty());
}

TEST_F(RecordingTests, ProcessMinutesBeyondThirtyAreDropped) {
    location = HistoryLocation{root / "file" / "Quillmere"};
    testing::writeFile(root / "file", "");
    recorder = makeRecorder({cpu});
    start();
    recorder->setRecordsProcesses(true);
    const auto mail = *ProcessActivity::make("Mail", 0.5f, 0, 0);
    LogCapture logs;
    // Minutes 0 to 31 make 32 lists, 31 closed and one open. The limit is 30 closed ones, so the
    // oldest is dropped and 30 + 1 remain.
    for (int minute = 0; minute <= 31; ++minute) {
        recorder->recordProcesses({mail},
                                  now() + static_cast<std::uint64_t>(minute) * 60'000'000'000);
    }
    // Nobody follows this recorder's changes: the lists wait for its next task.
    const auto summary = await<ProcessWindowSummary>(
        executor, [&](auto reply) { recorder->pendingProcessSummary(0, 1e12, reply); });
    EXPECT_EQ(logs.messages("recorder"),
              std::vector<std::string>{"Dropping 1 unwritten process minutes"});
    EXPECT_EQ(summary.minutes, 31);  // 30 closed + the open one
}

TEST_F(RecordingTests, AStoppedRecorderIgnoresEverythingButEndings) {
    const auto token = openEvent(EventKind::anomaly);
    stop();
    changes = 0;
    record({{0, 1}});
    recorder->recordEvent(EventKind::wake, 0);
    recorder->beginEvent(EventKind::thermalThrottle, 1);
    executor->runUntilIdle();
    EXPECT_EQ(openEvent(EventKind::anomaly), std::nullopt);
    // A caller may still hold a token when the recorder stops, so closing it must be accepted; it
    // sends no change and leaves nothing pending.
    recorder->closeEvent(*token);
    executor->runUntilIdle();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(pendingEvents().empty());
}

}  // namespace
}  // namespace quillmere
