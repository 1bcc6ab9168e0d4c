/*
 * Checks how a snapshot is reduced to a WidgetDisplay digest and how WidgetReloadBudget decides
 * whether the widget may reload. The order of calls is to ask allows() with the kind of change and
 * the time, then to book the reload with recordReload(). Booking takes only the time, so the gap
 * since the previous reload settles whether a token is spent. The last part joins both classes in
 * a simulated writer and runs it through a day of virtual time, so no test sleeps or reads a real
 * clock.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Integration/WidgetDisplay.h"
#include "Integration/WidgetReloadBudget.h"

namespace quillmere {
namespace {

using S = MetricsSnapshot;
using Change = WidgetReloadBudget::Change;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(WidgetDisplayRounding, Percent) {
    // Values are held to 0 to 100 and infinity follows the same limits; only NaN has no answer.
    // 0.994 is 99.4 and gives 99, while 0.995 is 99.5 and gives 100.
    const std::pair<double, std::optional<std::int64_t>> cases[] = {
        {0.125, 13}, {0.994, 99}, {0.995, 100}, {-0.2, 0},           {0, 0},
        {1.5, 100},  {inf, 100},  {-inf, 0},    {nan, std::nullopt},
    };
    for (const auto& [x, expected] : cases) {
        EXPECT_EQ(WidgetDisplay::percent(x), expected) << x;
    }
}

TEST(WidgetDisplayRounding, Whole) {
    // Halves round away from zero and finite values stop at 1e15 either way. Infinity gives
    // nothing here, in contrast to percent().
    const std::pair<double, std::optional<std::int64_t>> cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {2.4, 2},
        {1e300, 1'000'000'000'000'000},
        {-1e300, -1'000'000'000'000'000},
        {nan, std::nullopt},
        {inf, std::nullopt},
    };
    for (const auto& [x, expected] : cases) {
        EXPECT_EQ(WidgetDisplay::whole(x), expected) << x;
    }
}

TEST(WidgetDisplay, DigestOfASnapshot) {
    MetricsSnapshot snapshot(1);
    snapshot.cpu = S::CPU{0.456, 0.3, 0.156, std::nullopt};
    // Total comes first and used second: 4 of 16 gives 25 percent.
    snapshot.memory = S::Memory{16, 4, 0, 0, 0, 0, 0, 0, "warning"};
    // Bytes per second are divided by 1000 and rounded: 1500 is 1.5 and gives 2, 499 is 0.499 and
    // gives 0.
    snapshot.network = S::Network{1500, 499};
    // 1.25 W is 12.5 tenths, which rounds to 13.
    snapshot.power = S::Power{1.25, std::nullopt, 5, std::nullopt};
    snapshot.battery = S::Battery{0.5, "charging", 30};
    snapshot.thermal = S::Thermal{"fair", std::nullopt, true, 80};
    snapshot.insights = std::vector<S::Insight>{{"k", "high", 1, std::nullopt}};
    WidgetDisplay d(snapshot);
    EXPECT_EQ(d.cpuPercent, 46);
    EXPECT_EQ(d.memoryPercent, 25);
    EXPECT_EQ(d.memoryPressure, "warning");
    EXPECT_EQ(d.networkDownKilobytes, 2);
    EXPECT_EQ(d.networkUpKilobytes, 0);
    EXPECT_EQ(d.powerTenths, 13) << "CPU 1.25 W, no GPU, the Neural Engine not added";
    EXPECT_EQ(d.batteryPercent, 50);
    EXPECT_EQ(d.batteryState, "charging");
    EXPECT_EQ(d.thermalLevel, "fair");
    EXPECT_EQ(d.throttling, true);
    EXPECT_EQ(d.insightCount, 1);
}

TEST(WidgetDisplay, AbsentSectionsAndEdgeValues) {
    WidgetDisplay empty{MetricsSnapshot(1)};
    // A snapshot without sections must equal a default digest, so a new field needs the same
    // default in both ways of building it.
    EXPECT_EQ(empty, WidgetDisplay{});
    EXPECT_EQ(empty.insightCount, 0);

    MetricsSnapshot snapshot(1);
    // A total of 0 must not lead to a division; the result is 0 even though 5 bytes are in use.
    snapshot.memory = S::Memory{0, 5, 0, 0, 0, 0, 0, 0, "normal"};
    snapshot.power = S::Power{};
    snapshot.thermal = S::Thermal{"nominal", std::nullopt, false, std::nullopt};
    WidgetDisplay d(snapshot);
    EXPECT_EQ(d.memoryPercent, 0) << "no total";
    EXPECT_EQ(d.powerTenths, 0) << "all four absent gives 0, not nothing";
    EXPECT_EQ(d.throttling, false);

    // The system value of 7.25 W is 72.5 tenths, rounded to 73. The parts, 1 W and 2 W, are not
    // added to it.
    snapshot.power = S::Power{1, 2, 3, 7.25};
    EXPECT_EQ(WidgetDisplay(snapshot).powerTenths, 73) << "system wins when present";
}

// Sets only the three percentages that have thresholds; the other fields keep their defaults, so
// two digests differ just where a test says so.
WidgetDisplay digest(std::optional<std::int64_t> cpu, std::optional<std::int64_t> memory,
                     std::optional<std::int64_t> battery) {
    WidgetDisplay d;
    d.cpuPercent = cpu;
    d.memoryPercent = memory;
    d.batteryPercent = battery;
    return d;
}

TEST(WidgetDisplay, SignificantChanges) {
    struct Case {
        const char* name;
        WidgetDisplay before;
        WidgetDisplay after;
        bool significant;
    };
    auto base = digest(40, 50, 80);
    // Copies the base before changing it, so each case differs from it in the named field alone.
    auto with = [&](std::function<void(WidgetDisplay&)> change) {
        auto d = base;
        change(d);
        return d;
    };
    // CPU needs a step of 25 points, memory and battery 10, with pairs of cases on both sides of
    // each limit: 40 to 64 is not enough, 40 to 65 is. A value that appears or vanishes counts at
    // once, and so does a changed word, flag or insight count. Network and power never count,
    // however large the step.
    const Case cases[] = {
        {"Same", base, base, false},
        {"CPU24", base, digest(64, 50, 80), false},
        {"CPU25", base, digest(65, 50, 80), true},
        {"CPUDown25", base, digest(15, 50, 80), true},
        {"CPUGone", base, digest(std::nullopt, 50, 80), true},
        {"Memory9", base, digest(40, 59, 80), false},
        {"Memory10", base, digest(40, 60, 80), true},
        {"MemoryGone", base, digest(40, std::nullopt, 80), true},
        {"Battery9", base, digest(40, 50, 71), false},
        {"Battery10", base, digest(40, 50, 70), true},
        {"BatteryAppears", digest(40, 50, std::nullopt), base, true},
        {"NetworkAndPowerOnly", base, with([](auto& d) {
             d.networkDownKilobytes = 100000;
             d.networkUpKilobytes = 5;
             d.powerTenths = 999;
         }),
         false},
        {"InsightCount", base, with([](auto& d) { d.insightCount = 1; }), true},
        {"PressureWord", base, with([](auto& d) { d.memoryPressure = "warning"; }), true},
        {"ThermalLevel", base, with([](auto& d) { d.thermalLevel = "fair"; }), true},
        {"BatteryState", base, with([](auto& d) { d.batteryState = "charging"; }), true},
        {"ThrottlingFalseFromAbsent", base, with([](auto& d) { d.throttling = false; }), true},
        {"ThrottlingTrueFromFalse", with([](auto& d) { d.throttling = false; }),
         with([](auto& d) { d.throttling = true; }), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.after.isSignificantChange(c.before), c.significant) << c.name;
        // The comparison must be symmetric, as a rise and a fall of the same size matter equally.
        EXPECT_EQ(c.before.isSignificantChange(c.after), c.significant) << c.name << " reversed";
    }
}

TEST(WidgetReloadBudget, NewBudgetAllowsEverythingAndTheFirstReloadIsFree) {
    WidgetReloadBudget budget;
    for (auto change : {Change::minor, Change::significant, Change::requested}) {
        EXPECT_TRUE(budget.allows(change, 1000));
        // Without an earlier reload there is no gap to measure, so even a time far in the past is
        // accepted. Asking changes nothing; only recordReload() does.
        EXPECT_TRUE(budget.allows(change, -1e9));
    }
    budget.recordReload(1000);
    EXPECT_EQ(budget.tokens(), 4);
}

TEST(WidgetReloadBudget, MinorWaitsAnHourAndSignificantFiveMinutes) {
    WidgetReloadBudget budget;
    budget.recordReload(0);
    EXPECT_FALSE(budget.allows(Change::minor, 3599));
    EXPECT_TRUE(budget.allows(Change::minor, 3600));
    EXPECT_FALSE(budget.allows(Change::significant, 299));
    EXPECT_TRUE(budget.allows(Change::significant, 300));
    EXPECT_TRUE(budget.allows(Change::requested, 1)) << "requested ignores the spacing";
    // An hour has passed, so this is routine. The half token earned meanwhile does not push the
    // balance above 4, which is the cap.
    budget.recordReload(3600);
    EXPECT_EQ(budget.tokens(), 4) << "a routine reload spends nothing";
}

TEST(WidgetReloadBudget, BurstOfSignificantReloads) {
    WidgetReloadBudget budget;
    budget.recordReload(0);
    // One token comes back every 7200 seconds. The reload at 300 finds a full 4 and leaves 3; at
    // 600 the balance is 3 + 300/7200 - 1, and so on down to 900/7200, or 0.125, at 1200.
    const double expectedTokens[] = {3, 2 + 300.0 / 7200, 1 + 600.0 / 7200, 900.0 / 7200};
    double t = 300;
    for (double expected : expectedTokens) {
        ASSERT_TRUE(budget.allows(Change::significant, t)) << t;
        budget.recordReload(t);
        EXPECT_NEAR(budget.tokens(), expected, 1e-12) << t;
        t += 300;
    }
    // The spacing is met, but 0.125 plus 300/7200 is about 0.17, well short of the whole token
    // that both kinds need.
    EXPECT_FALSE(budget.allows(Change::significant, 1500));
    EXPECT_FALSE(budget.allows(Change::requested, 1500));
    EXPECT_TRUE(budget.allows(Change::minor, 4800)) << "an hour after the last: routine";
    budget.recordReload(4800);
    // The balance still reads as it did at 1200: a routine reload neither spends nor books what
    // was earned since.
    EXPECT_NEAR(budget.tokens(), 0.125, 1e-12);
    // Refilling carried on from 1200 through the routine reload.
    EXPECT_FALSE(budget.allows(Change::significant, 7490));
    // The missing 0.875 takes 6300 seconds, so the token is whole at 1200 + 6300 = 7500. Had
    // refilling restarted at 4800, it would not be ready until 11100.
    EXPECT_TRUE(budget.allows(Change::significant, 7510));
}

TEST(WidgetReloadBudget, RequestedOneSecondAfterACountedReload) {
    WidgetReloadBudget budget;
    budget.recordReload(0);
    budget.recordReload(300);
    EXPECT_TRUE(budget.allows(Change::requested, 301));
    // Booked one second after the last reload, so it costs a token: 3 + 1/7200 - 1.
    budget.recordReload(301);
    EXPECT_NEAR(budget.tokens(), 2 + 1.0 / 7200, 1e-12);
}

TEST(WidgetReloadBudget, ClockGoingBackIsRoutine) {
    WidgetReloadBudget budget;
    budget.recordReload(0);
    budget.recordReload(300);
    const double tokens = budget.tokens();
    // 100 lies before the last reload at 300. Without this rule a clock set back would block minor
    // reloads until it had caught up.
    EXPECT_TRUE(budget.allows(Change::minor, 100));
    budget.recordReload(100);
    EXPECT_EQ(budget.tokens(), tokens);
}

TEST(WidgetReloadBudget, NaNTimeRefusesSignificant) {
    WidgetReloadBudget budget;
    budget.recordReload(0);
    // NaN counts neither as enough waiting nor as a clock that went back, so both kinds that
    // depend on the gap are refused.
    EXPECT_FALSE(budget.allows(Change::significant, nan));
    EXPECT_FALSE(budget.allows(Change::minor, nan));
    EXPECT_TRUE(budget.allows(Change::requested, nan)) << "tokens are still there";
}

// The app's writer as far as the budget is concerned: on every tick it reads
// the (virtual) clock, classifies the change against the digest of the last
// reload, asks the budget and books the reloads it was allowed.
class SimulatedWriter {
public:
    // The tests pass a lambda that refers to their own local time variable, so that variable must
    // outlive the writer.
    explicit SimulatedWriter(std::function<double()> clock) : clock_(std::move(clock)) {}

    void tick(const WidgetDisplay& display) {
        const double now = clock_();
        Change change = Change::minor;
        // The first tick has no digest to compare with and is treated as requested, which a new
        // budget allows for free.
        if (!reloaded_) {
            change = Change::requested;
        } else if (display.isSignificantChange(*reloaded_)) {
            change = Change::significant;
        }
        // A refused change is not lost: reloaded_ keeps the digest last shown, so the next tick is
        // measured against that and asks again if the difference is still there.
        if (budget_.allows(change, now)) {
            budget_.recordReload(now);
            reloaded_ = display;
            reloads.push_back({now, change});
        }
        // Checked on every tick, refused or not: the balance must never go into debt or above the
        // cap.
        EXPECT_GE(budget_.tokens(), 0);
        EXPECT_LE(budget_.tokens(), WidgetReloadBudget::burst);
    }

    struct Reload {
        double time;
        Change change;
    };
    std::vector<Reload> reloads;

private:
    std::function<double()> clock_;
    WidgetReloadBudget budget_;
    // Empty until the first reload, then the digest of the last allowed one, not of the last tick.
    std::optional<WidgetDisplay> reloaded_;
};

constexpr double day = 86400;
constexpr double start = 1'700'000'000;

TEST(WidgetReloadBudgetOverADay, QuietMachineReloadsOncePerHour) {
    double now = start;
    SimulatedWriter writer([&] { return now; });
    // The loop variable is the clock the writer reads, so each step moves virtual time on by a
    // minute.
    for (; now < start + day; now += 60) {
        writer.tick(digest(10, 50, 80));
    }
    // The digest never changes, so after the free first reload only minor ones follow: 86400 /
    // 3600 = 24, at hours 0 to 23.
    ASSERT_EQ(writer.reloads.size(), 24u);
    for (std::size_t i = 0; i < writer.reloads.size(); ++i) {
        // Exact comparison works because all times are whole seconds, which a double holds without
        // error.
        EXPECT_EQ(writer.reloads[i].time, start + 3600.0 * static_cast<double>(i));
    }
}

TEST(WidgetReloadBudgetOverADay, BusyMachineStaysWithinTheBudget) {
    double now = start;
    SimulatedWriter writer([&] { return now; });
    bool high = false;
    for (; now < start + day; now += 60) {
        high = !high;  // CPU swings by 60 points every minute: always significant
        writer.tick(digest(high ? 80 : 20, 50, 80));
    }
    const auto& reloads = writer.reloads;
    EXPECT_LE(reloads.size(), static_cast<std::size_t>(WidgetReloadBudget::dailyMaximum));
    // The burst comes first, then roughly one per hour.
    ASSERT_GE(reloads.size(), 6u);
    // The free reload at 0 is followed by four that spend the tokens, five minutes apart. The next
    // whole token would come only at 7500, so the reload at 4800 is the routine one, an hour after
    // 1200.
    const double firstTimes[] = {0, 300, 600, 900, 1200, 4800};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(reloads[i].time, start + firstTimes[i]) << i;
    }
    for (std::size_t i = 1; i < reloads.size(); ++i) {
        const double gap = reloads[i].time - reloads[i - 1].time;
        EXPECT_GE(gap, WidgetReloadBudget::spacing) << "reload " << i;
        // Ticks fall on whole minutes, so a routine reload is never late and no gap can exceed the
        // interval.
        EXPECT_LE(gap, WidgetReloadBudget::routineInterval) << "reload " << i;
    }
    // Never more than burst + refilled tokens' worth of non-routine reloads
    // within any two hours, however the day went.
    for (std::size_t i = 0; i < reloads.size(); ++i) {
        int within = 0;
        // The window is half open: a reload exactly 7200 seconds later belongs to the next one.
        // From the first reload it holds six, at 0, 300, 600, 900, 1200 and 4800.
        for (std::size_t j = i; j < reloads.size() && reloads[j].time < reloads[i].time + 7200;
             ++j) {
            ++within;
        }
        EXPECT_LE(within, WidgetReloadBudget::burst + 2) << "from reload " << i;
    }
}

}  // namespace
}  // namespace quillmere
