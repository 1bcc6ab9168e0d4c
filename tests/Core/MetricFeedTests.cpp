/*
 * Exercises a metric feed, which turns leases into a shared scheduler job and hands accepted
 * readings to histories and listeners. Time and the main executor are driven by hand: advancing
 * lets ticks fire, the fake provider samples, and the result reaches the feed once the executor
 * runs. Some tests skip that path and pass readings straight to the feed to control values and
 * timestamps. Leases and listeners are ended explicitly, because a lease that just goes out of
 * scope keeps its job running.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Core/MetricFeed.h"
#include "Platform/ManualExecutor.h"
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
using Reading = MetricReading<double>;

class MetricFeedTest : public ::testing::Test, protected testing::SchedulerHarness {
protected:
    // A reference to the harness's executor, not a second one. Base classes are constructed before
    // members, so it is already there to bind to.
    std::shared_ptr<ManualExecutor>& main = executor;
    std::shared_ptr<FakeProviderControl> control = std::make_shared<FakeProviderControl>();

    // By default a reading feeds two histories: index 0 gets the sample and index 1 ten times the
    // sample, so a mix-up of indexes shows in the numbers.
    MetricFeed<CPU> makeFeed(std::vector<MetricFeed<CPU>::Extractor> extractors = {
                                 [](const double& v) { return static_cast<float>(v); },
                                 [](const double& v) { return static_cast<float>(v * 10); }}) {
        return MetricFeed<CPU>(scheduler, SubscriptionKind::interactive, 300, std::move(extractors),
                               makeFake<CPU>(control), main);
    }

    std::vector<Scheduler::ActiveMetric> active() { return activeMetrics(); }
};

TEST_F(MetricFeedTest, TwoLeasesShareOneJobAndEachTickIsAcceptedOnce) {
    auto feed = makeFeed();
    int calls = 0;
    auto listener = feed.addListener([&](const Reading&) { ++calls; });
    auto fast = feed.lease(1s);
    auto slow = feed.lease(2s);
    main->runUntilIdle();
    // One job with two subscribers, running at the shorter of the two intervals.
    EXPECT_EQ(active(), (std::vector<Scheduler::ActiveMetric>{{MetricID::cpu, 2, 1s}}));

    // Three seconds at the shared interval give three ticks. The slower lease adds no calls of its
    // own; separate jobs would have produced more.
    main->advance(3s);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(feed.history(0).count(), 3);
    // The third sample is 3.0, so the second extractor stored 30.
    EXPECT_EQ(feed.history(1).last()->value, 30.0f);
    EXPECT_EQ(*feed.latest()->sample(), 3.0);
    fast.release();
    slow.release();
    listener.cancel();
}

TEST_F(MetricFeedTest, ReleasingTheLastLeaseClearsLatestButKeepsHistories) {
    auto feed = makeFeed();
    auto a = feed.lease(1s);
    auto b = feed.lease(1s);
    main->advance(1s);
    a.release();
    main->runUntilIdle();
    // One lease remains, so the latest reading must survive the first release.
    EXPECT_TRUE(feed.latest().has_value());
    EXPECT_EQ(feed.leaseCount(), 1);
    b.release();
    main->runUntilIdle();
    // Without leases the latest reading would only grow stale, so it is cleared, while the
    // recorded history stays.
    EXPECT_FALSE(feed.latest().has_value());
    EXPECT_EQ(feed.history(0).count(), 1);
    EXPECT_TRUE(active().empty());

    b.release();  // a second release does nothing
    EXPECT_TRUE(b.isReleased());
}

// An unavailable reading is dropped only when it repeats the one before it. Of four readings, the
// second is such a repeat, which leaves three for the listener.
TEST_F(MetricFeedTest, RepeatedUnavailabilityIsDroppedAndNewValuesAccepted) {
    auto feed = makeFeed();
    std::vector<Reading> heard;
    auto listener = feed.addListener([&](const Reading& r) { heard.push_back(r); });
    const auto offline = MetricError::unavailable("The sensor is offline.");
    feed.receive(Reading::unavailable(offline));
    feed.receive(Reading::unavailable(offline));
    feed.receive(Reading::unavailable(MetricError::unavailable("Something else.")));
    feed.receive(Reading::value(1.0, 100));
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(*heard[1].error(), MetricError::unavailable("Something else."));
    // Only the value was recorded; unavailable readings add nothing to the history.
    EXPECT_EQ(feed.history(0).count(), 1);
    listener.cancel();
}

// A reading must have a strictly later timestamp than the last accepted value, so an equal one is
// dropped as well.
TEST_F(MetricFeedTest, ValuesNotNewerThanTheLastAreDroppedEvenAcrossLeases) {
    auto feed = makeFeed();
    int calls = 0;
    auto listener = feed.addListener([&](const Reading&) { ++calls; });
    feed.receive(Reading::value(1.0, 5'000));
    feed.receive(Reading::value(2.0, 5'000));
    EXPECT_EQ(calls, 1);

    auto lease = feed.lease(1s);
    main->runUntilIdle();
    lease.release();
    main->runUntilIdle();
    // The lease in between was taken and released without time advancing, so no tick came from it.
    // Its release clears the latest reading but not the last timestamp, and 4,000 is still too
    // old.
    feed.receive(Reading::value(3.0, 4'000));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(feed.lastTimestamp(), 5'000u);
    feed.receive(Reading::value(4.0, 6'000));
    EXPECT_EQ(calls, 2);
    listener.cancel();
}

TEST_F(MetricFeedTest, CancelledListenersHearNothingMore) {
    auto feed = makeFeed();
    int first = 0;
    int second = 0;
    auto a = feed.addListener([&](const Reading&) { ++first; });
    FeedListener b;
    b = feed.addListener([&](const Reading&) {
        ++second;
        // Listeners run in the order they were added, so the first reading reaches both before
        // this takes effect. From the second reading on only b is called, which gives 1 and 2.
        a.cancel();  // a listener may cancel another while being called
    });
    feed.receive(Reading::value(1.0, 1));
    feed.receive(Reading::value(2.0, 2));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    b.cancel();
    // Cancelling again must be harmless.
    b.cancel();
    feed.receive(Reading::value(3.0, 3));
    EXPECT_EQ(second, 2);
}

// Extractors only fill histories; listeners get the whole reading with or without them.
TEST_F(MetricFeedTest, AFeedWithoutExtractorsStillTellsListeners) {
    auto feed = makeFeed({});
    int calls = 0;
    auto listener = feed.addListener([&](const Reading&) { ++calls; });
    auto lease = feed.lease(1s);
    main->advance(2s);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(feed.extractorCount(), 0u);
    lease.release();
    listener.cancel();
}

TEST_F(MetricFeedTest, ARejectedLeaseReceivesNothingButStaysRegistered) {
    auto other = std::make_shared<FakeProviderControl>();
    // Another provider type takes the metric first. The executor is run before the feed asks for
    // its lease, so that this subscription is in place and the feed's is the one refused.
    auto taken = scheduler->subscribe<FakeProvider<0, 1>>(1s, SubscriptionKind::background,
                                                          makeFake<FakeProvider<0, 1>>(other));
    main->runUntilIdle();
    auto feed = makeFeed();
    auto lease = feed.lease(1s);
    main->advance(2s);
    EXPECT_FALSE(feed.latest().has_value());
    // The lease still counts although it brings no readings, and it must still be released.
    EXPECT_EQ(feed.leaseCount(), 1);
    lease.release();
    taken.cancel();
    main->runUntilIdle();
}

// Destroying the lease object does not release it. Code that wants sampling to stop has to call
// release itself.
TEST_F(MetricFeedTest, ADroppedLeaseKeepsSampling) {
    auto feed = makeFeed();
    { auto dropped = feed.lease(1s); }
    main->advance(1s);
    EXPECT_EQ(feed.leaseCount(), 1);
    EXPECT_TRUE(feed.latest().has_value());
}

TEST_F(MetricFeedTest, AReadingArrivingWhileMainIsBusyReplacesTheUnconsumedOne) {
    auto feed = makeFeed();
    int calls = 0;
    auto listener = feed.addListener([&](const Reading&) { ++calls; });
    auto lease = feed.lease(1s);
    // Lets the subscription take effect, so that the timer looked up next exists.
    main->runUntilIdle();
    // Two ticks fire before the main executor drains: only the newest arrives.
    auto timer = timers->lastTimer("cpu");
    timer->fireNow();
    timer->fireNow();
    main->runUntilIdle();
    // The samples were 1 and 2, but an undelivered reading is replaced rather than queued, so the
    // listener is called once, with 2.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(*feed.latest()->sample(), 2.0);
    lease.release();
    listener.cancel();
}

using MetricFeedDeathTest = MetricFeedTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// gets a second name.
TEST_F(MetricFeedDeathTest, UseOffTheMainExecutorStopsTheProcess) {
    auto feed = makeFeed();
    // The statement runs in a child process, so the abort leaves this process and its feed intact.
    // The message must appear on standard error for the check to pass.
    EXPECT_DEATH(std::thread([&] { (void)feed.leaseCount(); }).join(),
                 "MetricFeed used off the main executor");
    // The default feed has histories 0 and 1, so 2 is the first index out of range.
    EXPECT_DEATH((void)feed.history(2), "history index out of range");
}

}  // namespace
}  // namespace quillmere
