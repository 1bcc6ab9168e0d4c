/*
 * Runs recording loops end to end: scripted providers feed a real scheduler, the loop turns each
 * sample into series values and events, and a real recorder keeps them for the test to read back.
 * A test starts a loop, queues samples or errors in a script, and calls tick once per sample. The
 * scripts are shared with the providers, so steps can be queued before or after the loop starts.
 * The process tests also follow the claim a loop holds on the process list, which has to be
 * released once however the loop ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Recording/ProcessActivityRecording.h"
#include "App/Recording/RecordedMetric.h"
#include "App/Recording/RecordedMetricCatalog.h"
#include "App/Recording/RecordedSeries.h"
#include "Providers/ProcessListDemand.h"
#include "tests/Recording/RecordingHarness.h"

namespace quillmere {
namespace {

using testing::RecordingHarness;
using testing::Script;
using testing::ScriptedProvider;
using C = RecordedMetricCatalog;

using ThermalFake = ScriptedProvider<ThermalStatus, MetricID::thermal>;
using BatteryFake = ScriptedProvider<BatteryStatus, MetricID::battery>;
using MemoryFake = ScriptedProvider<MemoryUsage, MetricID::memory>;
using ProcessFake = ScriptedProvider<ProcessSample, MetricID::processes>;
using OtherProcessFake = ScriptedProvider<ProcessSample, MetricID::processes, 1>;

// Returns a factory for providers, each sharing the given script. A provider made for a restarted
// loop therefore goes on with the steps still queued.
template <class P>
std::function<P()> scripted(const std::shared_ptr<Script<typename P::Sample>>& script) {
    return [script] { return P{script}; };
}

ThermalStatus thermal(bool throttling, ThermalPressure pressure = ThermalPressure::nominal) {
    ThermalStatus status;
    status.isThrottling = throttling;
    status.pressure = pressure;
    return status;
}

BatteryStatus battery(BatteryState state, float charge) {
    BatteryStatus status;
    status.state = state;
    status.charge = charge;
    return status;
}

// Compressed is a tenth of used, so a test that passes 1000 expects 100 in that series.
MemoryUsage memory(std::uint64_t used, MemoryPressure pressure) {
    MemoryUsage usage;
    usage.used = used;
    usage.compressed = used / 10;
    usage.pressure = pressure;
    return usage;
}

// The catalogue's own entries, sampled by scripted providers of the same
// metrics, recorded by a real recorder on the scheduler harness.
class RecordingLoopTest : public ::testing::Test, protected RecordingHarness {
protected:
    // Uses the keys of the full catalogue, battery included, so the recorder knows the series of
    // every entry the tests start.
    RecordingLoopTest() : RecordingHarness(RecordedMetric::joinedKeys(RecordedMetric::catalog(true))) {
        startRecorder();
    }

    template <class P>
    RecordingHandle start(const RecordedMetric& metric) {
        auto handle = metric.start(scheduler, recorder, executor, told);
        // Lets the subscription be accepted or refused before returning, so that tests can check
        // the handle at once and the first tick already samples.
        executor->runUntilIdle();
        return handle;
    }

    // Each script is declared before the entry that uses it, because the entry's initialiser
    // copies the pointer.
    std::shared_ptr<Script<ThermalStatus>> thermalScript = std::make_shared<Script<ThermalStatus>>();
    RecordedMetric thermalEntry = RecordedMetric::make<ThermalFake>(
        scripted<ThermalFake>(thermalScript), C::thermal(), C::throttling, C::throttlingTransition);
    std::shared_ptr<Script<BatteryStatus>> batteryScript = std::make_shared<Script<BatteryStatus>>();
    RecordedMetric batteryEntry = RecordedMetric::make<BatteryFake>(
        scripted<BatteryFake>(batteryScript), C::battery(), C::onExternalPower, C::chargerTransition);
    std::shared_ptr<Script<MemoryUsage>> memoryScript = std::make_shared<Script<MemoryUsage>>();
    RecordedMetric memoryEntry =
        RecordedMetric::make<MemoryFake>(scripted<MemoryFake>(memoryScript), C::memory());
    // What the loops told of their availability, in order; none is "reads".
    std::vector<std::optional<std::string>> availability;
    RecordedMetric::Availability told = [this](std::optional<std::string> reason) {
        availability.push_back(std::move(reason));
    };
};

// The loop tells when its sampler cannot read the metric here, with the
// sampler's reason, and when it reads again: once per change, and a tick
// with nothing ready says nothing.
TEST_F(RecordingLoopTest, TellsWhenTheMetricCannotBeReadAndWhenItReadsAgain) {
    auto loop = start<MemoryFake>(memoryEntry);
    // The same reason twice: the second failure is no change and must not be told again.
    memoryScript->fail("Memory is not available on this computer");
    memoryScript->fail("Memory is not available on this computer");
    tick();
    tick();
    EXPECT_EQ(
        availability,
        (std::vector<std::optional<std::string>>{"Memory is not available on this computer"}));
    // The script is empty, so the provider throws notReady. That is neither a failure nor a
    // reading, and the last told state stands.
    tick();  // nothing ready
    EXPECT_EQ(availability.size(), 1u);
    // The first reading after the failure tells an empty reason, the second nothing; the later
    // failure has a new reason and is told. Three notices come from five queued steps and one
    // empty tick.
    memoryScript->push(memory(1000, MemoryPressure::normal));
    memoryScript->push(memory(1000, MemoryPressure::normal));
    memoryScript->fail("Memory pages cannot be read");
    tick();
    tick();
    tick();
    EXPECT_EQ(availability, (std::vector<std::optional<std::string>>{
                                "Memory is not available on this computer", std::nullopt,
                                "Memory pages cannot be read"}));
}

TEST_F(RecordingLoopTest, HandsEachReadingsValuesToTheirSeriesAndSkipsUnavailableOnes) {
    auto loop = start<MemoryFake>(memoryEntry);
    memoryScript->push(memory(1000, MemoryPressure::warning));
    tick();
    // An unavailable reading adds no point at all, so the series below have two values and not
    // three.
    memoryScript->fail();
    tick();
    memoryScript->push(memory(3000, MemoryPressure::unknown));
    tick();

    // The used values 1000 and 3000 give 100 and 300 compressed. Warning is level 1, while the
    // unknown pressure of the last reading adds nothing to its series.
    EXPECT_EQ(values(RecordedSeries::memoryUsed), (std::vector<float>{1000, 3000}));
    EXPECT_EQ(values(RecordedSeries::memoryCompressed), (std::vector<float>{100, 300}));
    // An unknown pressure leaves a gap in its own series only.
    EXPECT_EQ(values(RecordedSeries::memoryPressure), (std::vector<float>{1}));
    EXPECT_TRUE(events().empty());
}

// A failed reading carries no condition, so it must neither close the event nor start a second
// one. There is still one open event after two failures, and it keeps the start of the first
// reading.
TEST_F(RecordingLoopTest, ThrottlingOpenAtTheStartStaysOpenAcrossGapsUntilItStops) {
    auto loop = start<ThermalFake>(thermalEntry);
    thermalScript->push(thermal(true, ThermalPressure::heavy));
    tick();
    // Read right after the tick, so it equals the wall time at which the sample was recorded.
    const double opened = clock->now();
    thermalScript->fail();
    tick();
    thermalScript->fail();
    tick();
    {
        const auto recorded = events();
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].kind, EventKind::thermalThrottle);
        EXPECT_EQ(recorded[0].severity, 2);
        EXPECT_DOUBLE_EQ(recorded[0].start, opened);
        EXPECT_FALSE(recorded[0].end.has_value());
    }
    thermalScript->push(thermal(false));
    tick();
    const auto recorded = events();
    // Still a single event: stopping sets the end of the open one and does not add another.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].end, clock->now());
    // Heavy is level 2 and the closing sample is nominal, level 0; the two failed ticks left no
    // points.
    EXPECT_EQ(values(RecordedSeries::thermalPressure), (std::vector<float>{2, 0}));
}

TEST_F(RecordingLoopTest, ChargerChangesAreRecordedButNotThePowerStateFoundAtTheStart) {
    auto loop = start<BatteryFake>(batteryEntry);
    batteryScript->push(battery(BatteryState::charging, 0.5f));
    tick();
    // Charging to charged stays on external power, so no event may follow.
    batteryScript->push(battery(BatteryState::charged, 0.6f));
    tick();
    EXPECT_TRUE(events().empty());

    batteryScript->push(battery(BatteryState::discharging, 0.6f));
    tick();
    const double unplugged = clock->now();
    batteryScript->fail();  // keeps the previous condition
    tick();
    // The last condition known is that of discharging, from before the failed tick, so this counts
    // as a change and is recorded as plugged at this tick, not at the gap.
    batteryScript->push(battery(BatteryState::acNotCharging, 0.55f));
    tick();
    const double plugged = clock->now();

    const auto recorded = events();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].kind, EventKind::chargerUnplugged);
    EXPECT_DOUBLE_EQ(recorded[0].start, unplugged);
    EXPECT_EQ(recorded[1].kind, EventKind::chargerPlugged);
    EXPECT_DOUBLE_EQ(recorded[1].start, plugged);
    // Four readings give four points, even where the charge stays the same; the failure gives
    // none.
    EXPECT_EQ(values(RecordedSeries::batteryCharge),
              (std::vector<float>{0.5f, 0.6f, 0.6f, 0.55f}));
}

// The previous condition belongs to one run of a loop and not to the entry. Had it survived the
// restart, going from discharging to charging would be recorded as a plug event with a time nobody
// observed.
TEST_F(RecordingLoopTest, ARestartedLoopBeginsWithoutAPreviousCondition) {
    {
        auto loop = start<BatteryFake>(batteryEntry);
        batteryScript->push(battery(BatteryState::discharging, 0.5f));
        tick();
    }
    // Lets the dropped loop finish ending before the next one subscribes to the same metric.
    executor->runUntilIdle();
    // Plugged in while nothing recorded: the new loop's first reading is
    // only its starting point.
    auto loop = start<BatteryFake>(batteryEntry);
    batteryScript->push(battery(BatteryState::charging, 0.5f));
    tick();
    EXPECT_TRUE(events().empty());
}

TEST_F(RecordingLoopTest, CancellingTheHandleEndsTheSubscriptionAndTheRecording) {
    auto loop = start<MemoryFake>(memoryEntry);
    ASSERT_EQ(activeMetrics().size(), 1u);
    memoryScript->push(memory(1000, MemoryPressure::normal));
    tick();
    loop.cancel();
    // Ending takes effect on the executor, so it has to run before the handle and the scheduler
    // are checked.
    executor->runUntilIdle();
    EXPECT_TRUE(loop.isEnded());
    EXPECT_TRUE(activeMetrics().empty());
    // Queued after the cancel. With no subscription left the provider is not sampled, and the step
    // stays in the script.
    memoryScript->push(memory(2000, MemoryPressure::normal));
    tick();
    EXPECT_EQ(values(RecordedSeries::memoryUsed), (std::vector<float>{1000}));
}

TEST(RecordingLoopKeysTest, AKeyTheRecorderDoesNotKnowIsSkippedAndTheOthersRecorded) {
    // The recorder knows two of the entry's three series; the one missing lies in the middle, so a
    // loop that matched values by position alone would put the compressed value under pressure.
    RecordingHarness harness({RecordedSeries::memoryUsed, RecordedSeries::memoryPressure});
    harness.startRecorder();
    auto script = std::make_shared<Script<MemoryUsage>>();
    auto entry = RecordedMetric::make<MemoryFake>(scripted<MemoryFake>(script), C::memory());
    // The empty last argument means that nobody listens for availability; the loop has to work
    // without it.
    auto loop = entry.start(harness.scheduler, harness.recorder, harness.executor, {});
    harness.executor->runUntilIdle();
    script->push(memory(4096, MemoryPressure::critical));
    harness.tick();
    EXPECT_EQ(harness.values(RecordedSeries::memoryUsed), (std::vector<float>{4096}));
    EXPECT_EQ(harness.values(RecordedSeries::memoryPressure), (std::vector<float>{2}));
}

// The scheduler accepts one provider type per metric at a time. Another type already holds memory
// here, so the loop's own subscription is refused and the loop ends by itself.
TEST_F(RecordingLoopTest, ARefusedSubscriptionEndsTheLoopWithoutRecording) {
    using OtherMemory = ScriptedProvider<MemoryUsage, MetricID::memory, 1>;
    auto otherScript = std::make_shared<Script<MemoryUsage>>();
    // The returned subscription must be kept in a variable, since it is what occupies the metric
    // while the loop tries to start.
    auto other = scheduler->subscribe<OtherMemory>(std::chrono::seconds(1),
                                                   SubscriptionKind::interactive,
                                                   scripted<OtherMemory>(otherScript));
    executor->runUntilIdle();
    auto loop = start<MemoryFake>(memoryEntry);
    EXPECT_TRUE(loop.isEnded());
    memoryScript->push(memory(1000, MemoryPressure::normal));
    tick();
    EXPECT_TRUE(values(RecordedSeries::memoryUsed).empty());
}

// --- The process loop. ---

ProcessRow row(std::int32_t pid, std::string name, float cpu = 0.5f) {
    ProcessRow r;
    r.pid = pid;
    r.name = std::move(name);
    r.cpu = cpu;
    r.footprint = 1 << 20;
    return r;
}

// A row is dropped when its name is exactly "pid " followed by its own pid, or is blank after
// trimming. So "pid 42" goes for pid 42 but stays for pid 43, and "pid 3x" stays for pid 3.
// "/usr/bin/bash" is shortened to "bash". The rows that remain keep their order.
TEST(ProcessActivitiesTest, KeepsNamedRowsInOrderAndDropsUnreadableOnes) {
    struct Case {
        const char* name;
        std::vector<ProcessRow> rows;
        std::vector<std::string> kept;
    } cases[] = {
        {"the stand-in name of its own pid is dropped, another pid's is kept",
         {row(42, "pid 42"), row(43, "pid 42"), row(7, "firefox")},
         {"pid 42", "firefox"}},
        {"a name that trims to nothing is dropped; paths keep their last part",
         {row(1, "  \n"), row(2, "/usr/bin/bash"), row(3, "pid 3x")},
         {"bash", "pid 3x"}},
        {"no rows", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (const auto& activity : processActivities(c.rows)) {
            names.push_back(activity.name);
        }
        EXPECT_EQ(names, c.kept);
    }
}

class ProcessLoopTest : public ::testing::Test, protected RecordingHarness {
protected:
    // The process loop writes to none of these series, but an empty key list would make the
    // harness build no recorder.
    ProcessLoopTest() : RecordingHarness(RecordedMetric::joinedKeys(RecordedMetric::catalog(false))) {
        startRecorder();
        // Process recording is switched on before a loop starts, and the executor is run so that
        // the setting is in force for the first sample.
        recorder->setRecordsProcesses(true);
        executor->runUntilIdle();
    }

    // The loop claims the process list for as long as it runs; running the executor settles
    // whether its subscription was accepted.
    RecordingHandle startLoop() {
        auto handle = recordProcessActivity<ProcessFake>(scheduler, recorder,
                                                         scripted<ProcessFake>(script), executor,
                                                         demand);
        executor->runUntilIdle();
        return handle;
    }

    static ProcessSample listing(std::vector<ProcessRow> rows) {
        // The listing is optional and absent by default, so it is created here before its rows are
        // set.
        ProcessSample sample;
        sample.listing = ProcessListing{};
        sample.listing->rows = std::move(rows);
        return sample;
    }

    std::shared_ptr<ProcessListDemand> demand = ProcessListDemand::make();
    std::shared_ptr<Script<ProcessSample>> script = std::make_shared<Script<ProcessSample>>();
};

TEST_F(ProcessLoopTest, RecordsTheActivitiesOfListingsOnly) {
    auto loop = startLoop();
    // The claim is there as soon as the loop has started, before a first sample.
    EXPECT_TRUE(demand->isClaimed());
    script->push(ProcessSample{});  // no listing: nothing for the recorder
    tick();
    EXPECT_EQ(processSummary().samples, 0);
    script->push(listing({row(1, "pid 1")}));  // every row dropped: an empty hand-over
    tick();
    // A listing whose rows were all dropped still counts as a sample, unlike a sample without a
    // listing, but adds no tallies.
    EXPECT_EQ(processSummary().samples, 1);
    EXPECT_TRUE(processSummary().tallies.empty());
    script->push(listing({row(5, "kworker", 0.25f), row(9, "postgres", 1.5f)}));
    tick();
    const auto summary = processSummary();
    // The empty hand-over and this one make two samples; the tallies come from this one alone.
    EXPECT_EQ(summary.samples, 2);
    EXPECT_EQ(summary.tallies.size(), 2u);
    EXPECT_TRUE(summary.tallies.contains("postgres"));
}

TEST_F(ProcessLoopTest, CancellingReleasesItsClaimExactlyOnce) {
    auto held = demand->claim();  // someone else's, such as the process page
    auto loop = startLoop();
    loop.cancel();
    loop.cancel();
    executor->runUntilIdle();
    // Claims are counted. If the second cancel released again, it would use up the claim held
    // above and this check would fail.
    EXPECT_TRUE(demand->isClaimed());
    held->release();
    // False once the outside claim is gone, which shows that the loop gave back its own.
    EXPECT_FALSE(demand->isClaimed());
    EXPECT_TRUE(activeMetrics().empty());
}

// Here the loop ends because it is refused, not because it is cancelled, and the claim it took
// must be given back all the same. The outside claim shows a double release at the first check and
// a missing one at the last.
TEST_F(ProcessLoopTest, ARefusedSubscriptionReleasesTheClaimOnce) {
    auto otherScript = std::make_shared<Script<ProcessSample>>();
    auto other = scheduler->subscribe<OtherProcessFake>(
        std::chrono::seconds(2), SubscriptionKind::interactive,
        scripted<OtherProcessFake>(otherScript));
    executor->runUntilIdle();
    auto held = demand->claim();
    auto loop = startLoop();
    EXPECT_TRUE(loop.isEnded());
    EXPECT_TRUE(demand->isClaimed());
    loop.cancel();  // after the end: nothing more to release
    held->release();
    EXPECT_FALSE(demand->isClaimed());
}

TEST_F(ProcessLoopTest, DroppingTheHandleReleasesTheClaim) {
    { auto loop = startLoop(); }
    // The handle was dropped without a cancel; running the executor lets the loop end, and its
    // claim goes with it.
    executor->runUntilIdle();
    EXPECT_FALSE(demand->isClaimed());
}

}  // namespace
}  // namespace quillmere
