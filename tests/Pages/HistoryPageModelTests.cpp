/*
 * Checks how stored rows and live recorder readings become the history page's plotted points,
 * events and process summaries, and when the page content objects start, drop or repeat those
 * loads. The base fixture hands one manual executor to the controller, the reader and the page
 * objects, so a read stays queued until a test runs it, and range, focus or visibility can change
 * in between. Time comes from three separate values that the tests move by hand. Two derived
 * fixtures reuse this set-up for the history page and for the list of earlier anomalies.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/HistoryPageModel.h"
#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Pages/HistoryContent.h"
#include "App/Pages/InsightsContent.h"
#include "App/Recording/HistoryController.h"
#include "App/Recording/InsightsController.h"
#include "App/Recording/InsightsFeeds.h"
#include "Store/HistoryJanitor.h"
#include "Store/HistoryLocation.h"
#include "Store/HistoryReader.h"
#include "Store/HistoryRecorder.h"
#include "Store/HistorySchema.h"
#include "tests/Store/StoreTestSupport.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using testing::TempDirectory;

// 2023-11-14 22:00:00 UTC, an even minute since 1970.
constexpr double now = 1'700'000'400;

// The page's time formatter, standing in for the locale's: "UTC 22:05".
std::string utcClock(double seconds) {
    // The remainder is the second within the UTC day, so no time zone of the test machine enters.
    // 1699999500 leaves 79500: 79500 / 3600 is hour 22, and 79500 / 60 = 1325 minutes leaves 5
    // past the hour, giving "UTC 22:05".
    const auto s = static_cast<long>(seconds) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "UTC %02ld:%02ld", s / 3600, (s / 60) % 60);
    return text;
}

// A history controller over a database in a temporary folder, never started:
// every read goes to the stored buckets through the manual executor.
class HistoryPageModelTest : public ::testing::Test, protected testing::SchedulerHarness {
protected:
    // Builds the controller from the shared fakes and then a model with a battery. A test that
    // needs live readings calls controller->start() itself.
    void SetUp() override {
        HistoryController::Dependencies d;
        d.settings = settings;
        d.scheduler = scheduler;
        // The main, loop and erase queues are all the same manual executor. Work therefore runs on
        // the test's thread, in a repeatable order, and stays queued until the test runs it.
        d.main = executor;
        d.location = location;
        d.reader = reader;
        d.janitor = HistoryJanitor::make(location, clock, executor);
        d.timerFactory = timers;
        d.loopQueue = executor;
        d.eraseQueue = executor;
        // The keys the controller passes are ignored. The recorder gets one key for each chart
        // line instead, battery charts included, so a test can look up the handle of a line it
        // wants to feed.
        d.makeRecorder = [this](std::vector<SeriesKey>, HistoryLocation where,
                                std::shared_ptr<const SamplingTimerFactory>) {
            std::vector<SeriesKey> keys;
            for (const auto& group : HistoryChartGroup::groups(true)) {
                for (const auto& line : group.lines) {
                    keys.push_back(line.key);
                }
            }
            HistoryRecorder::Environment environment;
            environment.executor = executor;
            environment.clockChanges = std::make_shared<testing::FakeClockChanges>();
            environment.boot = "test-boot";
            // The monotonic time is read through the fixture at each call, so raising the member
            // later is seen by a recorder that already exists.
            return HistoryRecorder::make(std::move(keys), std::move(where), clock,
                                         [this] { return monotonic; }, timers, environment);
        };
        controller = HistoryController::make(std::move(d));
        model = makeModel(true);
    }
    // The model goes before the controller it was built on. The final run then empties the queue
    // while the clock, the location and the temporary folder still exist, because members are
    // destroyed after TearDown.
    void TearDown() override {
        model.reset();
        controller.reset();
        executor->runUntilIdle();
    }

    std::shared_ptr<HistoryPageModel> makeModel(bool hasBattery) {
        HistoryPageModel::Environment environment;
        // Reads wallNow when asked, so a test can move the page's present between two loads of the
        // same model.
        environment.now = [this] { return wallNow; };
        return std::make_shared<HistoryPageModel>(controller, hasBattery, environment);
    }

    // Seeds the database: the chart series, then `rows` (SQL).
    void database(const std::string& rows) {
        // Creates the file with its schema when it is missing. The series ids are fixed and
        // inserted unconditionally, so call this once per file; tests that add rows later open the
        // location directly.
        auto db = location.openReadWrite(HistoryMigrations(), true);
        // The scale turns stored integers into readings: with 0.0001, a cpu value of 1000 is 0.1.
        // The rollup rows in the tests give series id, bucket start, low, mean, high and number of
        // samples, in that order.
        db->execute(
            "INSERT INTO series (id, metric, field, label, unit, scale) VALUES "
            "(1, 'cpu', 'total', '', 'fraction', 0.0001), "
            "(2, 'thermal', 'pressure', '', 'level', 1), "
            "(3, 'power', 'system', '', 'watts', 0.001);");
        db->execute(rows);
    }

    // Starts a load and runs what is ready. Running until idle does not move the executor's time,
    // so a reload waiting on a delay stays pending, and the task is kept for tests that check or
    // cancel it.
    void load() {
        task = model->load(executor);
        executor->runUntilIdle();
    }

    // Finds a chart by id and returns one of its lines. The reference points into the model's
    // charts, so fetch it again after another load. An unknown chart or index throws, which fails
    // the test rather than reading past the end.
    const HistoryLineData& line(const std::string& chart, std::size_t index = 0) {
        for (const auto& c : model->charts()) {
            if (c.id() == chart) {
                return c.lines.at(index);
            }
        }
        throw std::runtime_error("no chart " + chart);
    }

    // The order of these members matters: the location is built from the folder, the reader from
    // the location and the settings from the defaults, and C++ initialises members in the order
    // they are declared.
    TempDirectory root;
    HistoryLocation location{root / "Quillmere"};
    // Wall time for the recorder and the janitor. The page model does not see it; it reads
    // wallNow, so a test that lets time pass has to move both.
    std::shared_ptr<testing::FakeWallClock> clock = std::make_shared<testing::FakeWallClock>(now);
    std::shared_ptr<HistoryReader> reader = HistoryReader::make(location, executor);
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(defaults);
    std::shared_ptr<HistoryController> controller;
    std::shared_ptr<HistoryPageModel> model;
    std::shared_ptr<HistoryPageModel::Task> task;
    double wallNow = now;
    // Nanoseconds, raised together with the fake clock. A test that adds 15'000'000'000 here also
    // advances the clock by 15 seconds, so that the recorder's two views of time agree.
    std::uint64_t monotonic = 1'000'000'000'000;
};

// The domain is already set before any load, while the loaded flags are still false. A model
// without a battery has one chart group fewer.
TEST_F(HistoryPageModelTest, ANewModelShowsTheLastHourUnloaded) {
    EXPECT_EQ(model->range(), HistoryRange::hour);
    EXPECT_FALSE(model->selection());
    EXPECT_EQ(model->processFocus(), ProcessFocus::wholeRange());
    EXPECT_EQ(model->processRanking(), ProcessRanking::cpu);
    EXPECT_EQ(model->domain(), (DateSpan{dateOfWallSeconds(now - 3600), dateOfWallSeconds(now)}));
    EXPECT_FALSE(model->isLoaded());
    EXPECT_FALSE(model->processesLoaded());
    EXPECT_EQ(model->groups().size(), 11u);
    EXPECT_EQ(makeModel(false)->groups().size(), 10u);
}

// The hour here runs from 1699996800 to 1700000400, so the bucket starting at 1699996700 ends 90
// seconds too early and gives no point.
TEST_F(HistoryPageModelTest, WithoutARecorderTheHourReadsStoredTenSecondBucketsOnce) {
    // Two buckets in the hour, one 50 s after the other (a gap), one before it.
    database(
        "INSERT INTO rollup_10s VALUES (1, 1699996700, 1000, 1000, 1000, 1), "
        "(1, 1699999000, 1000, 2000, 3000, 2), (1, 1699999050, 4000, 4000, 4000, 1);"
        "INSERT INTO event (ts, end_ts, kind, severity) VALUES "
        "(1699999500, NULL, 3, 0), (1699996000, 1699997000, 1, 2), (1699990000, 1699991000, 1, 2);");
    load();
    EXPECT_TRUE(model->isLoaded());
    EXPECT_TRUE(model->hasData());
    EXPECT_TRUE(task->isFinished()) << "no recorder: one reload and done";

    const auto& total = line("cpu");
    ASSERT_EQ(total.points.size(), 2u);
    // The point lies 2.5 seconds after the bucket's start, the middle of a 5 second plot step
    // rather than of the 10 second stored bucket.
    EXPECT_DOUBLE_EQ(wallSeconds(total.points[0].date), 1699999002.5);
    // Stored 1000, 2000 and 3000 times the scale 0.0001 give the low 0.1, the mean 0.2 and the
    // high 0.3. The tolerance allows for rounding in floating point.
    EXPECT_NEAR(total.points[0].value, 0.2, 1e-6);
    EXPECT_NEAR(total.points[0].low, 0.1, 1e-6);
    EXPECT_NEAR(total.points[0].high, 0.3, 1e-6);
    // Segments count unbroken stretches of a line. The second point gets number 1 because of the
    // gap before it, so the chart does not draw a line across missing time.
    EXPECT_EQ(total.points[1].segment, 1);
    EXPECT_TRUE(line("gpu").points.empty());

    // The throttle that began before the window overlaps it; the older one
    // does not. Ordered by start.
    ASSERT_EQ(model->events().size(), 2u);
    EXPECT_EQ(model->events()[0].kind, EventKind::thermalThrottle);
    EXPECT_EQ(model->events()[1].kind, EventKind::wake);
    // A wake is an instant and yields no band. The throttle started at 1699996000, before the
    // domain, so its band is cut off at the domain's lower edge and keeps its own end.
    const auto bands = throttleBands(model->events(), model->domain());
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0], (DateSpan{dateOfWallSeconds(now - 3600), dateOfWallSeconds(1699997000)}));
}

TEST_F(HistoryPageModelTest, TheDayReadsTwoMinuteBuckets) {
    database(
        "INSERT INTO rollup_10s VALUES (1, 1699920000, 1000, 1000, 1000, 1), "
        "(1, 1699920010, 3000, 3000, 3000, 1), (1, 1699920120, 5000, 5000, 5000, 1);");
    model->setRange(HistoryRange::day);
    load();
    const auto& total = line("cpu");
    ASSERT_EQ(total.points.size(), 2u);
    EXPECT_DOUBLE_EQ(wallSeconds(total.points[0].date), 1699920060);
    EXPECT_NEAR(total.points[0].value, 0.2, 1e-6);
    EXPECT_EQ(total.points[1].segment, 0) << "120 s apart is within the 300 s gap limit";
    EXPECT_EQ(model->domain().lower, dateOfWallSeconds(now - 86400));
}

// The database is never created here. A load without a file still counts as loaded and installs
// the full set of charts, so a page can tell "nothing recorded" from "not read yet".
TEST_F(HistoryPageModelTest, NoHistoryFileLoadsEmptyCharts) {
    load();
    EXPECT_TRUE(model->isLoaded());
    EXPECT_FALSE(model->hasData());
    ASSERT_EQ(model->charts().size(), 11u);
    for (const auto& chart : model->charts()) {
        SCOPED_TRACE(chart.id());
        EXPECT_TRUE(chart.isEmpty());
    }
    EXPECT_TRUE(model->events().empty());
    EXPECT_FALSE(location.databaseExists()) << "reading never creates the file";
}

TEST_F(HistoryPageModelTest, ADeletedHistoryEmptiesTheNextLoad) {
    database("INSERT INTO rollup_10s VALUES (1, 1699999000, 1000, 1000, 1000, 1);");
    load();
    ASSERT_TRUE(model->hasData());
    bool deleted = false;
    // The deletion runs on the erase queue and reports back through the callback, so nothing is
    // settled until the executor has run. The following load then reads a history without the old
    // bucket.
    controller->deleteHistory([&] { deleted = true; });
    executor->runUntilIdle();
    ASSERT_TRUE(deleted);
    load();
    EXPECT_FALSE(model->hasData());
    EXPECT_TRUE(model->isLoaded());
}

// The stored bucket lies in both the hour and the day. An empty result therefore shows that the
// answer was refused, not that it had no data.
TEST_F(HistoryPageModelTest, AReloadForARangeTheUserLeftIsDropped) {
    database("INSERT INTO rollup_10s VALUES (1, 1699999000, 1000, 1000, 1000, 1);");
    task = model->load(executor);
    model->setRange(HistoryRange::day);  // while the read awaits the store
    int chartChanges = 0;
    // Registered after the range change, so the counter sees just what the queued read does when
    // it comes back.
    auto token = model->chartsObservers().add(WeakObserver::of(model, [&](HistoryPageModel&) {
        ++chartChanges;
    }));
    executor->runUntilIdle();
    EXPECT_EQ(chartChanges, 0);
    EXPECT_FALSE(model->isLoaded());
    EXPECT_TRUE(model->charts().empty());
}

// The focus holds a copy of the event, and a reload can bring a changed version of it. The test
// ends the event in the file and checks that the focus takes over the new end.
TEST_F(HistoryPageModelTest, AFocusedEventFollowsItsEndedCopyOrFallsBackToTheRange) {
    database("INSERT INTO event (ts, end_ts, kind, severity) VALUES (1699999500, NULL, 1, 2);");
    load();
    ASSERT_EQ(model->events().size(), 1u);
    model->setProcessFocus(ProcessFocus::event(model->events()[0]));
    // Open: reaches the end of the domain, rounded up to a whole minute.
    EXPECT_EQ(model->processWindow(), (WallWindow{1699999500, now}));

    {
        auto db = location.openReadWrite(HistoryMigrations(), true);
        // Ends the throttle at 1699999700, which is 20 seconds past a whole minute. The process
        // window is widened to whole minutes, so its end becomes 1699999740.
        db->execute("UPDATE event SET end_ts = 1699999700;");
    }
    wallNow = now + 30;
    load();
    const auto* focused = model->processFocus().focusedEvent();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->end, 1699999700);
    EXPECT_EQ(model->processWindow(), (WallWindow{1699999500, 1699999740}));

    // By then the throttle has been over for more than eleven minutes. The five-minute load no
    // longer contains it, so there is no event left for the focus to follow.
    model->setRange(HistoryRange::fiveMinutes);
    load();
    EXPECT_EQ(model->processFocus(), ProcessFocus::wholeRange());
}

// Process rows are stored by minute, and a focused time of 1699999030 asks for the minute from
// 1699999020 to 1699999080.
TEST_F(HistoryPageModelTest, ProcessSummariesInstallOnlyForTheWindowStillInFocus) {
    database(
        "INSERT INTO process_name VALUES (1, 'builder');"
        "INSERT INTO process_minute VALUES (1699999020, 1, 6, 3000, 0, 1000);");
    load();
    model->setProcessFocus(ProcessFocus::time(dateOfWallSeconds(1699999030)));
    model->loadProcesses(executor);
    // Moves the focus while the first query is still queued. Without the check on arrival, the
    // processes of one minute would be shown under another.
    model->setProcessFocus(ProcessFocus::time(dateOfWallSeconds(1699998000)));
    executor->runUntilIdle();
    EXPECT_FALSE(model->processesLoaded()) << "the answer for the left window is dropped";

    // Returning to the first minute does not bring the dropped answer back. The processes have to
    // be asked for again.
    model->setProcessFocus(ProcessFocus::time(dateOfWallSeconds(1699999030)));
    model->loadProcesses(executor);
    executor->runUntilIdle();
    EXPECT_TRUE(model->processesLoaded());
    EXPECT_EQ(model->processSummaryWindow(), (WallWindow{1699999020, 1699999080}));
    EXPECT_NE(model->processSummary().minutes, 0);
}

// While a recorder exists, a load of a short range stays alive after its first result and reloads
// when new readings come in. The delay lets a burst of readings share one reload.
TEST_F(HistoryPageModelTest, ShortRangesReadTheRecorderAndReloadTwoSecondsAfterAChange) {
    controller->start();
    executor->runUntilIdle();
    auto recorder = controller->recorder();
    ASSERT_TRUE(recorder);
    const auto handle = recorder->handle({"cpu", "total", "", "fraction", 0.0001});
    ASSERT_TRUE(handle);
    recorder->record({{*handle, 0.25f}}, monotonic);
    executor->runUntilIdle();

    model->setRange(HistoryRange::fiveMinutes);
    load();
    ASSERT_EQ(line("cpu").points.size(), 1u);
    EXPECT_FALSE(task->isFinished()) << "a live load waits for the recorder's changes";

    int reloads = 0;
    auto token = model->chartsObservers().add(WeakObserver::of(model, [&](HistoryPageModel&) {
        ++reloads;
    }));
    // The monotonic time, the recorder's clock and the page's present all move by one second. If
    // they drifted apart, the new reading could be placed outside the window the page shows.
    monotonic += 1'000'000'000;
    clock->advance(1);
    wallNow += 1;
    recorder->record({{*handle, 0.5f}}, monotonic);
    executor->runUntilIdle();
    EXPECT_EQ(reloads, 0) << "nothing before the delay";
    // One millisecond short of the delay and then exactly on it, which pins the reload to two
    // seconds after the change.
    executor->advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(reloads, 0);
    executor->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(reloads, 1);
    // The readings are one second apart and stay separate points. A stored ten-second bucket would
    // have joined them.
    EXPECT_EQ(line("cpu").points.size(), 2u);

    // Cancelling has to cover later changes too: the next reading arrives and more than the delay
    // passes, yet the count stays at 1.
    task->cancel();
    recorder->record({{*handle, 0.75f}}, monotonic + 1'000'000'000);
    executor->advance(std::chrono::seconds(5));
    EXPECT_EQ(reloads, 1) << "a cancelled load reloads no more";
}

// Long ranges combine the file with what the recorder has not written yet. Both can hold data for
// the same stretch of time, and the plot must then show one point, not two.
TEST_F(HistoryPageModelTest, LongRangesMergeStoredAndUnwrittenBucketsIntoOnePlotPoint) {
    // A stored bucket and the recorder's open one fall into the same 30 s plot
    // bucket [now, now + 30); an older stored bucket stands alone.
    database(
        "INSERT INTO rollup_10s VALUES (1, 1699999000, 2000, 2000, 2000, 1), "
        "(1, 1700000410, 1000, 1000, 1000, 1);");
    controller->start();
    executor->runUntilIdle();
    auto recorder = controller->recorder();
    ASSERT_TRUE(recorder);
    const auto handle = recorder->handle({"cpu", "total", "", "fraction", 0.0001});
    ASSERT_TRUE(handle);
    // The reading is taken at now + 15, inside the ten seconds from now + 10 that the stored
    // bucket also covers. The page's present is set later, to now + 25, still within the same 30
    // second plot bucket.
    monotonic += 15'000'000'000;
    clock->advance(15);
    wallNow = now + 25;
    recorder->record({{*handle, 0.5f}}, monotonic);
    executor->runUntilIdle();

    model->setRange(HistoryRange::sixHours);
    load();
    const auto& total = line("cpu");
    ASSERT_EQ(total.points.size(), 2u);
    EXPECT_NEAR(total.points[0].value, 0.2, 1e-6);
    EXPECT_DOUBLE_EQ(wallSeconds(total.points[1].date), now + 15) << "the plot bucket's centre";
    // The mean is weighted by the number of samples. With one sample on each side, (0.1 + 0.5) / 2
    // gives 0.3, while the low and high come from the two different sources.
    EXPECT_NEAR(total.points[1].value, 0.3, 1e-6) << "stored 0.1 and unwritten 0.5, one sample each";
    EXPECT_NEAR(total.points[1].low, 0.1, 1e-6);
    EXPECT_NEAR(total.points[1].high, 0.5, 1e-6);
    EXPECT_EQ(total.points[1].segment, 1) << "1400 s apart breaks the 75 s gap limit";
}

// Covers the seam between file and memory. A short range must take the time before the rings from
// the file, without losing a bucket and without showing the shared one twice.
TEST_F(HistoryPageModelTest, AfterARestartShortRangesShowTheFileBeforeTheRingsBegin) {
    // An earlier run left buckets in the file; this run's rings begin at
    // now + 5, inside the file's last bucket, which the rings hold already.
    database(
        "INSERT INTO rollup_10s VALUES (1, 1699996000, 1000, 1000, 1000, 1), "  // before the hour
        "(1, 1699997400, 9000, 9000, 9000, 1), "                                // in the hour
        "(1, 1700000390, 8000, 8000, 8000, 1), "   // in five minutes, ends as the rings begin
        "(1, 1700000400, 7000, 7000, 7000, 1);");  // this run's, seen by the rings
    controller->start();
    executor->runUntilIdle();
    auto recorder = controller->recorder();
    ASSERT_TRUE(recorder);
    const auto values = [&] {
        std::vector<double> out;
        for (const auto& point : line("cpu").points) {
            // Rounded to one decimal so the lists can be compared exactly. A half is rounded away
            // from zero, so a reading of 0.25 appears as 0.3 below.
            out.push_back(std::round(point.value * 10) / 10);
        }
        return out;
    };

    monotonic += 5'000'000'000;
    clock->advance(5);
    wallNow = now + 5;

    // Nothing recorded yet: the whole window comes from the file.
    load();
    EXPECT_EQ(values(), (std::vector<double>{0.9, 0.8, 0.7}));
    // A live load would otherwise keep waiting for the recorder and could reload while the next
    // steps record or change the range.
    task->cancel();

    const auto handle = recorder->handle({"cpu", "total", "", "fraction", 0.0001});
    ASSERT_TRUE(handle);
    recorder->record({{*handle, 0.25f}}, monotonic);
    executor->runUntilIdle();

    struct Case {
        HistoryRange range;
        std::vector<double> values;
    };
    // The bucket of 0.9 began 3000 seconds before now, so only the hour and the six hours reach
    // it. The hour starts after the bucket of 0.1, which leaves that one to the six hours. The
    // merged last value is (0.7 + 0.25) / 2 = 0.475, shown as 0.5.
    const Case cases[] = {
        {HistoryRange::hour, {0.9, 0.8, 0.3}},
        {HistoryRange::fifteenMinutes, {0.8, 0.3}},
        {HistoryRange::fiveMinutes, {0.8, 0.3}},
        // The long range as it always read: 0.7 stored and 0.25 unwritten merge.
        {HistoryRange::sixHours, {0.1, 0.9, 0.8, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(title(c.range)));
        model->setRange(c.range);
        load();
        EXPECT_EQ(values(), c.values);
        task->cancel();
    }
}

// The hour starts at 1699996800, so the first case misses it by one second. A missing end means
// "still going" for a throttle or an anomaly, but a wake is an instant, and one from before the
// hour stays out.
TEST_F(HistoryPageModelTest, EventsOverlappingTheWindowAreShownOpenOnesReachingNow) {
    struct Case {
        const char* label;
        std::string row;  // ts, end_ts, kind, severity
        bool shown;
    };
    const Case cases[] = {
        {"ended before the hour", "1699990000, 1699996799, 1, 2", false},
        {"began before, ended inside", "1699990000, 1699997000, 1, 2", true},
        {"began before, still open", "1699990000, NULL, 1, 2", true},
        {"open anomaly from yesterday afternoon", "1699950000, NULL, 6, 1", true},
        {"an instant inside", "1699999000, NULL, 3, 0", true},
        {"an instant before", "1699996000, NULL, 3, 0", false},
    };
    // No rows of its own: this creates the schema, and each case then replaces the one event in
    // the file.
    database("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing::inspect(location.databaseURL())
            ->execute("DELETE FROM event; INSERT INTO event (ts, end_ts, kind, severity) VALUES (" +
                      c.row + ");");
        load();
        EXPECT_EQ(model->events().size(), c.shown ? 1u : 0u);
    }
}

// The file is marked as version 3, one above the 2 that the controller reports as its own. The
// controller goes read-only instead of refusing, so stored history can still be shown.
TEST_F(HistoryPageModelTest, ANewerFileIsReadButNeverWritten) {
    database(
        "INSERT INTO rollup_10s VALUES (1, 1699999000, 1000, 1000, 1000, 1);"
        "INSERT INTO event (ts, end_ts, kind, severity) VALUES (1699999500, NULL, 3, 0);"
        "PRAGMA user_version = 3;");
    controller->start();
    executor->runUntilIdle();
    ASSERT_EQ(controller->state(), HistoryState::readOnly(3, 2));
    auto recorder = controller->recorder();
    ASSERT_TRUE(recorder) << "readings stay in memory";
    const auto handle = recorder->handle({"cpu", "total", "", "fraction", 0.0001});
    ASSERT_TRUE(handle);
    recorder->record({{*handle, 0.5f}}, monotonic);
    executor->runUntilIdle();

    model->setRange(HistoryRange::fiveMinutes);
    load();
    // The stored bucket is 1400 seconds old, outside the five minutes, so the one point here can
    // only be the reading in memory.
    ASSERT_EQ(line("cpu").points.size(), 1u) << "the live range shows the recorder";
    EXPECT_NEAR(line("cpu").points[0].value, 0.5, 1e-6);

    task->cancel();
    model->setRange(HistoryRange::day);
    load();
    EXPECT_EQ(line("cpu").points.size(), 2u) << "what the newer file holds and the unwritten bucket";
    ASSERT_EQ(model->events().size(), 1u);
    EXPECT_EQ(model->events()[0].kind, EventKind::wake);
    // Reads the file directly, past the controller, to see that its version mark is unchanged.
    EXPECT_EQ(testing::inspect(location.databaseURL())->scalarInt("PRAGMA user_version"),
              std::optional<std::int64_t>(3));
}

// Process data is kept by minute, so a focus on a time or an event is widened to whole minutes.
// These cases call the function directly and need no database.
TEST(HistoryProcessWindowTests, WindowsOfEachFocus) {
    const double noon = 1'700'006'400;  // an even minute
    // The domain ends 5 seconds past a minute on purpose. An open throttle rounds that end up to
    // noon + 3660, while the whole range passes it on unrounded as noon + 3605.
    const DateSpan domain{dateOfWallSeconds(noon - 3600), dateOfWallSeconds(noon + 3605)};
    const auto event = [](EventKind kind, double start, std::optional<double> end) {
        HistoryEvent e;
        e.kind = kind;
        e.start = start;
        e.end = end;
        return ProcessFocus::event(e);
    };
    struct Case {
        const char* label;
        ProcessFocus focus;
        HistoryRange range;
        WallWindow window;
    };
    const Case cases[] = {
        {"time in the hour: its minute", ProcessFocus::time(dateOfWallSeconds(noon + 30)),
         HistoryRange::hour, {noon, noon + 60}},
        {"time in the day: the even two minutes", ProcessFocus::time(dateOfWallSeconds(noon + 70)),
         HistoryRange::day, {noon, noon + 120}},
        {"instant: the minute before and its own", event(EventKind::wake, noon + 940, std::nullopt),
         HistoryRange::hour, {noon + 840, noon + 960}},
        {"instant with an end is still an instant", event(EventKind::sleep, noon + 940, noon + 2000),
         HistoryRange::hour, {noon + 840, noon + 960}},
        {"throttle over two minutes", event(EventKind::thermalThrottle, noon + 940, noon + 1025),
         HistoryRange::hour, {noon + 900, noon + 1080}},
        {"short throttle: one minute", event(EventKind::thermalThrottle, noon + 940, noon + 950),
         HistoryRange::hour, {noon + 900, noon + 960}},
        {"open throttle: to the domain's end, whole minute",
         event(EventKind::thermalThrottle, noon + 940, std::nullopt), HistoryRange::hour,
         {noon + 900, noon + 3660}},
        {"whole range: the domain", ProcessFocus::wholeRange(), HistoryRange::hour,
         {noon - 3600, noon + 3605}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(processWindow(c.focus, c.range, domain), c.window);
    }
}

// An event gains an end, and perhaps a new severity, while it is followed, so these cannot be part
// of its identity. The start counts by whole second: 100.2 and 100.9 match, 101 does not.
TEST(HistoryEventMatchTests, SameEventIgnoresEndSeverityRowAndFractionOfTheStart) {
    HistoryEvent open;
    open.kind = EventKind::anomaly;
    open.start = 100.2;
    open.series = SeriesKey{"cpu", "total", "", "fraction", 0.0001};
    open.payload = EventPayload::make("cpu-anomaly");
    HistoryEvent ended = open;
    ended.start = 100.9;
    ended.end = 160;
    ended.severity = 3;
    ended.row = 7;
    EXPECT_TRUE(sameHistoryEvent(open, ended));

    // Each copy differs from the open event in a single field, so a failure points at the
    // comparison that went missing.
    HistoryEvent otherTag = open;
    otherTag.payload = EventPayload::make("power-anomaly");
    HistoryEvent otherSecond = open;
    otherSecond.start = 101;
    HistoryEvent noSeries = open;
    noSeries.series.reset();
    for (const auto* other : {&otherTag, &otherSecond, &noSeries}) {
        EXPECT_FALSE(sameHistoryEvent(open, *other));
    }
}

// Hands the points straight to the model, without a file or a load. The results fit a peak taken
// to the nearest whole level: 0.4 gives no text, 0.5 is already "Moderate", and 4.6 lies beyond
// the named levels.
TEST_F(HistoryPageModelTest, ThermalReadingNamesThePeakLevel) {
    struct Case {
        double peak;
        std::optional<std::string> text;
    };
    const Case cases[] = {{0.4, std::nullopt}, {0.5, "Moderate"}, {2, "Heavy"}, {4.6, "\xE2\x80\x94"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peak);
        PointsBySeries points;
        points[{"thermal", "pressure", "", "level", 1.0}] = {
            {now - 100, 0, static_cast<float>(c.peak), static_cast<float>(c.peak), 1}};
        model->apply(points, {}, HistoryRange::hour, now - 3600, now);
        // The reading at now - 100 lies inside this window. The next one ends at now - 300,
        // contains no reading, and so gives no text whatever the peak.
        EXPECT_EQ(model->readings({now - 120, now - 60}).thermalPressure, c.text);
        EXPECT_FALSE(model->readings({now - 600, now - 300}).thermalPressure);
    }
}

// The fraction in the picked time must survive: the focus keeps the exact time, and rounding to
// minutes happens later, when the window is worked out.
TEST_F(HistoryPageModelTest, ResetFocusTakesTheSelectedTimeOrTheRange) {
    model->resetProcessFocus();
    EXPECT_EQ(model->processFocus(), ProcessFocus::wholeRange());
    const auto picked = dateOfWallSeconds(now - 77.25);
    model->setSelection(picked);
    model->resetProcessFocus();
    EXPECT_EQ(model->processFocus(), ProcessFocus::time(picked));
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// The page's side of the loads: what runs while the window shows, what a
// range change supersedes, how the focus follows the selection.
class HistoryContentTest : public HistoryPageModelTest {
protected:
    // The announcement callback writes to the fixture's list, so a test can check what was said
    // and how often. Times in the texts come from utcClock, which makes them the same on every
    // machine.
    std::shared_ptr<HistoryContent> makeContent(bool visible) {
        return HistoryContent::make(
            model, settings, executor, visible,
            [this](const std::string& text) { spoken.push_back(text); }, utcClock);
    }
    std::vector<std::string> spoken;
};

TEST_F(HistoryContentTest, LoadsRunOnlyWhileVisibleAndARangeChangeSupersedesTheChartLoad) {
    database("INSERT INTO rollup_10s VALUES (1, 1699998000, 1000, 2000, 3000, 10);");
    auto content = makeContent(false);
    executor->runUntilIdle();
    EXPECT_FALSE(content->chartLoad());
    EXPECT_FALSE(model->isLoaded()) << "a hidden window reads nothing";
    EXPECT_EQ(content->processLoadsStarted(), 0);

    // Becoming visible starts the load within this call, so there is a task at once, though its
    // read is still queued.
    content->setVisible(true);
    ASSERT_TRUE(content->chartLoad());
    EXPECT_FALSE(model->isLoaded()) << "the read waits on the reader's queue";
    executor->runUntilIdle();
    EXPECT_TRUE(model->isLoaded());
    EXPECT_EQ(line("cpu").points.size(), 1u);
    const int processLoads = content->processLoadsStarted();
    EXPECT_GE(processLoads, 1);

    // A new range while a read is under way: the old load is cancelled and
    // its answer dropped; the new one installs the day.
    location.openReadWrite(HistoryMigrations(), true)
        ->execute("INSERT INTO rollup_10s VALUES (1, 1699950000, 1000, 2000, 3000, 10);");
    // Keeps the old task, because the content replaces its own as soon as the range changes. The
    // old one has to be finished before the executor runs again.
    auto first = content->chartLoad();
    model->setRange(HistoryRange::sixHours);
    EXPECT_TRUE(first->isFinished());
    model->setRange(HistoryRange::day);
    executor->runUntilIdle();
    EXPECT_EQ(line("cpu").points.size(), 2u) << "the day, not six hours";
    EXPECT_GT(content->processLoadsStarted(), processLoads) << "a new window loads its processes";

    content->setVisible(false);
    EXPECT_FALSE(content->chartLoad());
}

// The focus is checked right after each call, without running the executor, so it has to change
// within the call. A range change drops a focused time, which might lie outside the new range.
TEST_F(HistoryContentTest, TheFocusFollowsTheSelectionAndTheRange) {
    auto content = makeContent(true);
    executor->runUntilIdle();
    const auto date = dateOfWallSeconds(now - 600.5);
    model->setSelection(date);
    EXPECT_EQ(model->processFocus(), ProcessFocus::time(date));
    model->setSelection(std::nullopt);
    EXPECT_EQ(model->processFocus(), ProcessFocus::time(date)) << "clearing keeps the focus";
    model->setRange(HistoryRange::fiveMinutes);
    EXPECT_EQ(model->processFocus(), ProcessFocus::wholeRange());
    model->setSelection(date);
    content->focusWholeRange();
    EXPECT_FALSE(model->selection());
    EXPECT_EQ(model->processFocus(), ProcessFocus::wholeRange());
}

// The pointer over a chart only reads: its time moves the readouts, and
// leaving the chart gives them back to the selection. A click or a key picks.
TEST_F(HistoryContentTest, AHoverMovesOnlyTheReadoutsAndAClickOrAKeySelects) {
    auto content = makeContent(true);
    executor->runUntilIdle();
    const int processLoads = content->processLoadsStarted();
    const auto hovered = dateOfWallSeconds(now - 1200);

    content->hoverAt(hovered);
    executor->runUntilIdle();
    EXPECT_EQ(content->readoutTime(), hovered);
    EXPECT_FALSE(model->selection()) << "a hover selects nothing";
    EXPECT_EQ(model->processFocus(), ProcessFocus::wholeRange());
    EXPECT_EQ(content->processLoadsStarted(), processLoads) << "nor loads another window";
    content->hoverAt(std::nullopt);
    EXPECT_FALSE(content->readoutTime()) << "leaving the chart reads the latest values again";

    const auto clicked = dateOfWallSeconds(now - 600);
    content->selectAt(clicked);
    EXPECT_EQ(model->selection(), clicked);
    EXPECT_EQ(model->processFocus(), ProcessFocus::time(clicked));
    content->hoverAt(hovered);
    EXPECT_EQ(content->readoutTime(), hovered);
    content->hoverAt(std::nullopt);
    EXPECT_EQ(content->readoutTime(), clicked) << "the selection stays when the pointer leaves";
    EXPECT_EQ(model->processFocus(), ProcessFocus::time(clicked));
    content->selectAt(std::nullopt);
    EXPECT_FALSE(model->selection());
}

// The arrow keys step by a 120th of the shown hour (30 s), from its end
// when nothing is selected, and never leave it.
TEST_F(HistoryContentTest, ArrowKeysStepTheSelectionWithinTheDomain) {
    auto content = makeContent(false);
    model->apply({}, {}, HistoryRange::hour, now - 3600, now);
    const struct {
        const char* name;
        std::optional<double> from;  // seconds before now; none: nothing selected
        int steps;
        double to;  // seconds before now
    } cases[] = {
        {"left from nothing starts at the end", std::nullopt, -1, 30},
        {"right from nothing stays at the end", std::nullopt, 1, 0},
        {"two steps left", 600, -2, 660},
        {"right at the end stays", 10, 1, 0},
        {"left at the start stays", 3590, -1, 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setSelection(c.from ? std::optional(dateOfWallSeconds(now - *c.from))
                                   : std::nullopt);
        content->stepSelection(c.steps);
        ASSERT_TRUE(model->selection());
        // Compared with a tolerance of a millisecond, as the time has been converted to a date and
        // back.
        EXPECT_NEAR(wallSeconds(*model->selection()), now - c.to, 1e-3);
    }
}

// The explanation draws on the process summary of the event's minutes, which arrives later. The
// content has to remember that an announcement is due and forget it once it has been made.
TEST_F(HistoryContentTest, APickedEventIsSpokenOnceWhenItsExplanationArrives) {
    database(
        "INSERT INTO event (ts, end_ts, kind, severity) VALUES (1699999200, 1699999500, 1, 2);");
    auto content = makeContent(true);
    executor->runUntilIdle();
    ASSERT_EQ(model->events().size(), 1u);
    // A copy, since a later load may replace the model's list while the test still needs the
    // event.
    const HistoryEvent event = model->events().front();

    content->selectEvent(event);
    EXPECT_TRUE(spoken.empty()) << "not before the summary of its minutes is in";
    executor->runUntilIdle();
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken.front(), model->explanation(utcClock)->text());
    // The spoken times are those of the page's formatter.
    EXPECT_NE(spoken.front().find("UTC "), std::string::npos) << spoken.front();

    content->selectEvent(event);
    executor->runUntilIdle();
    EXPECT_EQ(spoken.size(), 1u) << "the focused event again is not spoken twice";
    EXPECT_FALSE(content->announcesExplanation());
}

// Turning recording on has to do both: store the setting, so that it lasts, and start the
// controller, which shows in the new recorder. Comparing the recorder pointers reveals a second
// start.
TEST_F(HistoryContentTest, TurningOnRecordingStoresTheSettingAndStartsOnce) {
    settings->setHistoryEnabled(false);
    auto content = makeContent(true);
    content->turnOnRecording();
    executor->runUntilIdle();
    EXPECT_TRUE(settings->historyEnabled());
    EXPECT_EQ(defaults->storedValue("history.enabled"), std::optional<UserDefaults::Value>(true));
    const auto recorder = controller->recorder();
    EXPECT_TRUE(recorder);
    content->turnOnRecording();
    EXPECT_EQ(controller->recorder(), recorder) << "already on: nothing happens";
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// The Insights & Alerts page's earlier anomalies: what history recorded in
// the 24 hours before the insights controller started, read from a real
// database while the window shows and recording is on.
class InsightsContentTest : public HistoryPageModelTest {
protected:
    // The base set-up runs first, because the settings and the controller must be ready. The
    // insights controller's date is fixed at now, which therefore counts as its start and as the
    // end of the 24 hours listed.
    void SetUp() override {
        HistoryPageModelTest::SetUp();
        InsightsController::Environment environment;
        environment.main = executor;
        environment.monotonic = [this] { return monotonic; };
        environment.currentDate = [] { return now; };
        insights = InsightsController::make(InsightsFeeds{}, settings, true, nullptr, environment);
        settings->setHistoryEnabled(true);
    }
    // The insights controller is released first, while the executor and settings it was given are
    // still in use by the base fixture.
    void TearDown() override {
        insights.reset();
        HistoryPageModelTest::TearDown();
    }

    std::shared_ptr<InsightsContent> makeContent(bool visible) {
        auto content = InsightsContent::make(insights, controller, executor, visible);
        return content;
    }
    static std::vector<std::string> tags(const std::vector<HistoryEvent>& events) {
        std::vector<std::string> result;
        for (const auto& e : events) {
            // An event without a payload leaves a dash, so it keeps its place and the order of the
            // whole list can be compared.
            result.push_back(e.payload ? e.payload->tag() : "-");
        }
        return result;
    }

    std::shared_ptr<InsightsController> insights;
};

// The list covers 1699914000 up to 1700000400. Sorted by start, the three that remain are those
// from 1699990000, 1699950000 and 1699920000. One has no payload and is still listed.
TEST_F(InsightsContentTest, EarlierListsTheDaysAnomaliesBeforeStartNewestFirst) {
    // now = the controller's start. Anomalies (kind 6) of the day before, one
    // from two days ago, one begun after start, and a throttle that is no
    // anomaly.
    database(
        "INSERT INTO event (ts, end_ts, kind, severity, payload) VALUES "
        "(1699920000, 1699920600, 6, 1, '{\"tag\":\"cpu-anomaly\"}'), "
        "(1699990000, NULL, 6, 2, '{\"tag\":\"process-memory-leak\"}'), "
        "(1699950000, 1699950300, 6, 7, NULL), "
        "(1699800000, 1699800300, 6, 1, '{\"tag\":\"power-anomaly\"}'), "
        "(1700000500, NULL, 6, 1, '{\"tag\":\"fan-spin-up\"}'), "
        "(1699990000, 1699990100, 1, 2, NULL);");
    auto content = makeContent(true);
    EXPECT_TRUE(content->earlier().empty()) << "the read waits on the reader's queue";
    executor->runUntilIdle();
    EXPECT_EQ(tags(content->earlier()),
              (std::vector<std::string>{"process-memory-leak", "-", "cpu-anomaly"}));
    for (const auto& event : content->earlier()) {
        EXPECT_EQ(event.kind, EventKind::anomaly);
    }
}

// Each case takes away one of the three conditions and keeps the other two, so every condition is
// shown to be enough on its own to empty the list.
TEST_F(InsightsContentTest, NothingIsListedHiddenWithoutRecordingOrWithoutAFile) {
    struct Case {
        const char* label;
        bool visible;
        bool recording;
        bool file;
    };
    const Case cases[] = {
        {"window hidden", false, true, true},
        {"recording off", true, false, true},
        {"no history file yet", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The second case reuses the file of the first, as seeding it again would insert the same
        // series ids twice. The case without a file comes last and removes the whole folder.
        if (c.file && !location.databaseExists()) {
            database(
                "INSERT INTO event (ts, end_ts, kind, severity, payload) VALUES "
                "(1699990000, NULL, 6, 2, '{\"tag\":\"cpu-anomaly\"}');");
        }
        if (!c.file && location.databaseExists()) {
            std::filesystem::remove_all(location.directory());
        }
        settings->setHistoryEnabled(c.recording);
        auto content = makeContent(c.visible);
        executor->runUntilIdle();
        EXPECT_TRUE(content->earlier().empty());
    }
}

// A read belongs to the visibility and recording state it was started for. The state changes while
// the read is queued, and its answer must neither fill the list nor notify the observers.
TEST_F(InsightsContentTest, AnAnswerForAnOldKeyIsDroppedAndHidingEmptiesTheList) {
    database(
        "INSERT INTO event (ts, end_ts, kind, severity, payload) VALUES "
        "(1699990000, NULL, 6, 2, '{\"tag\":\"cpu-anomaly\"}');");
    auto content = makeContent(true);
    int changes = 0;
    auto token = content->observers().add(WeakObserver::of(content, [&](InsightsContent&) {
        ++changes;
    }));
    // Recording goes off while the first read is on the reader's queue.
    settings->setHistoryEnabled(false);
    executor->runUntilIdle();
    EXPECT_TRUE(content->earlier().empty()) << "the answer belongs to the old key";
    EXPECT_EQ(changes, 0);

    // Switching recording back on starts a new read by itself, and its answer counts as the first
    // change.
    settings->setHistoryEnabled(true);
    executor->runUntilIdle();
    ASSERT_EQ(content->earlier().size(), 1u);
    EXPECT_EQ(changes, 1);
    // Hiding empties the list within the call, with no executor run, and tells the observers so.
    content->setVisible(false);
    EXPECT_TRUE(content->earlier().empty());
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace quillmere
