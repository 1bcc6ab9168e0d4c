/*
 * Checks how two snapshots of running totals become per-second rates, how the provider carries a
 * baseline from one read to the next, and what the Linux source reads from a fixture tree. The
 * calculator cases call the static function directly. The provider test goes through FakeSelf,
 * which takes one scripted step per sample() call, so the script and the sample() calls must stay
 * in the same order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Providers/LinuxSelfUsageSource.h"
#include "Providers/SelfUsageCalculator.h"
#include "Providers/SelfUsageProvider.h"
#include "ScriptedSource.h"

namespace quillmere {
namespace {

static_assert(MetricProvider<SelfUsageProvider>);

constexpr std::uint64_t second = 1'000'000'000;

// An interrupt count of 0 means the counter exists and stands at zero, while nullopt means there
// is no counter. The two byte figures are fixed so that each case can check that they arrive
// unchanged.
SelfUsageSnapshot snap(std::uint64_t t, std::uint64_t cpu, std::uint64_t idle = 0,
                       std::optional<std::uint64_t> interrupts = 0) {
    return {t, cpu, idle, interrupts, 4096, 8192};
}

TEST(SelfUsageCalculatorTests, RatesOverElapsedTime) {
    struct Case {
        const char* name;
        SelfUsageSnapshot previous, current;
        float cpu, idle;
        std::optional<float> interrupts;
    };
    // Idle wakeups going from 10 to 30 over two seconds give 10 per second, and interrupts going
    // from 4 to 10 give 3. A total that falls, here from 5 s to 1 s of CPU time, must give 0 and
    // not a wrapped unsigned difference.
    const Case cases[] = {
        {"half a core", snap(0, 0), snap(second, second / 2), 0.5f, 0, 0},
        {"counter went backwards", snap(0, 5 * second), snap(second, second), 0.0f, 0, 0},
        {"wakeups over two seconds", snap(0, 0, 10, 4), snap(2 * second, 0, 30, 10), 0.0f, 10, 3},
        // A platform without the counter: shown as missing, never as a measured 0.
        {"no interrupt counter", snap(0, 0, 10, std::nullopt),
         snap(2 * second, 0, 30, std::nullopt), 0.0f, 10, std::nullopt},
        {"an interrupt counter only now", snap(0, 0, 10, std::nullopt), snap(2 * second, 0, 30, 10),
         0.0f, 10, std::nullopt},
        {"an interrupt counter only before", snap(0, 0, 10, 4),
         snap(2 * second, 0, 30, std::nullopt), 0.0f, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SelfUsage u = SelfUsageCalculator::usage(c.previous, c.current);
        EXPECT_FLOAT_EQ(u.cpu, c.cpu);
        EXPECT_FLOAT_EQ(u.idleWakeupsPerSecond, c.idle);
        EXPECT_EQ(u.interruptWakeupsPerSecond.has_value(), c.interrupts.has_value());
        if (c.interrupts) {
            EXPECT_FLOAT_EQ(u.interruptWakeupsPerSecond.value_or(-1), *c.interrupts);
        }
        EXPECT_EQ(u.footprintBytes, 4096u);
        EXPECT_EQ(u.residentBytes, 8192u);
    }
    // Equal timestamps leave no elapsed time to divide by, so this is an error and not a rate.
    EXPECT_THROW(SelfUsageCalculator::usage(snap(5, 0), snap(5, 1)), MetricError);
}

class FakeSelf : public SelfUsageSource {
public:
    explicit FakeSelf(std::shared_ptr<testing::Script<SelfUsageSnapshot>> s)
        : script(std::move(s)) {}
    SelfUsageSnapshot read() override { return script->next(); }
    std::shared_ptr<testing::Script<SelfUsageSnapshot>> script;
};

TEST(SelfUsageProviderTests, BaselinesAndStalledClocks) {
    auto script = std::make_shared<testing::Script<SelfUsageSnapshot>>();
    script->fail(MetricError::unavailable("getrusage failed"))
        .then(snap(1 * second, 0))
        .then(snap(1 * second, second))
        .then(snap(2 * second, second + second / 4))
        .fail(MetricError::unavailable("/proc/self/status could not be read"))
        .then(snap(4 * second, 2 * second + second / 4));
    SelfUsageProvider provider(std::make_unique<FakeSelf>(script));
    EXPECT_THROW(provider.sample(), MetricError);  // no previous read: this one becomes it
    EXPECT_THROW(provider.sample(), MetricError);  // same timestamp: becomes the baseline
    // The second read at 1 s replaced the first as baseline: 1.25 s minus 1 s of CPU time over one
    // second is 0.25. Had the first been kept, the result would be 1.25.
    EXPECT_FLOAT_EQ(provider.sample().cpu, 0.25f);
    try {
        provider.sample();
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_EQ(error.reason(), "/proc/self/status could not be read");
    }
    // From the baseline at 2 s to this read at 4 s, CPU time grew from 1.25 s to 2.25 s, so one
    // second over two gives 0.5.
    EXPECT_FLOAT_EQ(provider.sample().cpu, 0.5f);  // the failure kept the baseline
}

TEST(LinuxSelfUsageSourceTests, ReadsStatusFromTheRoot) {
    LinuxSelfUsageSource source(SystemRoot(QUILLMERE_SYSTEM_FIXTURES "/laptop"));
    const SelfUsageSnapshot s = source.read();
    EXPECT_EQ(s.footprintBytes, (1024u + 512u) * 1024);
    EXPECT_EQ(s.residentBytes, 2048u * 1024);
    EXPECT_EQ(s.interruptWakeups, std::nullopt) << "Linux counts no interrupt wakeups";
    EXPECT_GT(s.cpuNanos, 0u);
    try {
        LinuxSelfUsageSource(SystemRoot("/nonexistent-root")).read();
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_EQ(error.reason(), "/proc/self/status could not be read");
    }
}

}  // namespace
}  // namespace quillmere
