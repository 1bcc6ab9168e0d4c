/*
 * Exercises the scheduler that shares one provider and one timer per metric among its subscribers.
 * A subscription travels through the executor to the scheduler, which builds the provider and arms
 * the timer at the shortest interval that current conditions allow; ticks then flow back through
 * the streams. Conditions such as a locked screen filter or stretch those intervals, and resuming
 * after a pause rebaselines the provider. The fixture's helpers drain the executor after each
 * request, so assertions see settled state. Later tests make samplers, factories and rebaselines
 * throw, and check that sampling survives.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "Core/Scheduler.h"
#include "Platform/ManualExecutor.h"
#include "Platform/RecordingSinks.h"
#include "tests/Support/FakeProviders.h"
#include "tests/Support/ManualSamplingTimer.h"
#include "tests/Support/SchedulerHarness.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::FakeProvider;
using testing::FakeProviderControl;
using testing::makeFake;
using CPU = FakeProvider<0>;
using Memory = FakeProvider<1>;
using Network = FakeProvider<2>;
using Stream = Scheduler::Stream<double>;

// The scheduler's actor, every timer and the consumers all run on one manual
// executor, so each test decides exactly when work happens.
class SchedulerTest : public ::testing::Test, protected testing::SchedulerHarness {
protected:
    // Shared with the fake providers built from it, so the test can script their behaviour and
    // count creations and rebaselines from outside.
    std::shared_ptr<FakeProviderControl> control = std::make_shared<FakeProviderControl>();
    LogCapture logs;
    SignpostCapture signposts;

    // Drains the executor before returning, so the provider has been built and the timer armed if
    // conditions allow. Tests that need the moment before that call the scheduler directly.
    template <class P = CPU>
    Stream subscribe(Duration interval, SubscriptionKind kind = SubscriptionKind::interactive) {
        auto stream = scheduler->subscribe<P>(interval, kind, makeFake<P>(control));
        executor->runUntilIdle();
        return stream;
    }

    std::vector<Scheduler::ActiveMetric> active() { return activeMetrics(); }

    std::shared_ptr<testing::ManualSamplingTimer> timer(const std::string& label = "cpu") {
        return timers->lastTimer(label);
    }

    // Returns the whole arming history, not the current interval. An expected list therefore also
    // proves that no needless re-arming happened in between.
    std::vector<Duration> armedIntervals(const std::string& label = "cpu") {
        std::vector<Duration> result;
        for (const auto& arming : timer(label)->armings()) {
            result.push_back(arming.interval);
        }
        return result;
    }

    void setConditions(SystemConditions conditions) {
        scheduler->updateConditions(conditions);
        executor->runUntilIdle();
    }

    // Cancelling just queues the departure; the drain lets the scheduler act on it. The stream is
    // taken by reference, so a test can end the same one twice.
    void end(Stream& stream) {
        stream.cancel();
        executor->runUntilIdle();
    }
};

TEST_F(SchedulerTest, RunsAtTheShortestIntervalAndSlowsDownWithoutRebaseline) {
    auto fast = subscribe(1s);
    auto slow = subscribe(2s);
    // The 2 s subscriber joined without a second arming, since the shortest interval was still 1
    // s.
    EXPECT_EQ(armedIntervals(), (std::vector<Duration>{1s}));
    end(fast);
    EXPECT_EQ(armedIntervals(), (std::vector<Duration>{1s, 2s}));
    // Slowing down leaves no gap in sampling, so the provider keeps its baseline. Rebaselining
    // belongs to resuming after a pause.
    EXPECT_EQ(control->rebaselines, 0);
    EXPECT_EQ(control->creations, 1);
}

TEST_F(SchedulerTest, ArmsWithFifteenPercentLeeway) {
    auto stream = subscribe(1s);
    const auto armings = timer()->armings();
    ASSERT_EQ(armings.size(), 1u);
    EXPECT_EQ(armings[0].interval.count(), 1'000'000'000);
    // 15% of 1 s is 150 ms, given in nanoseconds.
    EXPECT_EQ(armings[0].leeway.count(), 150'000'000);
    EXPECT_TRUE(logs.contains(LogLevel::info, "Sampling cpu every 1"));
}

TEST_F(SchedulerTest, LowPowerModeDoublesEveryInterval) {
    SystemConditions lowPower = SystemConditions::initial();
    lowPower.lowPowerMode = true;
    setConditions(lowPower);
    auto a = subscribe(1s);
    auto b = subscribe(3s);
    // The shortest interval is doubled: min(1 s, 3 s) * 2 = 2 s. The second subscriber works out
    // at 6 s and so changes nothing.
    EXPECT_EQ(armedIntervals(), (std::vector<Duration>{2s}));
    setConditions(SystemConditions::initial());
    // Leaving low power mode re-arms the running timer at the undoubled 1 s, without anyone
    // subscribing again.
    EXPECT_EQ(armedIntervals(), (std::vector<Duration>{2s, 1s}));
}

TEST_F(SchedulerTest, InteractiveSubscriberWaitsWhileLockedThenRebaselinesAndStarts) {
    SystemConditions locked = SystemConditions::initial();
    locked.screenLocked = true;
    setConditions(locked);
    auto stream = subscribe(1s);

    // The provider is built even though nothing may run yet; just the timer waits.
    EXPECT_EQ(control->creations, 1);
    EXPECT_FALSE(timer()->isArmed());
    // The waiting subscriber is counted, and the empty interval marks the metric as paused.
    EXPECT_EQ(active(), (std::vector<Scheduler::ActiveMetric>{{MetricID::cpu, 1, std::nullopt}}));
    EXPECT_EQ(control->rebaselines, 0);

    setConditions(SystemConditions::initial());
    // The timer never ran, yet a rebaseline is due: the provider was built before the wait, so its
    // first reading would otherwise span the locked time.
    EXPECT_EQ(control->rebaselines, 1);
    EXPECT_TRUE(timer()->isArmed());
    EXPECT_EQ(active(), (std::vector<Scheduler::ActiveMetric>{{MetricID::cpu, 1, 1s}}));
}

TEST_F(SchedulerTest, PauseAndResumeLogAndRebaseline) {
    auto stream = subscribe(1s);
    SystemConditions asleep = SystemConditions::initial();
    asleep.displayAsleep = true;
    setConditions(asleep);
    EXPECT_FALSE(timer()->isArmed());
    EXPECT_TRUE(logs.contains(LogLevel::info, "Paused sampling cpu"));
    EXPECT_TRUE(logs.contains(LogLevel::info,
                              "Conditions: displayAsleep=true locked=false sessionActive=true "
                              "lowPower=false"));
    setConditions(SystemConditions::initial());
    EXPECT_EQ(control->rebaselines, 1);
    // Pausing and resuming reuse the same job, so the events form one start, pause, start
    // sequence.
    EXPECT_EQ(signposts.names(SignpostKind::event, "scheduler"),
              (std::vector<std::string>{"timer.start", "timer.pause", "timer.start"}));
}

TEST_F(SchedulerTest, BackgroundSubscriberKeepsRunningWhileTheUserIsAway) {
    auto interactive = subscribe(1s, SubscriptionKind::interactive);
    auto background = subscribe(10s, SubscriptionKind::background);
    EXPECT_EQ(armedIntervals(), (std::vector<Duration>{1s}));
    SystemConditions asleep = SystemConditions::initial();
    asleep.displayAsleep = true;
    setConditions(asleep);
    // While the display sleeps the interactive 1 s is left out and the shortest remaining interval
    // is the background 10 s. The timer slows down instead of pausing.
    EXPECT_EQ(armedIntervals(), (std::vector<Duration>{1s, 10s}));
    EXPECT_TRUE(timer()->isArmed());
}

TEST_F(SchedulerTest, SameIntervalOrSameConditionsChangeNothing) {
    auto first = subscribe(1s);
    // Clears what the first subscription logged, so anything found below comes from the repeated
    // interval or the repeated conditions.
    logs.clear();
    signposts.clear();
    auto second = subscribe(1s);
    setConditions(SystemConditions::initial());
    EXPECT_EQ(armedIntervals(), (std::vector<Duration>{1s}));
    EXPECT_TRUE(logs.messages("scheduler").empty());
    EXPECT_TRUE(signposts.names(SignpostKind::event, "scheduler").empty());
}

TEST_F(SchedulerTest, ADifferentProviderTypeForTheSameMetricIsRejected) {
    auto accepted = subscribe<CPU>(1s);
    // Same metric, different provider type. The interval is shorter on purpose: had the
    // subscription been accepted, the timer would have been re-armed at 500 ms.
    auto rejected = subscribe<FakeProvider<0, 1>>(500ms);
    // Rejection shows up as a stream that has already ended, not as an exception, and the accepted
    // subscriber goes on undisturbed.
    EXPECT_TRUE(rejected.isTerminated());
    EXPECT_TRUE(
        logs.contains(LogLevel::error, "cpu is already sampled by a different provider type"));
    EXPECT_EQ(active(), (std::vector<Scheduler::ActiveMetric>{{MetricID::cpu, 1, 1s}}));
    EXPECT_EQ(armedIntervals(), (std::vector<Duration>{1s}));
}

TEST_F(SchedulerTest, LastSubscriberLeavingStopsAndReleasesTheJob) {
    auto stream = subscribe(1s);
    // Holding the timer keeps it available for inspection after the scheduler has let the job go.
    auto job = timer();
    end(stream);
    EXPECT_TRUE(active().empty());
    EXPECT_EQ(job->cancelCount(), 1);
    EXPECT_TRUE(logs.contains(LogLevel::info, "Stopped sampling cpu: no subscribers"));
    // Leaving twice is ignored.
    end(stream);
    EXPECT_TRUE(active().empty());
}

TEST_F(SchedulerTest, DroppingAStreamEndsItsSubscription) {
    { auto dropped = subscribe(1s); }
    // Destroying the stream ends the subscription just as cancel does, but the scheduler learns of
    // it when the executor runs.
    executor->runUntilIdle();
    EXPECT_TRUE(active().empty());
}

TEST_F(SchedulerTest, ActivityFollowsRunningTimersAndIsToldOnlyOfChanges) {
    auto cpu = subscribe<CPU>(1s);
    auto memory = subscribe<Memory>(1s);
    // Two timers are running but there was one call: the activity depends on whether any timer
    // runs, not on how many.
    EXPECT_EQ(activity->calls, (std::vector<bool>{true}));
    end(cpu);
    // The memory timer is still running, so ending cpu tells the guard nothing.
    EXPECT_EQ(activity->calls, (std::vector<bool>{true}));
    SystemConditions locked = SystemConditions::initial();
    locked.screenLocked = true;
    setConditions(locked);
    EXPECT_EQ(activity->calls, (std::vector<bool>{true, false}));
    setConditions(SystemConditions::initial());
    end(memory);
    // Locking paused the last timer, unlocking restarted it, and ending memory stopped it for
    // good, with one call for each change.
    EXPECT_EQ(activity->calls, (std::vector<bool>{true, false, true, false}));
}

TEST_F(SchedulerTest, ActiveMetricsAreSortedByName) {
    auto network = subscribe<Network>(1s);
    auto memory = subscribe<Memory>(2s);
    // Subscribed in reverse order, so neither insertion order nor interval could produce the
    // sorted result.
    auto cpu = subscribe<CPU>(3s);
    auto metrics = active();
    ASSERT_EQ(metrics.size(), 3u);
    EXPECT_EQ(metrics[0].id, MetricID::cpu);
    EXPECT_EQ(metrics[1].id, MetricID::memory);
    EXPECT_EQ(metrics[2].id, MetricID::network);
}

TEST_F(SchedulerTest, EveryTickReachesEverySubscriberWithTheSameTimestamp) {
    auto a = subscribe(1s);
    auto b = subscribe(1s);
    std::vector<MetricReading<double>> seenA, seenB;
    a.consume(executor, [&](auto r) { seenA.push_back(r); });
    b.consume(executor, [&](auto r) { seenB.push_back(r); });
    executor->advance(1s);
    ASSERT_EQ(seenA.size(), 1u);
    ASSERT_EQ(seenB.size(), 1u);
    // Equal rather than close: one tick takes one sample and hands the same reading to both
    // streams.
    EXPECT_EQ(seenA[0].timestamp(), seenB[0].timestamp());
    EXPECT_EQ(*seenA[0].sample(), 1.0);
}

TEST_F(SchedulerTest, NotReadyTicksAreSilentAndUnavailableOnesDelivered) {
    // The argument is the number of the sample call, starting at 1, so each advance below meets
    // the next case: silence, an error, then the value 3.
    control->setBehaviour([](int n) -> double {
        if (n == 1) {
            throw MetricError::notReady();
        }
        if (n == 2) {
            throw MetricError::unavailable("Not today.");
        }
        return n;
    });
    auto stream = subscribe(1s);
    std::vector<MetricReading<double>> seen;
    stream.consume(executor, [&](auto r) { seen.push_back(r); });
    executor->advance(1s);
    // A tick that is not ready leaves no trace for the subscriber, neither a value nor an error.
    EXPECT_TRUE(seen.empty());
    executor->advance(1s);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(*seen[0].error(), MetricError::unavailable("Not today."));
    executor->advance(1s);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(*seen[1].sample(), 3.0);
}

// What a sampling job makes of a failure that is no MetricError it expects.
struct Failure {
    const char* name;
    // Throws without returning. A plain function pointer is enough because none of the lambdas in
    // the table captures anything.
    void (*raise)();
    MetricError delivered;  // the reading subscribers see
};

// Replaces the text of a foreign exception: "bug" from the table below does not reach subscribers.
const MetricError unexpected = MetricError::unavailable("This reading is not available");

// The order matters. Tests that need something other than a MetricError pick the first two rows by
// index, so new rows belong at the end.
const Failure failures[] = {
    {"a standard exception", [] { throw std::runtime_error("bug"); }, unexpected},
    {"a type of its own", [] { throw 42; }, unexpected},
    {"not ready, where it means nothing", [] { throw MetricError::notReady(); }, unexpected},
    {"unavailable, with its own sentence",
     [] { throw MetricError::unavailable("No sensors on this machine."); },
     MetricError::unavailable("No sensors on this machine.")},
};

TEST_F(SchedulerTest, ASamplerThrowingSomethingElseDeliversUnavailableAndKeepsSampling) {
    for (const auto& failure : {failures[0], failures[1]}) {
        SCOPED_TRACE(failure.name);
        control->setBehaviour([raise = failure.raise](int n) -> double {
            if (n == 1) {
                raise();
            }
            return n;
        });
        auto stream = subscribe(1s);
        std::vector<MetricReading<double>> seen;
        stream.consume(executor, [&](auto r) { seen.push_back(r); });
        executor->advance(1s);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(*seen[0].error(), failure.delivered);
        // The log names the metric but shows the error's own text as private.
        EXPECT_TRUE(logs.contains(LogLevel::error, "cpu sampler failed unexpectedly: <private>"));
        // The second call succeeds and returns its own number, 2, so the failed tick cost one
        // reading and not the job.
        executor->advance(1s);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(*seen[1].sample(), 2.0);
        end(stream);
        // A new control restarts the call count at 1, which the next round needs to reach the
        // throwing branch again. It is swapped after the stream has ended, when the old provider
        // is no longer needed.
        control = std::make_shared<FakeProviderControl>();
        logs.clear();
    }
}

// A provider that cannot be built leaves the metric unavailable on every tick
// while anybody is subscribed; it is not built again.
TEST_F(SchedulerTest, AProviderThatCannotBeBuiltMakesEveryTickUnavailable) {
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        // Calls the scheduler directly because the helper would pass a factory that works.
        auto stream = scheduler->subscribe<CPU>(1s, SubscriptionKind::interactive,
                                                [raise = failure.raise]() -> CPU {
                                                    raise();
                                                    // The lambda must return a CPU, but raise() is
                                                    // called through a pointer that does not tell the
                                                    // compiler it never returns.
                                                    std::abort();  // not reached
                                                });
        std::vector<MetricReading<double>> seen;
        stream.consume(executor, [&](auto r) { seen.push_back(r); });
        // The build fails here and is logged at once, while subscribers hear of it with the next
        // tick.
        executor->runUntilIdle();
        EXPECT_TRUE(seen.empty()) << "the first reading comes with the first tick";
        EXPECT_TRUE(logs.contains(LogLevel::error, "cpu provider could not be built: <private>"));
        executor->advance(1s);
        executor->advance(1s);
        ASSERT_EQ(seen.size(), 2u);
        // A MetricError with its own sentence is passed on as it is. notReady would be silent if
        // it came from a sample, but from a failed build it becomes the general unavailable error.
        EXPECT_EQ(*seen[0].error(), failure.delivered);
        EXPECT_EQ(*seen[1].error(), failure.delivered);
        end(stream);
        EXPECT_TRUE(active().empty());
        logs.clear();
    }
}

TEST_F(SchedulerTest, ARebaselineThatThrowsLeavesSamplingRunning) {
    auto stream = subscribe(1s);
    std::vector<MetricReading<double>> seen;
    stream.consume(executor, [&](auto r) { seen.push_back(r); });
    for (const auto& failure : {failures[0], failures[1]}) {
        SCOPED_TRACE(failure.name);
        control->setRebaseline(failure.raise);
        // Rebaselining happens on resuming, so locking and then unlocking is what triggers the
        // throw. Fields not named here keep their defaults.
        setConditions({.screenLocked = true});
        setConditions(SystemConditions::initial());
        EXPECT_TRUE(logs.contains(LogLevel::error, "cpu rebaseline failed: <private>"));
        // Drops readings from the previous round, so the count below covers just the tick after
        // the failed rebaseline.
        seen.clear();
        executor->advance(1s);
        ASSERT_EQ(seen.size(), 1u);
        // A real sample arrives, so the failed rebaseline neither removed the provider nor turned
        // later ticks into errors.
        EXPECT_NE(seen[0].sample(), nullptr);
        logs.clear();
    }
    // One attempt per round: a rebaseline that throws is counted but not retried.
    EXPECT_EQ(control->rebaselines, 2);
}

TEST_F(SchedulerTest, AStreamCancelledBeforeTheSchedulerSawItLeavesNothingBehind) {
    // Skips the helper because its drain would let the scheduler see the subscription before the
    // cancel. Here both wait in the executor when it first runs.
    auto stream =
        scheduler->subscribe<CPU>(1s, SubscriptionKind::interactive, makeFake<CPU>(control));
    stream.cancel();
    executor->runUntilIdle();
    EXPECT_TRUE(active().empty());
}

}  // namespace
}  // namespace quillmere
