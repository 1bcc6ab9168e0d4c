/*
 * Drives the snapshot service through requests for sections and checks when it answers, what it
 * answers with and how long its leases on the feeds last. A request takes a hold on each feed its
 * sections need, waits until the latest readings are fresh or its timeout passes, then calls back
 * once with a snapshot, while the hold outlives the answer. The tests play the sensors: they push
 * readings with nanosecond timestamps into the harness's models and move the executor's clock by
 * hand, so a deadline can be checked to the nanosecond. The order of delivery and request matters,
 * because a feed that has no reading yet when the request comes is leased twice.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Foundation/AppSettings.h"
#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Publishing/LiveSnapshotService.h"
#include "App/Publishing/SnapshotFeed.h"
#include "App/Recording/InsightsController.h"
#include "tests/Publishing/PublishingHarness.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::PublishingHarness;
using Service = LiveSnapshotService;

// Nanoseconds in a millisecond. Reading times and h.now() are unsigned nanosecond counts, so 5000
// * ms is five seconds on that clock.
constexpr std::uint64_t ms = 1'000'000;

// Owns one harness and one service per test. The helpers only start work; a test has to run or
// advance the executor before it looks at an answer.
class LiveSnapshotServiceTest : public ::testing::Test {
protected:
    // A request's answer, once it has come.
    struct Answer {
        // Stays empty until the callback runs, which is how the tests tell a request that is still
        // waiting from one that was answered with absent parts.
        std::optional<MetricsSnapshot> snapshot;
    };

    // The callback holds its own share of the answer, so a test may drop the returned pointer
    // while the request is still waiting and the late write still has somewhere to go.
    std::shared_ptr<Answer> request(const Service::Request& r, WaitCancellation cancel = {}) {
        auto answer = std::make_shared<Answer>();
        service->snapshot(
            r, [answer](MetricsSnapshot s) { answer->snapshot = std::move(s); }, cancel);
        return answer;
    }

    // The last two values are the timeout and the time a hold stays after its request is done.
    // With the defaults an unanswered request ends at 3 s and its hold at 3 + 60 = 63 s.
    static Service::Request cpuOnly(std::optional<Duration> maxAge = std::nullopt,
                                    Duration interval = 10s) {
        return {{SnapshotSection::cpu}, interval, maxAge, 3s, 60s};
    }

    // The cpu section waits for two feeds, so both get the same time here. Delivering the load
    // alone would leave a request pending on the clusters.
    void deliverCPU(float total, std::uint64_t at) {
        PublishingHarness::deliver(h.models.cpu->feed(), CPULoad{total, 0, 0, {}}, at);
        PublishingHarness::deliver(h.models.silicon.clusters->feed(), CPUClusterSample{}, at);
    }

    // Must stay declared before the service: members are initialised in order, and makeService()
    // is called on this harness.
    PublishingHarness h;
    std::shared_ptr<Service> service = h.makeService();
};

// A reading is fresh from the threshold on, inclusive: 4999 is old, 5000 and 5001 are fresh. A
// feed that says why it is unavailable has given its answer and counts as fresh at any age,
// whereas "not ready" promises one later and does not.
TEST(SnapshotFeedTest, FreshnessOfTheLatestReading) {
    using Reading = MetricReading<int>;
    const std::uint64_t threshold = 5000;
    const struct {
        const char* name;
        std::optional<Reading> latest;
        bool fresh;
    } cases[] = {
        {"no reading yet", std::nullopt, false},
        {"unavailable with a reason, however old",
         Reading::unavailable(MetricError::unavailable("No sensor.")), true},
        {"only not ready", Reading::unavailable(MetricError::notReady()), false},
        {"taken a nanosecond before", Reading::value(1, threshold - 1), false},
        {"taken exactly at the threshold", Reading::value(1, threshold), true},
        {"taken after", Reading::value(1, threshold + 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnapshotFeed::isFreshReading(c.latest, threshold), c.fresh);
    }
}

// Feeds are told apart by their address, which is also their id in the service. The order matters
// to the comparison, so a change in the service's fixed order fails here even when the set of
// feeds is the same.
TEST_F(LiveSnapshotServiceTest, FeedsFollowTheSectionsInAFixedOrderEachOnce) {
    auto& m = h.models;
    // Looked up with at(), which throws for an unknown address, so a feed outside this table fails
    // the test instead of passing under an empty name.
    const std::map<const void*, std::string> names{
        {&m.cpu->feed(), "cpu"},
        {&m.silicon.clusters->feed(), "cpu-clusters"},
        {&m.memory->feed(), "memory"},
        {&m.network->feed(), "network"},
        {&m.battery->feed(), "battery"},
        {&m.silicon.power->feed(), "power"},
        {&m.silicon.thermal->feed(), "thermal"},
        {&m.silicon.gpu->feed(), "gpu"},
        {&m.silicon.sensors->feed(), "sensors"},
        {&m.processes->feed(), "processes"},
    };
    using S = SnapshotSection;
    // The first case names the ten sections back to front, so the expected order cannot come from
    // the order of the request. Ten sections also give ten feeds only by balance: cpu brings two,
    // insights none, and fans reuse the sensors that thermal already brought.
    const struct {
        const char* name;
        SnapshotSectionSet sections;
        bool hasBattery;
        std::vector<std::string> feeds;
    } cases[] = {
        {"every section",
         {S::processes, S::fans, S::insights, S::gpu, S::thermal, S::power, S::battery,
          S::network, S::memory, S::cpu},
         true,
         {"cpu", "cpu-clusters", "memory", "network", "battery", "power", "thermal", "gpu",
          "sensors", "processes"}},
        {"battery without one", {S::battery, S::memory}, false, {"memory"}},
        {"thermal and fans share the sensors", {S::fans, S::thermal}, true, {"thermal", "sensors"}},
        {"fans alone", {S::fans}, true, {"sensors"}},
        {"insights need no feed", {S::insights}, true, {}},
        {"nothing", {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether there is a battery is fixed when the service is made, so each case needs its
        // own.
        auto s = h.makeService(c.hasBattery);
        std::vector<std::string> got;
        for (const auto& feed : s->feeds(c.sections)) {
            got.push_back(names.at(feed.id));
        }
        EXPECT_EQ(got, c.feeds);
    }
}

// The readings are 5 s old and the limit is 12 s, so the request has nothing to wait for.
TEST_F(LiveSnapshotServiceTest, FreshReadingsAnswerWithoutWaiting) {
    deliverCPU(0.25f, h.now() - 5000 * ms);

    auto answer = request(cpuOnly(12s));
    h.executor->runUntilIdle();

    ASSERT_TRUE(answer->snapshot);
    // Still at zero: the answer came from work that was already due, without any timer having to
    // run.
    EXPECT_EQ(h.executor->now(), 0ns);
    ASSERT_TRUE(answer->snapshot->cpu);
    EXPECT_FLOAT_EQ(answer->snapshot->cpu->usage, 0.25);
    EXPECT_EQ(answer->snapshot->time, PublishingHarness::wallTime);
    // The hold stays in place after the answer.
    EXPECT_EQ(h.subscribers(), (std::map<std::string, int>{{"cpu", 1}, {"cpu-clusters", 1}}));
}

// No feed belongs to insights, so there is nothing to wait for and nothing to hold. The part
// itself is present and empty, which differs from an absent part.
TEST_F(LiveSnapshotServiceTest, InsightsAloneNeverWait) {
    auto answer = request({{SnapshotSection::insights}, 10s, std::nullopt, 3s, 60s});
    h.executor->runUntilIdle();

    ASSERT_TRUE(answer->snapshot);
    EXPECT_EQ(answer->snapshot->insights, std::vector<MetricsSnapshot::Insight>{});
    EXPECT_TRUE(service->holds().empty());
}

// The threshold is the request's start less the age limit, cut to whole seconds; without a limit
// it is the start itself. With 12.9 s the limit becomes 12 s, so a reading 12.5 s old makes the
// request wait. In the last case the limit reaches back past zero on an unsigned clock, where a
// wrapped subtraction would yield a huge threshold and make the reading look old.
TEST_F(LiveSnapshotServiceTest, TheAgeLimitSetsWhatCountsAsFresh) {
    const struct {
        const char* name;
        std::optional<Duration> maxAge;
        std::int64_t readingOffsetMs;  // from the request's start
        bool waits;
    } cases[] = {
        {"no limit: a millisecond before the start is old", std::nullopt, -1, true},
        {"no limit: exactly at the start is fresh", std::nullopt, 0, false},
        {"12 s: 12 s old is fresh", 12s, -12'000, false},
        {"12 s: a millisecond more is old", 12s, -12'001, true},
        {"12.9 s counts as 12 s", 12900ms, -12'500, true},
        {"a limit beyond the clock makes every reading fresh", 5000s, -999'999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A harness of its own per case, so no earlier reading or hold can make a feed look fresh.
        PublishingHarness fresh;
        auto s = fresh.makeService();
        // The negative offset is converted to unsigned in the multiplication and wraps, and the
        // addition wraps back, so the sum is the intended earlier time.
        PublishingHarness::deliver(fresh.models.memory->feed(), MemoryUsage{},
                                   fresh.now() + c.readingOffsetMs * ms);
        std::optional<MetricsSnapshot> got;
        s->snapshot({{SnapshotSection::memory}, 10s, c.maxAge, 3s, 60s},
                    [&](MetricsSnapshot r) { got = r; });
        fresh.executor->runUntilIdle();
        // Checked before any time passes: a request that did not have to wait is answered by now.
        EXPECT_EQ(!got.has_value(), c.waits);
        // Runs out the timeout, so a waiting request answers too. It also ends the request inside
        // this iteration, while the captured local is alive.
        fresh.executor->advance(3s);
        EXPECT_TRUE(got);
    }
}

// With neither value nor reason the feeds stay pending, and the request gives up at exactly 3 s,
// not a nanosecond earlier. It still answers, with the part left out.
TEST_F(LiveSnapshotServiceTest, AFeedWithoutReadingsCostsTheFullTimeout) {
    auto answer = request(cpuOnly());
    h.executor->advance(3s - 1ns);
    EXPECT_FALSE(answer->snapshot);

    h.executor->advance(1ns);
    ASSERT_TRUE(answer->snapshot);
    // Nothing in the model: the part stays absent.
    EXPECT_FALSE(answer->snapshot->cpu);
}

// The wait is for all feeds of the request, so one fresh reading of two is not enough. The second
// feed ends it by giving a reason for having no value, and the answer comes at 1 s instead of 3 s,
// with a load but no clusters.
TEST_F(LiveSnapshotServiceTest, TheWaitEndsWithTheLastFreshReading) {
    auto answer = request(cpuOnly());
    h.executor->advance(1s);
    PublishingHarness::deliver(h.models.cpu->feed(), CPULoad{0.5f, 0, 0, {}}, h.now());
    h.executor->runUntilIdle();
    EXPECT_FALSE(answer->snapshot) << "the clusters are still pending";

    // An unavailable feed does not delay anyone.
    h.models.silicon.clusters->feed().receive(MetricReading<CPUClusterSample>::unavailable(
        MetricError::unavailable("No clusters here.")));
    h.executor->runUntilIdle();
    ASSERT_TRUE(answer->snapshot);
    EXPECT_EQ(h.executor->now(), 1s);
    ASSERT_TRUE(answer->snapshot->cpu);
    EXPECT_FALSE(answer->snapshot->cpu->clusters);
}

// The load was taken one nanosecond before the request started. Its arrival during the wait does
// not make it fresh, since the time of the reading counts and not that of its delivery.
TEST_F(LiveSnapshotServiceTest, AStaleReadingDuringTheWaitKeepsItWaiting) {
    auto answer = request(cpuOnly());
    PublishingHarness::deliver(h.models.cpu->feed(), CPULoad{}, h.now() - 1);
    PublishingHarness::deliver(h.models.silicon.clusters->feed(), CPUClusterSample{}, h.now());
    h.executor->runUntilIdle();
    EXPECT_FALSE(answer->snapshot);
    h.executor->advance(3s);
    EXPECT_TRUE(answer->snapshot);
}

// Cancelling cuts the wait short but is not a failure: the callback runs with whatever the models
// hold. Release happens at 1 s, so the 60 s hold is over at 61 s, where the last advance ends.
TEST_F(LiveSnapshotServiceTest, CancellingEndsTheWaitButStillAnswers) {
    WaitCancellation cancel;
    auto answer = request(cpuOnly(), cancel);
    h.executor->advance(1s);
    cancel.cancel();
    h.executor->runUntilIdle();
    ASSERT_TRUE(answer->snapshot);
    EXPECT_EQ(h.executor->now(), 1s);

    // The hold was released normally: it expires a minute later.
    h.executor->advance(60s);
    EXPECT_TRUE(h.subscribers().empty());
}

// Requests with the same feed and interval join one hold, which counts them. The expiry timer is
// set when the last of them leaves, for the latest deadline any of them asked for, so a short hold
// cannot shorten a longer one.
TEST_F(LiveSnapshotServiceTest, OverlappingRequestsShareOneLeaseUntilTheLaterDeadline) {
    deliverCPU(0.5f, h.now() - 1);  // read before, so nothing but the hold leases
    auto first = request(cpuOnly(std::nullopt, 10s));
    h.executor->advance(1s);
    // Same interval, so the same hold, but it starts at 1 s and asks for 30 s after its end. Alone
    // it would let go at 34 s.
    auto second = request({{SnapshotSection::cpu}, 10s, std::nullopt, 3s, 30s});
    EXPECT_EQ(h.subscribers(), (std::map<std::string, int>{{"cpu", 1}, {"cpu-clusters", 1}}));
    // A hold is identified by the feed's address together with the interval; a different interval
    // on the same feed would be a different key.
    const Service::HoldKey key{&h.models.cpu->feed(), 10s};
    EXPECT_EQ(service->holds().at(key).requests, 2);

    h.executor->advance(2s);  // the first times out at 3 s
    ASSERT_TRUE(first->snapshot);
    EXPECT_EQ(service->holds().at(key).requests, 1);
    EXPECT_FALSE(service->holds().at(key).expiry) << "no expiry while a request is inside";

    h.executor->advance(1s);  // the second at 4 s: deadline max(3 + 60, 4 + 30) = 63 s
    ASSERT_TRUE(second->snapshot);
    EXPECT_TRUE(service->holds().at(key).expiry);
    EXPECT_EQ(service->holds().at(key).deadline, PublishingHarness::start + 63'000 * ms);

    // The clock stands at 4 s and the deadline is 63 s, which leaves 59 s. The leases have to last
    // through the nanosecond before it.
    h.executor->advance(59s - 1ns);
    EXPECT_EQ(h.subscribers().size(), 2u);
    h.executor->advance(1ns);
    EXPECT_TRUE(service->holds().empty());
    EXPECT_TRUE(h.subscribers().empty());
}

// Each interval keeps a lease of its own, since one hold could not sample at both rates. Neither
// request finds a fresh reading, so both end at 3 s: the faster hold goes at 8 s and the slower at
// 63 s, before the final advance reaches 68 s.
TEST_F(LiveSnapshotServiceTest, TwoIntervalsOnOneFeedAreTwoHolds) {
    PublishingHarness::deliver(h.models.memory->feed(), MemoryUsage{}, h.now() - 1);
    request({{SnapshotSection::memory}, 10s, std::nullopt, 3s, 60s});
    request({{SnapshotSection::memory}, 1s, std::nullopt, 3s, 5s});
    EXPECT_EQ(service->holds().size(), 2u);
    EXPECT_EQ(h.subscribers(), (std::map<std::string, int>{{"memory", 2}}));

    h.executor->advance(3s + 5s);
    EXPECT_EQ(h.subscribers(), (std::map<std::string, int>{{"memory", 1}}));
    h.executor->advance(60s);
    EXPECT_TRUE(h.subscribers().empty());
}

TEST_F(LiveSnapshotServiceTest, ARequestDuringTheExpiryKeepsTheLeaseWithoutAGap) {
    PublishingHarness::deliver(h.models.memory->feed(), MemoryUsage{}, h.now());
    // The limit of 12 s is what makes the second delivery necessary: at 59 s the first reading is
    // far too old to answer from.
    const Service::Request r{{SnapshotSection::memory}, 10s, 12s, 3s, 60s};
    request(r);
    h.executor->runUntilIdle();
    h.executor->advance(59s);

    // Sampling continues at the hold's interval; the new reading keeps the
    // next request from waiting.
    PublishingHarness::deliver(h.models.memory->feed(), MemoryUsage{}, h.now());
    auto again = request(r);
    h.executor->runUntilIdle();
    EXPECT_TRUE(again->snapshot);

    // The first answer at 0 s set the expiry to 60 s, the second at 59 s moved it to 119 s. The
    // clock reaches 60 s here and 119 s after the last advance.
    h.executor->advance(1s);  // where the first expiry would have fired
    EXPECT_EQ(h.subscribers(), (std::map<std::string, int>{{"memory", 1}}));
    ASSERT_TRUE(h.models.memory->feed().latest()) << "the lease was never dropped";
    h.executor->advance(59s);
    EXPECT_TRUE(h.subscribers().empty());
}

// Renewing a hold 120 times must not pile up timers. Each request is answered at once and moves
// the deadline of the same two holds.
TEST_F(LiveSnapshotServiceTest, ASteadyScraperLeavesNoTimerPerRequest) {
    // A request every second for two minutes, each answered at once.
    for (int second = 0; second < 120; ++second) {
        deliverCPU(0.5f, h.now());
        auto answer = request(cpuOnly(12s));
        h.executor->runUntilIdle();
        ASSERT_TRUE(answer->snapshot);
        h.executor->advance(1s);
    }
    // The last request was answered at 119 s and the clock now reads 120 s, so the holds are due
    // at 179 s, 59 s from here.
    EXPECT_EQ(h.subscribers().size(), 2u);

    // The hold ends 60 s after the last request; on the way only the two
    // holds' own timers run, none left behind by each request.
    EXPECT_LE(h.executor->advance(59s - 1ns), 2u);
    EXPECT_EQ(h.subscribers().size(), 2u);
    h.executor->advance(1ns);
    EXPECT_TRUE(h.subscribers().empty());
    EXPECT_TRUE(service->holds().empty());
}

// Stopping drops the holds even under a request that is still waiting. That request keeps its
// timeout and answers at 3 s, and its leaving must not bring back a hold that stop() has already
// removed.
TEST_F(LiveSnapshotServiceTest, StopEndsEveryHoldAndAWaitingRequestLeavesNone) {
    auto waiting = request(cpuOnly());
    // A timeout of zero means this request does not wait, so at the stop it is represented by
    // nothing but its hold.
    request({{SnapshotSection::memory}, 1s, std::nullopt, 0s, 5s});
    h.executor->runUntilIdle();
    // The size counts feeds, not leases: cpu, cpu-clusters and memory.
    EXPECT_EQ(h.subscribers().size(), 3u);

    service->stop();
    EXPECT_TRUE(service->holds().empty());
    EXPECT_TRUE(h.subscribers().empty());

    h.executor->advance(3s);
    ASSERT_TRUE(waiting->snapshot);
    EXPECT_TRUE(service->holds().empty());
    EXPECT_TRUE(h.subscribers().empty());

    // Usable again.
    request(cpuOnly());
    EXPECT_EQ(service->holds().size(), 2u);
}

// A widget's request holds its feeds at a minute; a feed that has never read
// (the battery, when nothing else shows it) would give its first reading only
// a minute after sampling starts, and the file written meanwhile would say
// the machine has no battery. It is read within moments instead, then at the
// hold's interval; a feed that has read already, at any age, is not.
TEST_F(LiveSnapshotServiceTest, AFeedThatHasNeverReadIsReadAtOnceThenAtTheHoldsInterval) {
    // Ninety seconds old, past the 70 s limit, so the request has to wait for memory as well. It
    // still gets a single lease, because an old reading shows that the feed has read before.
    PublishingHarness::deliver(h.models.memory->feed(), MemoryUsage{}, h.now() - 90'000 * ms);
    auto answer = request({{SnapshotSection::battery, SnapshotSection::memory}, 60s, 70s, 3s, 75s});
    EXPECT_EQ(h.subscribers(), (std::map<std::string, int>{{"battery", 2}, {"memory", 1}}));

    // Not ready is not a reading yet.
    h.models.battery->feed().receive(
        MetricReading<BatteryStatus>::unavailable(MetricError::notReady()));
    h.executor->runUntilIdle();
    EXPECT_EQ(h.subscribers().at("battery"), 2);

    h.executor->advance(1s);
    PublishingHarness::deliver(h.models.battery->feed(), BatteryStatus{.charge = 0.8f}, h.now());
    h.executor->runUntilIdle();
    EXPECT_EQ(h.subscribers(), (std::map<std::string, int>{{"battery", 1}, {"memory", 1}}))
        << "back to the hold's one lease";
    // The fresh battery did not end the wait, since memory stays stale. The clock reaches 3 s here
    // and the timeout delivers the answer.
    h.executor->advance(2s);
    ASSERT_TRUE(answer->snapshot);
    ASSERT_TRUE(answer->snapshot->battery) << "the reading that came is no absence";
    EXPECT_FLOAT_EQ(static_cast<float>(answer->snapshot->battery->charge), 0.8f);

    // Its hold ends as ever, and takes nothing more with it.
    h.executor->advance(75s);
    EXPECT_TRUE(h.subscribers().empty());
    EXPECT_TRUE(service->holds().empty());
}

// The extra lease for a first reading has no other end when no reading comes, so it must go
// together with the hold. Both ways a hold can end are tried: expiry at 3 + 75 s, and stop().
TEST_F(LiveSnapshotServiceTest, AFeedThatNeverReadsLeavesWithItsHold) {
    request({{SnapshotSection::battery}, 60s, 70s, 3s, 75s});
    EXPECT_EQ(h.subscribers(), (std::map<std::string, int>{{"battery", 2}}));
    h.executor->advance(3s + 75s);
    EXPECT_TRUE(h.subscribers().empty());

    request({{SnapshotSection::battery}, 60s, 70s, 3s, 75s});
    h.executor->runUntilIdle();
    EXPECT_EQ(h.subscribers(), (std::map<std::string, int>{{"battery", 2}}));
    service->stop();
    EXPECT_TRUE(h.subscribers().empty());
}

// Uses the service's second entry point, which gathers the inputs of an explanation and calls back
// with them instead of a snapshot.
class ExplainReadingTest : public LiveSnapshotServiceTest {
protected:
    std::optional<ExplainText::Reading> got;
    // Waits 3 s at most and keeps the holds for 5 s after the answer.
    void ask() {
        service->reading(3s, 5s, [this](ExplainText::Reading r) { got = std::move(r); });
    }
};

// No age limit applies here, so a process sample from one nanosecond before the request is too
// old. It does not serve as a fallback at the timeout either: the list of processes is left out
// rather than filled with names from before the question.
TEST_F(ExplainReadingTest, TakesOnlyReadingsFromAfterTheRequest) {
    ProcessSnapshot processes;
    processes.topCPU = {{1, "old", 0.9f, 0, 0}};
    PublishingHarness::deliver(h.models.processes->feed(), ProcessSample{processes, {}}, h.now() - 1);
    ask();
    // One lease each, although three of these feeds have never read: the second lease for a first
    // reading is not taken on this path.
    EXPECT_EQ(h.subscribers(), (std::map<std::string, int>{
                                   {"cpu", 1}, {"memory", 1}, {"processes", 1}, {"thermal", 1}}));
    PublishingHarness::deliver(h.models.cpu->feed(), CPULoad{0.7f, 0, 0, {}}, h.now());
    PublishingHarness::deliver(h.models.memory->feed(),
                               MemoryUsage{.pressure = MemoryPressure::warning}, h.now());
    h.models.silicon.thermal->feed().receive(MetricReading<ThermalStatus>::unavailable(
        MetricError::unavailable("No thermal state.")));
    h.executor->runUntilIdle();
    EXPECT_FALSE(got) << "the process sample is older than the request";

    h.executor->advance(3s);
    ASSERT_TRUE(got);
    ASSERT_TRUE(got->cpu);
    EXPECT_TRUE(got->cpu->isBusy);
    ASSERT_TRUE(got->memory);
    EXPECT_EQ(got->memory->pressure, "warning");
    EXPECT_FALSE(got->thermal) << "an unavailable reading counts as nothing";
    EXPECT_FALSE(got->topProcesses);

    // The plain process lease is gone at once; the three holds stay 5 s.
    EXPECT_EQ(h.subscribers(),
              (std::map<std::string, int>{{"cpu", 1}, {"memory", 1}, {"thermal", 1}}));
    h.executor->advance(5s);
    EXPECT_TRUE(h.subscribers().empty());
}

// With all four feeds fresh the answer comes at time zero. The lease on the processes is dropped
// right away, while the other feeds stay held.
TEST_F(ExplainReadingTest, FreshProcessesEndTheWaitAndAreUsed) {
    ask();
    const auto now = h.now();
    PublishingHarness::deliver(h.models.cpu->feed(), CPULoad{0.2f, 0, 0, {}}, now);
    PublishingHarness::deliver(h.models.memory->feed(), MemoryUsage{}, now);
    PublishingHarness::deliver(h.models.silicon.thermal->feed(), ThermalStatus{}, now);
    ProcessSnapshot processes;
    processes.topCPU = {{1, "busy", 0.9f, 0, 0}};
    processes.machineCPU = 1.5f;
    PublishingHarness::deliver(h.models.processes->feed(), ProcessSample{processes, {}}, now);
    h.executor->runUntilIdle();

    ASSERT_TRUE(got);
    EXPECT_EQ(h.executor->now(), 0ns);
    ASSERT_TRUE(got->topProcesses);
    ASSERT_EQ(got->topProcesses->size(), 1u);
    EXPECT_EQ(got->topProcesses->front().name, "busy");
    EXPECT_EQ(got->machineCPU, 1.5);
    EXPECT_EQ(h.subscribers().count("processes"), 0u);
}

// What ended or is hidden among the processes comes from the process sample
// the explanation waits for, the one whose CPU no process accounts for: the
// same whether background analysis runs and has heard other listings (a
// window listing processes) or nothing has listed processes at all.
TEST(ExplainReadingAnalysisTest, EndedAndHiddenProcessesComeFromTheExplanationsOwnSample) {
    // The two cases differ only in what the analysis has heard; the expected answer is the same,
    // which is the point of the test.
    struct Case {
        const char* name;
        bool analysisHeardListings;
    };
    for (const Case& c : {Case{"no analysis, no window", false},
                          Case{"analysis heard listings without hidden processes", true}}) {
        SCOPED_TRACE(c.name);
        PublishingHarness h;
        auto settings = std::make_shared<AppSettings>(std::make_shared<InMemoryUserDefaults>());
        InsightsController::Environment environment;
        // The analysis shares the harness's executor and clock, so the minutes advanced below pass
        // for it and for the service alike.
        environment.main = h.executor;
        environment.monotonic = h.clocks().monotonicNow;
        environment.currentDate = [] { return PublishingHarness::wallTime; };
        environment.recorder = [] { return std::shared_ptr<HistoryRecorder>(); };
        auto insights = InsightsController::make(InsightsFeeds::from(h.models, false), settings,
                                                 false, nullptr, environment);
        insights->start();
        // Three listings a minute apart, none of them with a hidden or ended process. If the
        // explanation took its figures from the analysis, this case would report neither.
        if (c.analysisHeardListings) {
            ProcessListing listing;
            listing.elapsedSeconds = 60;
            for (int minute = 0; minute < 3; ++minute) {
                h.executor->advance(60s);
                PublishingHarness::deliver(h.models.processList->feed(), ProcessSample{{}, listing},
                                           h.now());
            }
            h.executor->runUntilIdle();
        }

        auto service =
            LiveSnapshotService::create(h.models, insights, false, h.executor, h.clocks());
        std::optional<ExplainText::Reading> got;
        service->reading(3s, 5s, [&](ExplainText::Reading r) { got = std::move(r); });
        // Read after the request was made, and the clock does not move in between, so these
        // readings sit exactly on the threshold and count as fresh.
        const auto now = h.now();
        PublishingHarness::deliver(h.models.cpu->feed(), CPULoad{0.9f, 0, 0, {}}, now);
        PublishingHarness::deliver(h.models.memory->feed(), MemoryUsage{}, now);
        PublishingHarness::deliver(h.models.silicon.thermal->feed(), ThermalStatus{}, now);
        // Of a load of 7.2, 6.0 belongs to no listed process, about 83 percent. That share is what
        // makes the text blame the kernel, hidden processes or ended ones instead of a named
        // process.
        ProcessSnapshot top;
        top.machineCPU = 7.2f;
        top.otherCPU = 6.0f;  // most of the load is in no listed process
        top.endedPerMinute = 60;
        top.hidesProcesses = true;
        // The sample carries no listing, so the ended and hidden figures can come from nowhere but
        // its snapshot.
        PublishingHarness::deliver(h.models.processes->feed(), ProcessSample{top, std::nullopt},
                                   now);
        h.executor->runUntilIdle();

        ASSERT_TRUE(got);
        EXPECT_EQ(got->endedPerMinute, 60);
        EXPECT_TRUE(got->hidesProcesses);
        const std::string text = ExplainText::reading(*got, false);
        EXPECT_NE(text.find("mostly in the kernel's own work or in processes hidden from "
                            "Quillmere, or in processes that ended between readings."),
                  std::string::npos)
            << text;
        service->stop();
        insights->stop();
    }
}

}  // namespace
}  // namespace quillmere
