#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Store/HistoryRecorder.h"
#include "tests/Store/StoreTestSupport.h"
#include "tests/Support/ManualSamplingTimer.h"

namespace quillmere::testing {

// A recorder on a manual executor with a fake wall clock and a fake monotonic
// clock that move together as the test lets time pass. Its database lives in
// a temporary directory.
class RecorderFixture : public ::testing::Test {
protected:
    // A start on a whole minute, so buckets and minutes line up with it.
    static constexpr double startTime = 1'699'999'980;

    static const SeriesKey cpu;
    static const SeriesKey memory;

    void SetUp() override { recorder = makeRecorder({cpu, memory}); }
    // A recorder going away finishes its streams; their last drains must run
    // before the executor goes, or they would keep it (and it them) alive.
    void TearDown() override {
        recorder.reset();
        executor->runUntilIdle();
    }

    std::shared_ptr<HistoryRecorder> makeRecorder(std::vector<SeriesKey> keys);

    // Time passes on every clock at once, in steps, so that the flush timer
    // fires at the time the clocks read.
    void pass(double seconds, double step = 1);
    // Only the wall clock moves: someone set the clock.
    void stepWallClock(double seconds) { clock->advance(seconds); }
    std::uint64_t now() const { return mono->load(); }
    double wall() const { return clock->now(); }

    void start();
    void stop(bool pausing = false);
    void flush();
    HistoryState state();
    void record(std::vector<std::pair<std::int64_t, float>> values);
    std::vector<HistoryEvent> pendingEvents();
    std::optional<EventToken> openEvent(EventKind kind, std::optional<double> at = {},
                                        std::optional<EventPayload> payload = {});

    // A connection of the test's own on the recorder's database.
    std::unique_ptr<Connection> database() { return inspect(location.databaseURL()); }
    std::int64_t query(const std::string& sql) {
        auto db = database();
        return count(*db, sql);
    }

    TempDirectory root;
    HistoryLocation location{root / "Quillmere"};
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FakeWallClock> clock = std::make_shared<FakeWallClock>(startTime);
    std::shared_ptr<std::atomic<std::uint64_t>> mono =
        std::make_shared<std::atomic<std::uint64_t>>(5'000'000'000);
    std::shared_ptr<ManualSamplingTimerFactory> timers =
        std::make_shared<ManualSamplingTimerFactory>(executor);
    std::shared_ptr<FakeClockChanges> clockChanges = std::make_shared<FakeClockChanges>();
    std::shared_ptr<HistoryRecorder> recorder;
};

}  // namespace quillmere::testing
