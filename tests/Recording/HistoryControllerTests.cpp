/*
 * Drives a history controller by hand and checks what it reports, logs, writes to settings and
 * stores on disk. Readings go in through scripts that the test fills or fails, tick() has the
 * samplers take them, and the values are read back through the harness or the history reader. Much
 * of what a controller call does is queued on the manual executor, so a check placed before run()
 * covers what must happen at once, and one after it covers what may come later. Tests that read
 * recorded values first point the harness's `recorder` at the controller's current one, since the
 * controller replaces or drops its recorder as recording goes on and off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <chrono>
#include <memory>
#include <vector>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Recording/HistoryController.h"
#include "App/Recording/ProcessActivityRecording.h"
#include "App/Recording/RecordedMetricCatalog.h"
#include "App/Recording/RecordedSeries.h"
#include "Platform/RecordingSinks.h"
#include "Platform/SerialQueue.h"
#include "Store/HistoryQueries.h"
#include "tests/Recording/FakeSystemEvents.h"
#include "tests/Recording/RecordingHarness.h"
#include "tests/Support/TestObserver.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::writeFile;
using testing::FakeSystemEvents;
using testing::RecordingHarness;
using testing::Script;
using testing::ScriptedProvider;

using MemoryFake = ScriptedProvider<MemoryUsage, MetricID::memory>;
using ProcessFake = ScriptedProvider<ProcessSample, MetricID::processes>;

// A reading at normal pressure in which `used` is the number to look for: memory(4000) is expected
// back as the single value 4000 of the memoryUsed series. Fields not set here keep their defaults.
MemoryUsage memory(std::uint64_t used) {
    MemoryUsage usage;
    usage.used = used;
    usage.pressure = MemoryPressure::normal;
    return usage;
}

// A sample with a single process. The name is what the tests look up later: listing("make") has to
// give a tally under "make".
ProcessSample listing(const char* name) {
    ProcessSample sample;
    // The listing has to be there before its rows can be set through the arrow below.
    sample.listing = ProcessListing{};
    ProcessRow row;
    row.pid = 10;
    row.name = name;
    row.cpu = 0.9f;
    sample.listing->rows = {row};
    return sample;
}

// A controller over the scheduler harness: recorders, janitor, reader and
// loops all on the one manual executor, with one scripted memory entry as
// its catalogue and a scripted process loop.
class HistoryControllerTest : public ::testing::Test, protected RecordingHarness {
protected:
    HistoryControllerTest() : RecordingHarness({}) {}

    void SetUp() override { controller = makeController(); }
    // The controller goes first, then the queue is drained, so work it left behind still runs
    // while the fixture's fields exist. The callbacks handed to the controller capture the fixture
    // itself.
    void TearDown() override {
        controller.reset();
        executor->runUntilIdle();
    }

    // Without arguments the recorder shares the manual executor and the catalogue is the one
    // scripted memory entry. A test may call this again to replace the controller from SetUp, as
    // long as it has not started that one.
    std::shared_ptr<HistoryController> makeController(
        std::shared_ptr<Executor> recorderQueue = nullptr,
        std::optional<std::vector<RecordedMetric>> metrics = std::nullopt) {
        HistoryController::Dependencies d;
        d.settings = settings;
        d.scheduler = scheduler;
        d.main = executor;
        d.location = location;
        // The factory holds its own reference to the script, so each provider it makes reads the
        // same one, and a value pushed after the controller was built still reaches the sampler.
        d.metrics = metrics ? std::move(*metrics)
                            : std::vector{RecordedMetric::make<MemoryFake>(
                                  [script = memoryScript] { return MemoryFake{script}; },
                                  RecordedMetricCatalog::memory())};
        d.reader = reader;
        // The janitor shares the test's clock and location, so advancing the clock is enough to
        // make the recorded files old.
        d.janitor = HistoryJanitor::make(location, clock, executor);
        d.timerFactory = timers;
        d.systemEvents = events;
        d.loopQueue = executor;
        d.eraseQueue = executor;
        // Stands in for the making of real recorders. The timer factory the controller passes is
        // ignored: the recorder gets the test's timers, or none when it has a queue of its own.
        d.makeRecorder = [this, recorderQueue](std::vector<SeriesKey> keys, HistoryLocation where,
                                               std::shared_ptr<const SamplingTimerFactory>) {
            HistoryRecorder::Environment environment;
            environment.executor = recorderQueue ? recorderQueue : executor;
            environment.clockChanges = clockChanges;
            environment.boot = "test-boot";
            // Taking the location also clears it, so a bad location spoils one recorder and the
            // next goes back to the place the controller asked for.
            if (nextLocation) {
                where = *std::exchange(nextLocation, std::nullopt);
            }
            auto made = HistoryRecorder::make(
                std::move(keys), std::move(where), clock, [] { return MonotonicClock::now(); },
                recorderQueue ? nullptr : timers, environment);
            recorders.push_back(made);
            return made;
        };
        // The loop runs on the manual executor and shares `demand` with the test, so
        // demand->isClaimed() shows whether per-process recording is running.
        d.startProcessLoop = [this](std::shared_ptr<Scheduler> s,
                                    std::shared_ptr<HistoryRecorder> r) {
            return recordProcessActivity<ProcessFake>(
                std::move(s), std::move(r), [script = processScript] { return ProcessFake{script}; },
                executor, demand);
        };
        return HistoryController::make(std::move(d));
    }

    void run() { executor->runUntilIdle(); }

    // Finds the timer by its label, and is empty if none was made. Whether the controller still
    // holds one is a different question, put to hasUpkeepTimer().
    std::shared_ptr<testing::ManualSamplingTimer> upkeepTimer() {
        return timers->lastTimer("history.upkeep");
    }

    // Recorded with the current recorder, or with none.
    std::vector<EventKind> eventKinds() {
        std::vector<EventKind> kinds;
        // After recording is switched off the controller has no recorder, so the last one made is
        // asked instead. That is how the pause noted on the way out can still be read.
        if (controller->recorder()) {
            recorder = controller->recorder();
        } else if (!recorders.empty()) {
            recorder = recorders.back();
        }
        for (const auto& e : events_()) {
            kinds.push_back(e.kind);
        }
        return kinds;
    }
    // The field `events` below hides the harness's method of the same name, so the call has to
    // name the base class.
    std::vector<HistoryEvent> events_() { return RecordingHarness::events(); }

    // Must stay above `settings`, whose initializer uses it: fields are built in the order they
    // are declared.
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(defaults);
    std::shared_ptr<Script<MemoryUsage>> memoryScript = std::make_shared<Script<MemoryUsage>>();
    std::shared_ptr<Script<ProcessSample>> processScript =
        std::make_shared<Script<ProcessSample>>();
    std::shared_ptr<ProcessListDemand> demand = ProcessListDemand::make();
    std::shared_ptr<FakeSystemEvents> events = std::make_shared<FakeSystemEvents>();
    // In the order they were made. Holding them here keeps a recorder alive after the controller
    // has let go of it, and the size tells how many starts really made one.
    std::vector<std::shared_ptr<HistoryRecorder>> recorders;
    // Where the next recorder records, once; by default the test's location.
    std::optional<HistoryLocation> nextLocation;
    std::shared_ptr<HistoryController> controller;
    LogCapture logs;
};

// Both calls come before any queued work has run, so the second must be turned away by what the
// first set at once. One recorder and one log line show that it was.
TEST_F(HistoryControllerTest, StartsOnceAndMirrorsTheRecordersState) {
    controller->start();
    controller->start();
    run();
    EXPECT_EQ(recorders.size(), 1u);
    EXPECT_TRUE(controller->state().isRecording());
    const auto messages = logs.messages("history");
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "History recording on"), 1);
    // One catalogue entry stands for three series, and the order counts in this comparison.
    EXPECT_EQ(controller->keys(), (std::vector<SeriesKey>{RecordedSeries::memoryUsed,
                                                          RecordedSeries::memoryCompressed,
                                                          RecordedSeries::memoryPressure}));

    memoryScript->push(memory(4000));
    tick();
    recorder = controller->recorder();
    EXPECT_EQ(values(RecordedSeries::memoryUsed), (std::vector<float>{4000}));
}

// Why a series gets no readings here: the sampler's unavailable reason for
// every series of its entry, from its reading on, kept while recording is
// off, gone once the sampler reads again.
TEST_F(HistoryControllerTest, KeepsTheUnavailableReasonOfEachSeriesUntilItsSamplerReads) {
    const std::string reason = "Memory is not available on this computer";
    int changes = 0;
    auto token =
        controller->unavailableReasonsValue().observe(testing::whileTestRuns([&] { ++changes; }));
    EXPECT_TRUE(controller->unavailableReasons().empty());
    controller->start();
    memoryScript->fail(reason);
    tick();
    EXPECT_EQ(controller->unavailableReasons(),
              (HistoryController::UnavailableReasons{{RecordedSeries::memoryUsed, reason},
                                                     {RecordedSeries::memoryCompressed, reason},
                                                     {RecordedSeries::memoryPressure, reason}}));
    EXPECT_EQ(changes, 1) << "told once, with every series of the entry";

    controller->stop(true);
    run();
    EXPECT_EQ(controller->unavailableReasons().size(), 3u) << "it is about the machine";
    controller->start();
    // One good reading of the entry clears all three reasons together, though the restart alone is
    // not what is being checked.
    memoryScript->push(memory(1000));
    tick();
    EXPECT_TRUE(controller->unavailableReasons().empty());
}

// Recording off, the page still says why a series has no readings here: one
// reading of each sampler tells it, and nothing is recorded.
TEST_F(HistoryControllerTest, WithRecordingOffOneReadingSaysWhyASeriesHasNone) {
    const std::string reason = "Memory is not available on this computer";
    controller->readAvailability();
    tick();  // not ready yet: nothing is known
    EXPECT_TRUE(controller->unavailableReasons().empty());
    memoryScript->fail(reason);
    tick();
    EXPECT_EQ(controller->unavailableReasons(),
              (HistoryController::UnavailableReasons{{RecordedSeries::memoryUsed, reason},
                                                     {RecordedSeries::memoryCompressed, reason},
                                                     {RecordedSeries::memoryPressure, reason}}));
    EXPECT_TRUE(recorders.empty());

    // That one reading was all: a later value is not taken until recording
    // starts, and then the loop clears the reason.
    memoryScript->push(memory(1000));
    tick();
    EXPECT_EQ(controller->unavailableReasons().size(), 3u);
    controller->start();
    tick();
    EXPECT_TRUE(controller->unavailableReasons().empty());
}

// The catalogue's series this system never fills (thermal pressure) carry
// their reason from the start, and keep it whether their sampler reads the
// other series or cannot read at all.
TEST_F(HistoryControllerTest, ASeriesTheSystemNeverFillsKeepsItsOwnReason) {
    using Thermal = ScriptedProvider<ThermalStatus, MetricID::thermal>;
    auto script = std::make_shared<Script<ThermalStatus>>();
    // Replaces the controller from SetUp, which was never started, with one whose sole entry is
    // the thermal one.
    controller = makeController(
        nullptr, std::vector{RecordedMetric::make<Thermal>([script] { return Thermal{script}; },
                                                           RecordedMetricCatalog::thermal())});
    const HistoryController::UnavailableReasons pressure{
        {RecordedSeries::thermalPressure, "Thermal pressure is not available on this computer"}};
    EXPECT_EQ(controller->unavailableReasons(), pressure);
    controller->start();
    ThermalStatus status;
    status.isThrottling = false;
    script->push(status);
    tick();
    EXPECT_EQ(controller->unavailableReasons(), pressure);
    // A different text from the series' own reason. The comparison is with the whole map, so this
    // text must neither replace the reason nor appear beside it.
    script->fail("Thermal state is not available on this computer");
    tick();
    EXPECT_EQ(controller->unavailableReasons(), pressure);
    // The app's own catalogue says the same before anything records.
    auto live = HistoryController::make(
        {settings, scheduler, executor, location, RecordedMetric::catalog(false)});
    // This controller is never started, so the reason has to be there from construction. Equality
    // also means that no other series of the app's catalogue carries one up front.
    EXPECT_EQ(live->unavailableReasons(), pressure);
}

TEST_F(HistoryControllerTest, StopWithoutRecordingAndUnchangedSettingsDoNothing) {
    controller->stop(true);
    // Counted after stop(), so the comparison below is about the two setters. Both settings are
    // off already, and setting them to off again must write nothing and queue no upkeep.
    const int writes = defaults->writes();
    controller->setEnabled(false);
    controller->setProcessAttribution(false);
    run();
    EXPECT_EQ(defaults->writes(), writes);
    EXPECT_TRUE(logs.messages("history").empty());
    EXPECT_TRUE(recorders.empty());
    EXPECT_FALSE(upkeepTimer());
}

TEST_F(HistoryControllerTest, TurningRecordingOffNotesAPauseAndStartsTheHourlyUpkeep) {
    controller->setEnabled(true);
    run();
    EXPECT_TRUE(settings->historyEnabled());
    memoryScript->push(memory(4000));
    tick();

    controller->setEnabled(false);
    // State and recorder change at once, before run(). The pause event, the log line and the
    // upkeep timer are checked after the queue has run.
    EXPECT_TRUE(controller->state().isStopped());
    EXPECT_FALSE(controller->recorder());
    run();
    EXPECT_FALSE(settings->historyEnabled());
    EXPECT_TRUE(activeMetrics().empty());
    EXPECT_EQ(eventKinds(), (std::vector<EventKind>{EventKind::recordingPaused}));
    EXPECT_TRUE(logs.contains(LogLevel::info, "History recording off"));

    ASSERT_TRUE(upkeepTimer());
    const auto armings = upkeepTimer()->armings();
    ASSERT_EQ(armings.size(), 1u);
    EXPECT_EQ(armings[0].interval, Duration(3600s));
    // The leeway is 15% of the interval: 0.15 × 3600 s = 540 s.
    EXPECT_EQ(armings[0].leeway, Duration(540s));
}

TEST_F(HistoryControllerTest, UpkeepStartsNoTimerWithoutHistoryFiles) {
    controller->enqueueUpkeep();
    run();
    EXPECT_FALSE(upkeepTimer());
    EXPECT_FALSE(controller->hasUpkeepTimer());
}

TEST_F(HistoryControllerTest, AnUpkeepThatLeavesNoFilesStopsTheTimerAndBumpsTheGeneration) {
    controller->setEnabled(true);
    run();
    controller->setEnabled(false);
    run();
    ASSERT_TRUE(controller->hasUpkeepTimer());
    // No reading was pushed: switching recording on and off is enough to leave files for the
    // upkeep to remove.
    ASSERT_TRUE(location.hasHistory());

    clock->advance(2 * 86400);  // everything is older than a day now
    upkeepTimer()->fireNow();
    run();
    EXPECT_FALSE(location.hasHistory());
    EXPECT_FALSE(controller->hasUpkeepTimer());
    EXPECT_EQ(controller->generation(), 1);

    // With the files gone, another upkeep must not bring the timer back.
    controller->enqueueUpkeep();
    run();
    EXPECT_FALSE(controller->hasUpkeepTimer());
}

TEST_F(HistoryControllerTest, PerProcessHistoryTurnedOnWhileOffWaitsForTheNextStart) {
    // The choice is stored, but with no recorder there is nothing for a process loop to write to,
    // so the demand stays unclaimed until start().
    controller->setProcessAttribution(true);
    run();
    EXPECT_TRUE(settings->historyProcesses());
    EXPECT_FALSE(demand->isClaimed());
    EXPECT_TRUE(recorders.empty());

    controller->start();
    run();
    EXPECT_TRUE(demand->isClaimed());
    processScript->push(listing("make"));
    tick();
    recorder = controller->recorder();
    EXPECT_TRUE(processSummary().tallies.contains("make"));
}

TEST_F(HistoryControllerTest, PerProcessHistoryTurnedOffStopsTheLoopAndErasesThroughTheRecorder) {
    // Set directly on the settings, so the process loop comes from start() reading them and not
    // from the controller's own setter.
    settings->setHistoryProcesses(true);
    controller->start();
    run();
    ASSERT_TRUE(demand->isClaimed());

    controller->setProcessAttribution(false);
    EXPECT_FALSE(demand->isClaimed());  // at once
    run();
    EXPECT_TRUE(logs.contains(LogLevel::info, "Process attribution off"));
    EXPECT_TRUE(logs.contains(LogLevel::info, "Process history erased"));
    // Erasing process history alone raises the generation by one, just as deleting everything
    // does.
    EXPECT_EQ(controller->generation(), 1);

    // The other series go on.
    memoryScript->push(memory(5000));
    tick();
    recorder = controller->recorder();
    EXPECT_EQ(values(RecordedSeries::memoryUsed), (std::vector<float>{5000}));
}

TEST_F(HistoryControllerTest, ErasingProcessHistoryWithoutARecorderUsesTheDatabaseDirectly) {
    settings->setHistoryProcesses(true);
    controller->setEnabled(true);
    run();
    processScript->push(listing("make"));
    tick();
    controller->setEnabled(false);
    run();
    // Reads what is on disk, without a recorder. The window from 0 to 1e12 is wide enough to take
    // in whatever the test clock stamped.
    const auto stored = [&] {
        return await<StoreResult<ProcessWindowSummary>>(executor, [&](auto reply) {
                   reader->processSummary(0, 1e12, reply);
               })
            .value();
    };
    // Shows that the tally was really stored. Without this, the empty result further down would
    // prove nothing about erasing.
    ASSERT_TRUE(stored().tallies.contains("make"));

    controller->setProcessAttribution(false);
    run();
    EXPECT_TRUE(logs.contains(LogLevel::info, "Process history erased"));
    EXPECT_TRUE(stored().tallies.empty());
    EXPECT_EQ(controller->generation(), 1);
}

TEST_F(HistoryControllerTest, DeletingWhileRecordingKeepsRecording) {
    controller->start();
    run();
    memoryScript->push(memory(4000));
    tick();
    bool finished = false;
    controller->deleteHistory([&] {
        finished = true;
        // Checked inside the callback because the order matters: the generation has already gone
        // up when the caller hears that the deletion is done.
        EXPECT_EQ(controller->generation(), 1);
    });
    run();
    EXPECT_TRUE(finished);
    EXPECT_EQ(controller->generation(), 1);
    EXPECT_TRUE(logs.contains(LogLevel::info, "History deleted"));
    EXPECT_TRUE(controller->state().isRecording());
    recorder = controller->recorder();
    EXPECT_TRUE(values(RecordedSeries::memoryUsed).empty());
    memoryScript->push(memory(6000));
    tick();
    // Just 6000: the earlier 4000 is gone for good and recording carried on after the deletion.
    EXPECT_EQ(values(RecordedSeries::memoryUsed), (std::vector<float>{6000}));
}

TEST_F(HistoryControllerTest, DeletingWithoutARecorderGoesThroughTheJanitorAndStopsUpkeep) {
    controller->setEnabled(true);
    run();
    controller->setEnabled(false);
    run();
    ASSERT_TRUE(controller->hasUpkeepTimer());
    bool finished = false;
    controller->deleteHistory([&] { finished = true; });
    run();
    EXPECT_TRUE(finished);
    // With no recorder the files themselves go, and so the upkeep timer has nothing left to look
    // after. Switching on and off did not count as a generation, so the total is 1.
    EXPECT_FALSE(location.hasHistory());
    EXPECT_FALSE(controller->hasUpkeepTimer());
    EXPECT_EQ(controller->generation(), 1);
}

TEST_F(HistoryControllerTest, RapidOnOffOnEndsWithTheSecondRecorderCurrent) {
    // The first recorder cannot open its database: its late "failed" must
    // never show once the second recorder is current.
    writeFile(root / "NotAFolder", "x");
    nextLocation = HistoryLocation(root / "NotAFolder");
    std::vector<HistoryState> seen;
    auto token = controller->stateValue().observe(testing::whileTestRuns([&] { seen.push_back(controller->state()); }));

    // No run() between the three calls, so the queued work of both recorders and of the pause is
    // still waiting when the second recorder becomes current.
    controller->setEnabled(true);
    controller->setEnabled(false);
    controller->setEnabled(true);
    run();
    ASSERT_EQ(recorders.size(), 2u);
    EXPECT_EQ(controller->recorder(), recorders[1]);
    EXPECT_TRUE(controller->state().isRecording());
    // Every state seen on the way is checked, since a failure that showed briefly would be missed
    // by looking at the final state.
    for (const auto& state : seen) {
        EXPECT_FALSE(state.isFailed()) << state.message();
    }
    // The upkeep queued by the off found a recorder again.
    EXPECT_FALSE(upkeepTimer());
    // One sampler, not two: the loop of the first recorder must not live on beside the second's.
    EXPECT_EQ(activeMetrics().size(), 1u);
}

TEST_F(HistoryControllerTest, AFailingRecorderShowsInTheState) {
    writeFile(root / "NotAFolder", "x");
    nextLocation = HistoryLocation(root / "NotAFolder");
    // The same bad location as in the test above, but no second recorder takes over, so this
    // failure does have to reach the state.
    controller->start();
    run();
    EXPECT_TRUE(controller->state().isFailed());
}

TEST_F(HistoryControllerTest, AStateReportedAfterStopChangesNothing) {
    controller->start();
    run();
    // Keeps hold of the recorder that the controller is about to drop, so that it can be started
    // again behind the controller's back.
    auto first = controller->recorder();
    controller->stop(true);
    run();
    first->start();  // the old recorder reports again
    run();
    EXPECT_TRUE(controller->state().isStopped());
    // The test started this recorder itself, so it also has to stop it; the controller no longer
    // knows it.
    first->stop(false);
    run();
}

TEST_F(HistoryControllerTest, SleepWakeAndLowPowerAreRecordedWhileRecording) {
    controller->start();
    run();
    ASSERT_TRUE(events->isObserved());
    // The queue runs inside the callback, between the sleep notice and the check for ready. The
    // result is true only if the controller let the sleep go within that run.
    EXPECT_TRUE(events->sleep([&] { run(); }));
    // The flush before sleeping wrote the event.
    EXPECT_EQ(storedEvents().size(), 1u);
    clock->advance(600);
    events->wake();
    events->setLowPower(true);
    events->setLowPower(false);
    run();
    EXPECT_EQ(eventKinds(), (std::vector<EventKind>{EventKind::sleep, EventKind::wake,
                                                    EventKind::lowPowerOn, EventKind::lowPowerOff}));

    controller->stop(true);
    // Observation ends within stop() itself, before the queue runs, so a system event arriving in
    // between finds no one to record it.
    EXPECT_FALSE(events->isObserved());
    run();
}

// At quit posted work no longer runs: the controller waits on the recorder
// itself, which here has a real queue of its own.
TEST_F(HistoryControllerTest, FlushAtQuitWritesWhatTheRecorderHoldsWithoutAPause) {
    controller = makeController(SerialQueue::make("test.history", QueuePriority::utility));
    controller->start();
    run();
    memoryScript->push(memory(4000));
    tick();
    events->setLowPower(true);
    // No run() comes before the checks that follow. The recorder must be gone, the sampler stopped
    // and the data on disk by the time this call returns.
    controller->flushAtQuit();
    EXPECT_FALSE(controller->recorder());
    EXPECT_FALSE(events->isObserved());
    EXPECT_TRUE(activeMetrics().empty());
    const auto stored = storedEvents();
    ASSERT_EQ(stored.size(), 1u);  // no recordingPaused
    EXPECT_EQ(stored[0].kind, EventKind::lowPowerOn);
    const auto points = await<StoreResult<PointsBySeries>>(
                            executor, [&](auto reply) {
                                reader->points({RecordedSeries::memoryUsed}, 10, 0, 1e12, reply);
                            })
                            .value();
    ASSERT_TRUE(points.contains(RecordedSeries::memoryUsed));
    // The memory reading was still with the recorder's own queue at quit, and it has to be stored
    // along with the low power event.
    EXPECT_FALSE(points.at(RecordedSeries::memoryUsed).empty());
}

}  // namespace
}  // namespace quillmere
