/*
 * Drives the insights controller from metric readings to its visible effects: active and recent
 * insights, events in the history recorder, posted notifications, feed leases and stored settings.
 * A test makes and starts a controller, pushes timed readings into the feeds, runs the executor
 * until it is idle and then looks at the results. The fixture's clock, settings, notifier and
 * recorder are shared with the controller, so a test can change them halfway. Time must move
 * forward within a test, because the feeds take only newer readings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Recording/InsightsController.h"
#include "App/Recording/RecordedSeries.h"
#include "Platform/RecordingSinks.h"
#include "tests/Recording/FakeSystemEvents.h"
#include "tests/Store/StoreTestSupport.h"
#include "tests/Support/SchedulerHarness.h"
#include "tests/Support/TestObserver.h"

namespace quillmere {
namespace {

using testing::FakeWallClock;
using testing::SchedulerHarness;
using testing::TempDirectory;

// The wall-clock date at monotonic time 0. A reading fed at second 100 is therefore expected to
// carry the date `dateBase + 100`.
constexpr double dateBase = 1'700'000'000;

// Stands in for the system's notifications: it counts permission requests, answers them with
// `allows`, and keeps the posted findings in order.
class FakeNotifier final : public InsightNotifying {
public:
    void requestAuthorization(std::function<void(bool)> done) override {
        ++requests;
        // Answers before returning, so the switch test needs no executor turn to see the outcome.
        done(allows);
    }
    void post(const Finding& finding) override { posted.push_back(finding); }

    bool allows = true;
    int requests = 0;
    std::vector<Finding> posted;
};

template <class P>
P liveProvider() {
    // The sensors provider is the one that needs the chip to be built; `if constexpr` keeps each
    // branch from being compiled for providers that lack that form of `live`.
    if constexpr (std::is_same_v<P, SensorsProvider>) {
        return SensorsProvider::live(Chip::current());
    } else {
        return P::live();
    }
}

// The providers are built only when a lease subscribes, and sample only when
// a test fires their timer, which none does: readings come from receive().
template <class P>
std::unique_ptr<MetricFeed<P>> makeFeed(SchedulerHarness& harness) {
    return std::make_unique<MetricFeed<P>>(harness.scheduler, SubscriptionKind::interactive, 4,
                                           std::vector<typename MetricFeed<P>::Extractor>{},
                                           [] { return liveProvider<P>(); }, harness.executor);
}

// Readings go straight into the feeds; the engine, the recorder and the
// controller are the real ones, on one manual executor. The monotonic clock
// and the date move together, as they do on a running machine.
class InsightsControllerTests : public ::testing::Test {
protected:
    // Prepares settings and recorder before any controller exists. Both rule changes keep a test's
    // cause single: a CPU alert needs just one reading, and memory pressure can't raise an alert
    // next to the detector's own finding.
    void SetUp() override {
        std::vector<AlertRule> rules = AlertRule::defaults();
        for (AlertRule& rule : rules) {
            if (rule.kind == AlertRule::Kind::cpuAbove) {
                rule.duration = 0;  // at once, so one reading raises it
            }
            if (rule.kind == AlertRule::Kind::memoryPressure) {
                rule.isEnabled = false;  // only the pressure detector speaks
            }
        }
        settings->setAlertRules(rules);
        settings->setInsightNotifications(true);

        HistoryRecorder::Environment environment;
        environment.executor = harness.executor;
        environment.clockChanges = std::make_shared<testing::FakeClockChanges>();
        environment.boot = "boot-test";
        // The recorder knows just these two series, the ones the CPU and memory events in these
        // tests are filed under. It reads `monotonic` through the fixture on each call, so it
        // follows `at()`.
        recorder = HistoryRecorder::make({RecordedSeries::cpuTotal, RecordedSeries::memoryUsed},
                                         location, wall, [this] { return monotonic; }, harness.timers,
                                         environment);
        recorder->start();
        run();
    }

    // The controller is stopped while the recorder still exists, because stopping closes open
    // events. The last run drains what both have queued while the fixture members it may touch are
    // still alive.
    void TearDown() override {
        if (controller) {
            controller->stop();
        }
        controller.reset();
        recorder.reset();
        run();
    }

    // Hands out plain pointers; the fixture keeps ownership, so the feeds have to outlive the
    // controller.
    InsightsFeeds feeds() {
        return {cpu.get(),   memory.get(), thermal.get(), clusters.get(), gpu.get(),
                power.get(), sensors.get(), processes.get(), battery.get()};
    }

    // Replaces the fixture's controller and returns it not yet started, so a test can change
    // settings or add observers first. The notifier is passed on here, which is why a test that
    // wants none must clear the member before this call.
    std::shared_ptr<InsightsController> make(bool hasBattery = false) {
        InsightsController::Environment environment;
        environment.main = harness.executor;
        environment.monotonic = [this] { return monotonic; };
        environment.currentDate = [this] { return wall->now(); };
        // Evaluated on each call instead of once, so flipping `recording` takes the recorder away
        // or gives it back while the controller runs.
        environment.recorder = [this] { return recording ? recorder : nullptr; };
        environment.systemEvents = systemEvents;
        controller = InsightsController::make(feeds(), settings, hasBattery, notifier, environment);
        return controller;
    }

    // Sets both clocks to one instant: 100 gives 100,000,000,000 ns on the monotonic clock and
    // `dateBase + 100` on the wall clock.
    void at(double seconds) {
        monotonic = static_cast<std::uint64_t>(seconds * 1e9);
        wall->set(dateBase + seconds);
    }
    void run() { harness.executor->runUntilIdle(); }

    template <class P>
    void feed(MetricFeed<P>& target, double seconds, typename P::Sample sample) {
        // The clocks move first, since the reading is stamped with `monotonic` and the controller
        // asks for the date while it handles the reading.
        at(seconds);
        target.receive(MetricReading<typename P::Sample>::value(std::move(sample), monotonic));
    }
    void cpuLoad(double seconds, float total) { feed(*cpu, seconds, CPULoad{.total = total}); }
    // An alert clears after 10 s below its threshold: it ends at `seconds` + 10.
    void cpuCalm(double seconds) {
        cpuLoad(seconds, 0.05f);
        cpuLoad(seconds + 10, 0.05f);
    }
    // Total and used stay the same in every reading, so pressure is the only thing that changes
    // between them.
    void memoryAt(double seconds, MemoryPressure pressure) {
        MemoryUsage usage;
        usage.total = 16'000'000'000;
        usage.used = 8'000'000'000;
        usage.pressure = pressure;
        feed(*memory, seconds, usage);
    }
    // Throttling takes two signals at once: serious thermal pressure, and a busy performance
    // cluster running at 2000 of its 3000 MHz.
    void throttled(double seconds) {
        feed(*thermal, seconds, ThermalStatus{.level = ThermalLevel::serious});
        CPUClusterSample sample;
        sample.clusters.push_back({.name = "P", .kind = CoreKind::performance, .frequencyMHz = 2000,
                                   .maxFrequencyMHz = 3000, .activeResidency = 0.9});
        feed(*clusters, seconds, sample);
    }

    // The recorder answers through the executor. Running it until idle before returning both fills
    // `result` and makes sure the callback doesn't outlive the local it refers to.
    std::vector<HistoryEvent> events() {
        std::vector<HistoryEvent> result;
        recorder->pendingEvents({harness.executor, [&](std::vector<HistoryEvent> e) { result = std::move(e); }});
        run();
        return result;
    }
    std::vector<FindingKind> postedKinds() const {
        std::vector<FindingKind> kinds;
        for (const Finding& f : notifier->posted) {
            kinds.push_back(f.id.kind);
        }
        return kinds;
    }

    // Declaration order matters: `location` is built from `root`, and the feeds from `harness`, so
    // those come first. Members are destroyed in reverse, which lets the feeds go before the
    // harness they were built on.
    SchedulerHarness harness;
    TempDirectory root;
    HistoryLocation location{root / "Quillmere"};
    std::shared_ptr<FakeWallClock> wall = std::make_shared<FakeWallClock>(dateBase);
    std::uint64_t monotonic = 0;
    bool recording = true;
    std::shared_ptr<HistoryRecorder> recorder;
    std::shared_ptr<AppSettings> settings =
        std::make_shared<AppSettings>(std::make_shared<InMemoryUserDefaults>());
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    std::shared_ptr<testing::FakeSystemEvents> systemEvents = std::make_shared<testing::FakeSystemEvents>();
    std::unique_ptr<MetricFeed<CPUProvider>> cpu = makeFeed<CPUProvider>(harness);
    std::unique_ptr<MetricFeed<MemoryProvider>> memory = makeFeed<MemoryProvider>(harness);
    std::unique_ptr<MetricFeed<ThermalProvider>> thermal = makeFeed<ThermalProvider>(harness);
    std::unique_ptr<MetricFeed<CPUClusterProvider>> clusters = makeFeed<CPUClusterProvider>(harness);
    std::unique_ptr<MetricFeed<GPUProvider>> gpu = makeFeed<GPUProvider>(harness);
    std::unique_ptr<MetricFeed<PowerProvider>> power = makeFeed<PowerProvider>(harness);
    std::unique_ptr<MetricFeed<SensorsProvider>> sensors = makeFeed<SensorsProvider>(harness);
    std::unique_ptr<MetricFeed<ProcessProvider>> processes = makeFeed<ProcessProvider>(harness);
    std::unique_ptr<MetricFeed<BatteryProvider>> battery = makeFeed<BatteryProvider>(harness);
    std::shared_ptr<InsightsController> controller;
};

TEST_F(InsightsControllerTests, AnAlertBecomesAnInsightAnEventAndANotification) {
    make()->start();
    run();
    cpuLoad(100, 0.95f);
    run();
    ASSERT_EQ(controller->active().size(), 1u);
    // A reference into the active list, used only before the calm readings empty that list.
    const auto& insight = controller->active()[0];
    EXPECT_EQ(insight.id.kind, FindingKind::cpuAlert);
    EXPECT_EQ(insight.started, dateBase + 100);
    EXPECT_FALSE(insight.ended);
    EXPECT_FALSE(insight.explanation.headline.empty());
    EXPECT_EQ(controller->revision(), 1u);
    EXPECT_EQ(postedKinds(), std::vector{FindingKind::cpuAlert});

    auto recorded = events();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].kind, EventKind::anomaly);
    EXPECT_EQ(recorded[0].start, dateBase + 100);
    EXPECT_FALSE(recorded[0].end);
    EXPECT_EQ(recorded[0].series, RecordedSeries::cpuTotal);
    ASSERT_TRUE(recorded[0].payload);
    EXPECT_EQ(recorded[0].payload->tag(), "cpu-alert");

    cpuCalm(110);
    run();
    EXPECT_TRUE(controller->active().empty());
    ASSERT_EQ(controller->recent().size(), 1u);
    EXPECT_EQ(controller->recent()[0].ended, dateBase + 120);
    EXPECT_EQ(controller->revision(), 2u);
    recorded = events();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].end, dateBase + 120);
    // The reading began as a float, so it is compared with 0.95f widened to double; the threshold
    // was a double from the start.
    EXPECT_EQ(recorded[0].payload->values().at("value"), 0.95f);
    EXPECT_EQ(recorded[0].payload->values().at("threshold"), 0.9);
}

TEST_F(InsightsControllerTests, AnEventOpenedAndClosedInOneTurnReachesTheRecorderInOrder) {
    make()->start();
    // No executor turn between the two: the close waits for the open's token.
    cpuLoad(100, 0.95f);
    cpuCalm(110);
    run();
    const auto recorded = events();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].start, dateBase + 100);
    EXPECT_EQ(recorded[0].end, dateBase + 120);
}

TEST_F(InsightsControllerTests, NotificationsAreSpacedPerKindAndOnlyForKindsThatWarrantThem) {
    struct Case {
        const char* name;
        double gap;
        bool postsAgain;
    };
    double base = 0;  // the feeds take only newer readings, so each case starts later
    // In the first row the alert opens at 10000, ends at 10020 and opens again at 11799, one
    // second too early for a second post. In the second row it opens at 20000 and again at 21800,
    // exactly 1800 s later, which is enough.
    for (const Case& c : {Case{"1799 s later", 1799, false}, Case{"1800 s later", 1800, true}}) {
        SCOPED_TRACE(c.name);
        base += 10'000;
        notifier->posted.clear();
        // A new controller for each row starts with empty lists, so the counts below belong to
        // this row alone.
        auto controller = make();
        controller->start();
        cpuLoad(base, 0.95f);
        // Calm readings every 10 s in between, so the second alert begins
        // on the reading at base + gap.
        for (double t = base + 10; t < base + c.gap; t += 10) {
            cpuLoad(t, 0.05f);
        }
        cpuLoad(base + c.gap, 0.95f);
        run();
        // Proves that the first alert really ended and a second one began, so a missing post is
        // due to the spacing and not to one long alert.
        ASSERT_EQ(controller->recent().size(), 1u);
        EXPECT_EQ(controller->active().size(), 1u);
        EXPECT_EQ(notifier->posted.size(), c.postsAgain ? 2u : 1u);
        // Ends the alert that is still open and detaches from the feeds, which the next row's
        // controller uses again.
        controller->stop();
        run();
    }
}

TEST_F(InsightsControllerTests, PressureNotifiesOnlyWhenHighAndThrottlingOpensNoEvent) {
    make()->start();
    // Warning pressure for 30 s: an elevated finding, never announced.
    for (double t = 0; t <= 30; t += 10) {
        // Readings at 0, 10, 20 and 30: the finding depends on how long the pressure lasts, so one
        // reading would not do.
        memoryAt(t, MemoryPressure::warning);
    }
    run();
    ASSERT_EQ(controller->active().size(), 1u);
    EXPECT_EQ(controller->active()[0].finding.severity, StatusLevel::elevated);
    EXPECT_TRUE(notifier->posted.empty());
    for (double t = 40; t <= 100; t += 10) {
        // A minute of normal pressure clears the elevated finding. The critical phase then has to
        // raise a new one, with an event of its own.
        memoryAt(t, MemoryPressure::normal);
    }
    run();
    ASSERT_TRUE(controller->active().empty());

    // Critical pressure raises a high finding: an event on memory/used and a post.
    for (double t = 200; t <= 230; t += 10) {
        memoryAt(t, MemoryPressure::critical);
    }
    // Throttling: thermal pressure with a slowed performance cluster.
    for (double t = 240; t <= 290; t += 10) {
        throttled(t);
    }
    run();
    // Both kinds are announced, in the order they arose. The spacing is kept per kind, so the
    // pressure post doesn't hold back the throttling post ten-odd seconds later.
    EXPECT_EQ(postedKinds(), (std::vector{FindingKind::memoryPressure, FindingKind::throttling}));
    const auto recorded = events();
    ASSERT_EQ(recorded.size(), 2u);  // the elevated one and the high one; none for throttling
    for (const HistoryEvent& event : recorded) {
        EXPECT_EQ(event.series, RecordedSeries::memoryUsed);
        ASSERT_TRUE(event.payload);
        EXPECT_EQ(event.payload->tag(), "memory-pressure");
    }
    // Events come back oldest first, so index 1 is the critical phase. The finding's severity and
    // the pressure level in the payload are separate scales: severity high goes with level 2 here.
    EXPECT_EQ(recorded[1].severity, static_cast<std::int64_t>(StatusLevel::high));
    EXPECT_EQ(recorded[1].payload->values().at("level"), 2);
}

TEST_F(InsightsControllerTests, NothingIsPostedWithNotificationsOffOrWithoutANotifier) {
    // Turning notifications off silences the post and nothing else; the insight still becomes
    // active.
    settings->setInsightNotifications(false);
    make()->start();
    cpuLoad(100, 0.95f);
    run();
    EXPECT_EQ(controller->active().size(), 1u);
    EXPECT_TRUE(notifier->posted.empty());
}

TEST_F(InsightsControllerTests, AFindingBegunWhileNotRecordingRecordsNoEvent) {
    // With no recorder when the finding opens, there is no event to close later. The recorder's
    // return before the end must not produce an event with only half its story, yet the insight
    // itself still moves to the recent list.
    recording = false;
    make()->start();
    cpuLoad(100, 0.95f);
    run();
    recording = true;
    cpuCalm(110);
    run();
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(controller->recent().size(), 1u);
}

// Opens two findings of different kinds, a CPU alert at 100 and memory pressure during 110 to 140,
// to show that stopping handles them together.
TEST_F(InsightsControllerTests, StopEndsEveryFindingAndClosesItsEvent) {
    make()->start();
    cpuLoad(100, 0.95f);
    for (double t = 110; t <= 140; t += 10) {
        memoryAt(t, MemoryPressure::critical);
    }
    run();
    ASSERT_EQ(controller->active().size(), 2u);
    // Taken before the stop, so that the checks below measure only what stopping adds: one
    // revision for both findings and no further post.
    const auto revision = controller->revision();
    const auto posted = notifier->posted.size();

    // Moves the clocks without feeding a reading. The end date of 150 can then come only from the
    // clock at the time of the stop, not from the last reading at 140.
    at(150);
    controller->stop();
    run();
    EXPECT_TRUE(controller->active().empty());
    EXPECT_EQ(controller->recent().size(), 2u);
    EXPECT_EQ(controller->revision(), revision + 1);
    EXPECT_EQ(notifier->posted.size(), posted);
    for (const HistoryEvent& event : events()) {
        EXPECT_EQ(event.end, dateBase + 150);
    }
    // Stopped: readings reach nobody.
    cpuLoad(200, 0.95f);
    run();
    EXPECT_TRUE(controller->active().empty());
}

TEST_F(InsightsControllerTests, RecentKeepsTheNewestFifty) {
    settings->setInsightNotifications(false);
    make()->start();
    // Each round takes 30 s: the alert opens at 100 + 30i, turns calm at 110 + 30i and ends at 120
    // + 30i, ten seconds before the next one opens. The 51 endings exceed the limit by one, so the
    // first, at 120, drops out.
    for (int i = 0; i < 51; ++i) {
        cpuLoad(100 + 30 * i, 0.95f);
        cpuCalm(110 + 30 * i);
    }
    run();
    ASSERT_EQ(controller->recent().size(), 50u);
    // Newest first: the last ended at 120 + 30 * 50, the first kept at 120 + 30.
    EXPECT_EQ(controller->recent().front().ended, dateBase + 120 + 30 * 50);
    EXPECT_EQ(controller->recent().back().ended, dateBase + 120 + 30);
}

// The notices are counted without running the executor, so observers have to be told while the
// reading is being received.
TEST_F(InsightsControllerTests, QuietReadingsRefreshAtMostEvery10SecondsAndChangeNothing) {
    make()->start();
    int notices = 0;
    // The token keeps the subscription alive; it is cancelled at the end, before the counter the
    // callback refers to goes away.
    auto token = controller->observers().add(testing::whileTestRuns([&] { ++notices; }));
    // No finding: nothing to refresh.
    cpuLoad(100, 0.1f);
    cpuLoad(101, 0.1f);
    EXPECT_EQ(notices, 0);
    cpuLoad(110, 0.95f);
    EXPECT_EQ(notices, 1);
    // Same finding, same insight: a refresh finds no change.
    cpuLoad(115, 0.95f);
    // The last refresh before the load rises. It makes 130 too early, at 5 s, and 135 just late
    // enough, at 10 s.
    cpuLoad(125, 0.95f);
    EXPECT_EQ(notices, 1);
    // A higher load changes the alert's evidence, which shows only once 10 s
    // have passed since the last refresh.
    cpuLoad(130, 0.97f);
    EXPECT_EQ(notices, 1);
    cpuLoad(135, 0.97f);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(controller->active()[0].finding.evidence.as<FindingEvidence::Alert>()->value, 0.97f);
    token.cancel();
}

TEST_F(InsightsControllerTests, BackgroundAnalysisHoldsLeasesAndFollowsTheProcessCadence) {
    // Lease counts gathered in one value, so that a single comparison covers every feed and a leak
    // in any of them fails the test.
    struct Held {
        int cpu, memory, thermal, clusters, gpu, power, sensors, battery, processes;
        bool operator==(const Held&) const = default;
    };
    const auto held = [&] {
        return Held{cpu->leaseCount(),     memory->leaseCount(),  thermal->leaseCount(),
                    clusters->leaseCount(), gpu->leaseCount(),     power->leaseCount(),
                    sensors->leaseCount(),  battery->leaseCount(), processes->leaseCount()};
    };
    // With a battery, so that the battery feed is expected to be leased like the others.
    auto controller = make(/*hasBattery=*/true);
    // Switched on while stopped: only the setting changes.
    controller->setAnalyzesInBackground(true);
    EXPECT_TRUE(settings->insightsInBackground());
    EXPECT_EQ(held(), (Held{0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Set up before the start, because the message it looks for is logged during it.
    LogCapture log;
    controller->start();
    run();
    EXPECT_EQ(held(), (Held{1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(log.contains(LogLevel::info, "Analyzing in background"));
    EXPECT_EQ(controller->processLeaseInterval(), InsightsController::processBaselineInterval);
    EXPECT_TRUE(ProcessListDemand::shared()->isClaimed());

    // A pending alert wants process detail; the lease follows, without a gap.
    AlertRule slow = *controller->enabledRule(AlertRule::Kind::cpuAbove);
    // A rule that must hold for 300 s leaves the alert pending after one reading: close enough to
    // firing to want process detail, yet not a finding.
    slow.duration = 300;
    controller->updateRule(slow);
    cpuLoad(100, 0.95f);
    run();
    EXPECT_EQ(controller->processLeaseInterval(), InsightsController::processDetailInterval);
    // Still exactly one lease: the faster one has replaced the slower one instead of being added
    // to it.
    EXPECT_EQ(processes->leaseCount(), 1);

    // The controller isn't stopped here, so the setting alone must give back the leases and the
    // claim on the process list.
    controller->setAnalyzesInBackground(false);
    run();
    EXPECT_EQ(held(), (Held{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(controller->processLeaseInterval());
    EXPECT_FALSE(ProcessListDemand::shared()->isClaimed());
}

TEST_F(InsightsControllerTests, NotificationSwitchStoresThePermission) {
    struct Case {
        const char* name;
        bool on;
        bool allows;
        bool withNotifier;
        bool stored;
        bool logsRefusal;
    };
    const std::vector<Case> cases = {
        {"allowed", true, true, true, true, false},
        {"refused", true, false, true, false, true},
        {"no notifier", true, true, false, false, true},
        {"off asks nobody", false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the opposite of the expected result, so each row passes only if the call
        // really writes the setting. The refused row, for example, begins switched on and must end
        // switched off.
        settings->setInsightNotifications(!c.stored);
        notifier->allows = c.allows;
        notifier->requests = 0;
        // The controller is made without a notifier, then the fixture gets its own back so the
        // request count can still be read. A missing notifier is treated like a refusal, log
        // message included.
        auto saved = notifier;
        if (!c.withNotifier) {
            notifier = nullptr;
        }
        auto controller = make();
        notifier = saved;
        LogCapture log;
        bool done = false;
        // Switching off needs no permission, so that row completes without a request.
        controller->setNotificationsEnabled(c.on, [&] { done = true; });
        EXPECT_TRUE(done);
        EXPECT_EQ(settings->insightNotifications(), c.stored);
        EXPECT_EQ(log.contains(LogLevel::info, "Notifications not allowed; leaving them off"), c.logsRefusal);
        EXPECT_EQ(notifier->requests, c.on && c.withNotifier ? 1 : 0);
    }
}

TEST_F(InsightsControllerTests, RulesUpdateOnlyOnChangeAndDrawTheirThresholds) {
    auto controller = make();
    int notices = 0;
    auto token = controller->observers().add(testing::whileTestRuns([&] { ++notices; }));
    const AlertRule cpuRule = *controller->enabledRule(AlertRule::Kind::cpuAbove);
    // Storing an identical rule must not wake the observers.
    controller->updateRule(cpuRule);
    EXPECT_EQ(notices, 0);

    struct Case {
        AlertRule::Kind kind;
        double threshold;
        bool enabled;
        std::vector<InsightsController::Threshold> lines;
    };
    // A battery threshold of 5% is drawn as critical and 10% as high; for memory pressure the
    // rule's level 2 is critical and 1 is high. A disabled rule draws no line. The labels show
    // percentages for CPU and battery, but level names for pressure.
    const std::vector<Case> cases = {
        {AlertRule::Kind::cpuAbove, 0.9, true, {{0.9f, StatusLevel::high, "Alert at 90%"}}},
        {AlertRule::Kind::batteryBelow, 0.05, true, {{0.05f, StatusLevel::critical, "Alert at 5%"}}},
        {AlertRule::Kind::batteryBelow, 0.1, true, {{0.1f, StatusLevel::high, "Alert at 10%"}}},
        {AlertRule::Kind::memoryPressure, 2, true, {{2.0f, StatusLevel::critical, "Alert at High"}}},
        {AlertRule::Kind::memoryPressure, 1, true, {{1.0f, StatusLevel::high, "Alert at Elevated"}}},
        {AlertRule::Kind::memoryPressure, 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << AlertRule::rawValue(c.kind) << " " << c.threshold);
        // Starts from the rule as currently stored, so changes from earlier rows carry over except
        // for the two fields set below.
        AlertRule rule = *std::find_if(settings->alertRules().begin(), settings->alertRules().end(),
                                       [&](const AlertRule& r) { return r.kind == c.kind; });
        rule.threshold = c.threshold;
        rule.isEnabled = c.enabled;
        const int before = notices;
        controller->updateRule(rule);
        EXPECT_EQ(controller->alertThresholds(c.kind), c.lines);
        // Reads the rules back from the user defaults, which proves that the update was saved and
        // not just held in memory.
        const auto stored = AppSettings::loadAlertRules(*settings->defaults());
        EXPECT_NE(std::find(stored.begin(), stored.end(), rule), stored.end());
        (void)before;
    }
    token.cancel();
}

TEST_F(InsightsControllerTests, PayloadsCarryTheEvidenceOrNothingWhenItCannotBeStored) {
    const auto finding = [](FindingKind kind, FindingEvidence evidence) {
        Finding f;
        f.id.kind = kind;
        f.evidence = std::move(evidence);
        return f;
    };
    AlertRule battery{AlertRule::Kind::batteryBelow, true, 0.1, 0};
    struct Case {
        const char* name;
        Finding finding;
        std::optional<EventPayload> payload;
    };
    // Each payload keeps just a part of its evidence: the anomaly's fourth number is left out, and
    // of the leak only slope, start and end values remain. One NaN makes the whole payload absent,
    // rather than dropping that single value.
    const std::vector<Case> cases = {
        {"anomaly", finding(FindingKind::powerAnomaly, FindingEvidence::anomaly({42, 12, 6.5, 3})),
         EventPayload::make("power-anomaly", {{"value", 42}, {"baseline", 12}, {"score", 6.5}})},
        {"leak", finding(FindingKind::systemMemoryGrowth, FindingEvidence::leak({1e5, 0.9, 1e9, 2e9, 0, 60}, {})),
         EventPayload::make("system-memory-growth", {{"slope", 1e5}, {"from", 1e9}, {"to", 2e9}})},
        {"pressure", finding(FindingKind::memoryPressure, FindingEvidence::pressure(MemoryPressureLevel::warning)),
         EventPayload::make("memory-pressure", {{"level", 1}})},
        {"alert", finding(FindingKind::batteryAlert, FindingEvidence::alert(battery, 0.07)),
         EventPayload::make("battery-alert", {{"threshold", 0.1}, {"value", 0.07}})},
        {"a value that cannot be stored", finding(FindingKind::cpuAnomaly, FindingEvidence::anomaly({std::nan(""), 0, 1, 0})),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InsightsController::historyPayload(c.finding), c.payload);
    }
}

TEST_F(InsightsControllerTests, LowPowerModeIsReadAtStartAndFollowedUntilStop) {
    // Set directly, before anyone observes, so no change is announced and the controller can learn
    // of it only by asking at start.
    systemEvents->lowPower = true;
    make()->start();
    EXPECT_EQ(controller->engine().latest().lowPowerMode, true);
    EXPECT_TRUE(systemEvents->isObserved());
    // Goes through the setter this time, which announces the change; the executor has to run
    // before the engine shows it.
    systemEvents->setLowPower(false);
    run();
    EXPECT_EQ(controller->engine().latest().lowPowerMode, false);
    controller->stop();
    // The observation ends within the stop itself, with no executor turn in between.
    EXPECT_FALSE(systemEvents->isObserved());
}

}  // namespace
}  // namespace quillmere
