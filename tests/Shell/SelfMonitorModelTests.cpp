/*
 * Checks the model behind the self-monitor panel and the texts made from it, in simulated time. A
 * scripted source supplies the app's own usage, the harness's scheduler reads it once per
 * simulated second, and the model publishes the latest usage, a minute of CPU statistics, the list
 * of active jobs and the reason for a failed reading. The script is shared between test and
 * source, so a test can choose a failure by its read number and count the reads. Work runs only
 * when an executor is advanced or drained, so results are checked after that.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/SelfMonitorContent.h"
#include "App/Shell/SelfMonitorModel.h"
#include "Core/MetricError.h"
#include "tests/Shell/ScriptedSelfUsageSource.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using Active = Scheduler::ActiveMetric;

using testing::ScriptedSelfUsageSource;
using testing::SelfUsageScript;

// The harness base is built before the fields, so its scheduler and executor are ready when
// `model` is initialised.
class SelfMonitorModelTest : public ::testing::Test, protected testing::SchedulerHarness {
protected:
    // Declared before `model`, whose initialiser copies this pointer into the provider factory. In
    // the other order it would copy an unbuilt one.
    std::shared_ptr<SelfUsageScript> script = std::make_shared<SelfUsageScript>();
    std::shared_ptr<SelfMonitorModel> model = makeModel(executor);

    // `main` is the executor the model receives its values on. The fixture passes the scheduler's
    // own, so that one drain runs both sides; a test that must hold back a reply passes a separate
    // one.
    std::shared_ptr<SelfMonitorModel> makeModel(std::shared_ptr<Executor> main) {
        return SelfMonitorModel::make(scheduler, std::move(main), [script = script] {
            return SelfUsageProvider(std::make_unique<ScriptedSelfUsageSource>(script));
        });
    }

    void start() {
        model->start();
        executor->runUntilIdle();
    }

    // Lets `seconds` ticks pass, with everything they cause.
    void tick(int seconds = 1) {
        // One second at a time, drained in between, so that a reading and what follows from it are
        // finished before the next falls due.
        for (int i = 0; i < seconds; ++i) {
            executor->advance(1s);
            executor->runUntilIdle();
        }
    }

    // Starts and lets `values` values arrive.
    void startWithValues(int values) {
        start();
        tick(values);
    }

    // The priming read yields no value, so value k belongs to read k + 1: value 1 is read 2, which
    // is 0.02 cores in the default script.
    float cpuOfValue(int value) const { return script->cpu(value + 1); }
};

TEST_F(SelfMonitorModelTest, SamplesNothingUntilStarted) {
    tick(3);
    EXPECT_EQ(script->reads, 0);
    EXPECT_TRUE(activeMetrics().empty());
    EXPECT_EQ(model->usage().get(), std::nullopt);
    EXPECT_FALSE(model->isSampling());
}

TEST_F(SelfMonitorModelTest, FirstValueGivesAMinuteOfOne) {
    start();
    EXPECT_EQ(script->reads, 1) << "primed";
    EXPECT_EQ(model->usage().get(), std::nullopt);
    EXPECT_TRUE(model->activeMetrics().get().empty());

    tick();
    ASSERT_TRUE(model->usage().get());
    const float cpu = model->usage().get()->cpu;
    EXPECT_FLOAT_EQ(cpu, cpuOfValue(1));
    // The script gives read n a footprint of n MiB, and the first value comes from read 2.
    EXPECT_EQ(model->usage().get()->footprintBytes, 2u << 20);
    // With a single value the minimum, maximum and mean are all that value.
    EXPECT_EQ(model->cpuMinute().get(), (MetricRingBuffer::Statistics{cpu, cpu, cpu, 1}));
    EXPECT_EQ(model->activeMetrics().get(),
              (std::vector<Active>{{MetricID::selfUsage, 1, Duration(1s)}}));
    EXPECT_EQ(model->unavailableReason().get(), std::nullopt);
}

TEST_F(SelfMonitorModelTest, MinuteKeepsTheLastSixtyValues) {
    startWithValues(61);
    const auto minute = model->cpuMinute().get();
    ASSERT_TRUE(minute);
    EXPECT_EQ(minute->count, 60);
    // Value 2 is read 3, so the minimum is 0.03; value 61 is read 62, so the maximum is 0.62. The
    // mean of the sixty is 0.325.
    EXPECT_FLOAT_EQ(minute->min, cpuOfValue(2)) << "the first value no longer counts";
    EXPECT_FLOAT_EQ(minute->max, cpuOfValue(61));
    double sum = 0;
    for (int value = 2; value <= 61; ++value) {
        sum += cpuOfValue(value);
    }
    EXPECT_NEAR(minute->mean, sum / 60, 1e-6);
}

TEST_F(SelfMonitorModelTest, UnavailableReadingKeepsTheLastValuesUntilTheNext) {
    // Read 12 is the eleventh value's; read 13 is not ready (nothing changes).
    script->failure = [](int n) -> std::optional<MetricError> {
        if (n == 12) {
            return MetricError::unavailable("getrusage failed");
        }
        return std::nullopt;
    };
    startWithValues(10);
    const auto tenth = model->usage().get();
    const auto minute = model->cpuMinute().get();
    ASSERT_TRUE(tenth);

    tick();
    EXPECT_EQ(model->unavailableReason().get(), "getrusage failed");
    // A failed reading sets the reason alone: the panel can go on showing the last good numbers
    // beside the warning.
    EXPECT_EQ(model->usage().get(), tenth);
    EXPECT_EQ(model->cpuMinute().get(), minute);
    EXPECT_EQ(model->cpuMinute().get()->count, 10);

    tick();
    EXPECT_EQ(model->unavailableReason().get(), std::nullopt);
    EXPECT_NE(model->usage().get(), tenth);
    // Ten values from before the failure and one from this tick; the failed reading added nothing
    // to the history.
    EXPECT_EQ(model->cpuMinute().get()->count, 11);
}

TEST_F(SelfMonitorModelTest, NotReadyChangesNothing) {
    script->failure = [](int n) -> std::optional<MetricError> {
        // Three values take reads 1 to 4, so the next tick makes read 5. Unlike an unavailable
        // reading, one that is not ready must leave no reason behind.
        return n == 5 ? std::optional(MetricError::notReady()) : std::nullopt;
    };
    startWithValues(3);
    const auto before = model->usage().get();
    int notices = 0;
    auto token = model->observe(std::make_shared<int>(0), [&](int&) { ++notices; });
    tick();
    EXPECT_EQ(model->usage().get(), before);
    EXPECT_EQ(model->unavailableReason().get(), std::nullopt);
    EXPECT_EQ(notices, 0);
    token.cancel();
}

TEST_F(SelfMonitorModelTest, StopClearsTheValuesButKeepsTheReason) {
    script->failure = [](int n) -> std::optional<MetricError> {
        // Read 6 belongs to the fifth tick, so the model is stopped with four values in its
        // history and a reason set.
        return n == 6 ? std::optional(MetricError::unavailable("getrusage failed")) : std::nullopt;
    };
    startWithValues(5);
    model->stop();
    // Lets the end of the subscription reach the scheduler before its list is checked.
    executor->runUntilIdle();
    EXPECT_FALSE(model->isSampling());
    EXPECT_EQ(model->usage().get(), std::nullopt);
    EXPECT_EQ(model->cpuMinute().get(), std::nullopt);
    EXPECT_TRUE(model->activeMetrics().get().empty());
    EXPECT_EQ(model->unavailableReason().get(), "getrusage failed");
    EXPECT_TRUE(activeMetrics().empty()) << "the subscription ended at the scheduler";

    const int readsWhenStopped = script->reads;
    tick(3);
    EXPECT_EQ(script->reads, readsWhenStopped);

    // Starting only primes the source again, which yields no value, so the old reason stays until
    // the tick below brings one.
    start();
    EXPECT_TRUE(model->activeMetrics().get().empty()) << "until the first reading";
    EXPECT_EQ(model->cpuMinute().get(), std::nullopt);
    EXPECT_EQ(model->unavailableReason().get(), "getrusage failed");
    tick();
    EXPECT_EQ(model->cpuMinute().get()->count, 1) << "the history was emptied";
    EXPECT_EQ(model->unavailableReason().get(), std::nullopt);
}

TEST_F(SelfMonitorModelTest, StartingTwiceSubscribesOnce) {
    start();
    start();
    tick(2);
    // The 1 counts subscriptions; a second one from the repeated start would make it 2.
    EXPECT_EQ(model->activeMetrics().get(),
              (std::vector<Active>{{MetricID::selfUsage, 1, Duration(1s)}}));

    scheduler->updateConditions({false, false, true, /*lowPowerMode=*/true});
    // Low power mode stretches the interval from one second to two. The model's list is refreshed
    // by a reading, so enough time passes for one at the slower pace.
    tick(2);
    EXPECT_EQ(model->activeMetrics().get(),
              (std::vector<Active>{{MetricID::selfUsage, 1, Duration(2s)}}));
}

TEST_F(SelfMonitorModelTest, WhileTheUserIsAwayTheLastListStays) {
    startWithValues(2);
    const auto list = model->activeMetrics().get();
    const auto usage = model->usage().get();
    scheduler->updateConditions({false, /*screenLocked=*/true, true, false});
    tick(5);
    EXPECT_EQ(model->activeMetrics().get(), list);
    EXPECT_EQ(model->usage().get(), usage);
    // The scheduler's own list already shows the job as paused, with no interval. The model still
    // has the old list because no reading arrives to refresh it.
    EXPECT_EQ(activeMetrics(), (std::vector<Active>{{MetricID::selfUsage, 1, std::nullopt}}));
}

TEST_F(SelfMonitorModelTest, AReadingOfAnEarlierRunDoesNotRefillAStoppedModel) {
    // The model on its own main executor, so the scheduler's reply can be
    // held back until after stop().
    auto main = std::make_shared<ManualExecutor>();
    // Replaces the fixture's model, which was never started and so holds no subscription that
    // could disturb this one.
    model = makeModel(main);
    model->start();
    executor->runUntilIdle();
    executor->advance(1s);  // the first value is yielded to the main executor
    main->runUntilIdle();   // ... which asks the scheduler for its list
    model->stop();
    executor->runUntilIdle();  // the list comes back
    main->runUntilIdle();
    // The late list belongs to a run that has ended. If it were accepted, a stopped model would
    // show an active job again.
    EXPECT_EQ(model->usage().get(), std::nullopt);
    EXPECT_TRUE(model->activeMetrics().get().empty());
}

TEST_F(SelfMonitorModelTest, PropertiesNotifyOnlyOnChange) {
    // A constant load keeps minimum, maximum and mean the same, so only the count, going from 2 to
    // 3, can change the statistics.
    script->cpu = [](int) { return 0.25f; };
    startWithValues(2);
    int cpuMinuteNotices = 0;
    int listNotices = 0;
    // Kept in a variable so that the owner lives as long as both observations.
    auto owner = std::make_shared<int>(0);
    auto a = model->cpuMinute().observe(owner, [&](int&) { ++cpuMinuteNotices; });
    auto b = model->activeMetrics().observe(owner, [&](int&) { ++listNotices; });
    tick();
    EXPECT_EQ(cpuMinuteNotices, 1) << "the count grew";
    EXPECT_EQ(listNotices, 0) << "the same list";
    a.cancel();
    b.cancel();
}

// --- The panel's texts. ---

TEST(SelfMonitorContentTest, EveryValueReadsAsADashWithoutUsage) {
    testing::SchedulerHarness harness;
    // Never started, so there is no usage to format; the rows must still all be there, each with a
    // dash.
    auto model = SelfMonitorModel::make(harness.scheduler, harness.executor);
    const auto content = SelfMonitorContent::of(*model, SelfMonitorContent::Formats::english());
    EXPECT_EQ(content.currentCPU, "\xE2\x80\x93");
    ASSERT_EQ(content.rows.size(), 6u);
    for (const auto& row : content.rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.value, "\xE2\x80\x93");
    }
    EXPECT_TRUE(content.timers.empty());
    EXPECT_EQ(content.warning, std::nullopt);
}

TEST_F(SelfMonitorModelTest, ContentShowsTheMinutesMeanAndMaxNeverItsMinimum) {
    // The two values come from reads 2 and 3: 0.0523 and 1.5 cores. Their mean is 0.77615, shown
    // as 77.6%, and the minimum of 5.2% must appear nowhere. Read 3 also gives the 3 MB footprint
    // and 6 MB resident size, and 25 more wakeups in one second give 25.0.
    script->cpu = [](int n) { return n == 2 ? 0.0523f : 1.5f; };
    startWithValues(2);
    const auto content = SelfMonitorContent::of(*model, SelfMonitorContent::Formats::english());
    EXPECT_EQ(content.currentCPU, "150.0%") << "per core: 1.5 cores is 150 per cent";
    EXPECT_EQ(content.rows,
              (std::vector<SelfMonitorContent::Row>{
                  {"CPU, last minute avg", "77.6%"},
                  {"CPU, last minute max", "150.0%"},
                  {"Memory (footprint)", "3.0 MB"},
                  {"Resident size", "6.0 MB"},
                  {"Idle wakeups/s", "25.0"},
                  // Linux keeps no per-process count of interrupt wakeups.
                  {"Interrupt wakeups/s", "\xE2\x80\x93"},
              }));
    EXPECT_EQ(content.timers, (std::vector<SelfMonitorContent::Timer>{
                                  {"self-usage", "1 sec", "\xC3\x97" "1"}}));
}

TEST_F(SelfMonitorModelTest, ContentShowsPausedJobsAndTheWarning) {
    script->failure = [](int n) -> std::optional<MetricError> {
        // Read 3 is the second tick's, so one good value comes before the failure.
        return n == 3 ? std::optional(MetricError::unavailable("task_info(TASK_VM_INFO) failed"))
                      : std::nullopt;
    };
    startWithValues(1);
    tick();
    scheduler->updateConditions({true, false, true, false});
    executor->runUntilIdle();
    model->activeMetrics().set(activeMetrics());  // as the next reading would bring it
    const auto content = SelfMonitorContent::of(*model, SelfMonitorContent::Formats::english());
    EXPECT_EQ(content.warning, "task_info(TASK_VM_INFO) failed");
    ASSERT_EQ(content.timers.size(), 1u);
    // No interval is how a paused job is told from a running one.
    EXPECT_EQ(content.timers[0].interval, std::nullopt);
}

TEST(SelfMonitorFormatsTest, EnglishFormats) {
    const auto formats = SelfMonitorContent::Formats::english();
    struct Case {
        const char* name;
        std::string actual;
        const char* expected;
    };
    // Byte units are steps of 1024. 1536 bytes are 1.5 KB and round to 2; 300 KB are 0.29 MB,
    // hence 150.3. One byte short of a megabyte would round to 1024 KB, so it moves up to 1.0 MB.
    // The 64-bit type on the gigabyte case matters, as 3 shifted by 30 does not fit a 32-bit int.
    // An interval drops what is below a millisecond: 1500.7 ms stays at 500 ms, not 501.
    const Case cases[] = {
        {"percent rounds to one digit", formats.percent(0.0523), "5.2%"},
        {"percent of nothing", formats.percent(0), "0.0%"},
        {"zero bytes spelt out", formats.bytes(0), "Zero KB"},
        {"bytes below a kilobyte", formats.bytes(512), "512 bytes"},
        {"kilobytes are whole", formats.bytes(1536), "2 KB"},
        {"megabytes", formats.bytes(150 * 1024 * 1024 + 300 * 1024), "150.3 MB"},
        {"rounding moves up a unit", formats.bytes(1024 * 1024 - 1), "1.0 MB"},
        {"gigabytes", formats.bytes(std::int64_t{3} << 30), "3.0 GB"},
        {"number", formats.number(12.345), "12.3"},
        {"whole seconds", formats.interval(1s), "1 sec"},
        {"seconds and milliseconds", formats.interval(1500ms), "1 sec, 500 ms"},
        {"milliseconds only", formats.interval(250ms), "250 ms"},
        {"no fractional milliseconds", formats.interval(1500ms + 700us), "1 sec, 500 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

}  // namespace
}  // namespace quillmere
