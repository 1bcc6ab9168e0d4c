#include <gtest/gtest.h>

#include <memory>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Platform/RecordingSinks.h"
#include "Providers/CPULoadCalculator.h"
#include "Providers/CPUProvider.h"
#include "Providers/LinuxCPUTickSource.h"
#include "ScriptedSource.h"
#include "TempTree.h"

namespace quillmere {
namespace {

using testing::Script;

static_assert(MetricProvider<CPUProvider>);

// user, system, idle, nice per core
CPUTicks ticks(std::initializer_list<std::initializer_list<std::uint32_t>> cores) {
    return CPUTicks::perCore(cores);
}

bool isNotReady(const std::function<void()>& body) {
    try {
        body();
    } catch (const MetricError& error) {
        return error.isNotReady();
    }
    return false;
}

struct LoadCase {
    const char* name;
    CPUTicks previous;
    CPUTicks current;
    float user, system;
    std::vector<float> perCore;
};

TEST(CPULoadCalculatorTests, SharesFromTickDifferences) {
    const LoadCase cases[] = {
        {"one busy core", ticks({{0, 0, 0, 0}}), ticks({{30, 10, 60, 0}}), 0.3f, 0.1f, {0.4f}},
        {"nice counts as user", ticks({{5, 5, 5, 5}}), ticks({{5, 5, 15, 15}}), 0.5f, 0.0f, {0.5f}},
        {"wrapped counter gives its small increase",
         ticks({{4294967290u, 0, 0, 0}}),
         ticks({{4, 0, 10, 0}}),
         0.5f,
         0.0f,
         {0.5f}},
        {"idle core reports zero beside a busy one",
         ticks({{0, 0, 0, 0}, {0, 0, 0, 0}}),
         ticks({{0, 0, 0, 0}, {10, 0, 10, 0}}),
         0.5f,
         0.0f,
         {0.0f, 0.5f}},
        {"two cores weighted by their ticks",
         ticks({{0, 0, 0, 0}, {0, 0, 0, 0}}),
         ticks({{100, 0, 0, 0}, {0, 0, 300, 0}}),
         0.25f,
         0.0f,
         {1.0f, 0.0f}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CPULoad load = CPULoadCalculator::load(c.previous, c.current);
        EXPECT_FLOAT_EQ(load.user, c.user);
        EXPECT_FLOAT_EQ(load.system, c.system);
        EXPECT_EQ(load.total, load.user + load.system);
        ASSERT_EQ(load.perCore.size(), c.perCore.size());
        for (std::size_t i = 0; i < c.perCore.size(); ++i) {
            EXPECT_FLOAT_EQ(load.perCore[i], c.perCore[i]);
        }
    }
}

TEST(CPULoadCalculatorTests, TotalIsTheSumOfTheRoundedShares) {
    // 1/3 and 1/3: the float sum differs from 2/3 rounded once.
    const CPULoad load = CPULoadCalculator::load(ticks({{0, 0, 0, 0}}), ticks({{1, 1, 1, 0}}));
    EXPECT_EQ(load.total, load.user + load.system);
}

TEST(CPULoadCalculatorTests, NotReadyWhenReadingsCannotBeCompared) {
    EXPECT_TRUE(isNotReady([] {
        CPULoadCalculator::load(ticks({{1, 1, 1, 1}}), ticks({{1, 1, 1, 1}}));
    }));
    EXPECT_TRUE(isNotReady([] {
        CPULoadCalculator::load(ticks({{0, 0, 0, 0}}), ticks({{1, 1, 1, 1}, {1, 1, 1, 1}}));
    }));
    EXPECT_TRUE(isNotReady([] { CPULoadCalculator::load(CPUTicks{}, CPUTicks{}); }));
}

TEST(CPUTicksTests, ResizeKeepsMatchingStorage) {
    CPUTicks t = ticks({{1, 2, 3, 4}, {5, 6, 7, 8}});
    const auto* storage = t.values.data();
    t.resize(2);
    EXPECT_EQ(t.values.data(), storage);
    EXPECT_EQ(t.values[7], 8u);
    t.resize(3);
    EXPECT_EQ(t.values, std::vector<std::uint32_t>(12, 0));
    EXPECT_EQ(t.coreCount(), 3u);
}

class FakeTickSource : public CPUTickSource {
public:
    explicit FakeTickSource(std::shared_ptr<Script<CPUTicks>> script)
        : script_(std::move(script)) {}
    void read(CPUTicks& out) override { out = script_->next(); }

private:
    std::shared_ptr<Script<CPUTicks>> script_;
};

TEST(CPUProviderTests, PrimedProviderDeliversOnItsFirstSample) {
    auto script = std::make_shared<Script<CPUTicks>>();
    script->then(ticks({{0, 0, 0, 0}})).then(ticks({{10, 0, 10, 0}}));
    CPUProvider provider(std::make_unique<FakeTickSource>(script));
    EXPECT_FLOAT_EQ(provider.sample().total, 0.5f);
}

TEST(CPUProviderTests, FailedPrimingMakesTheFirstSuccessfulSampleTheBaseline) {
    auto script = std::make_shared<Script<CPUTicks>>();
    script->fail(MetricError::unavailable("x"))
        .then(ticks({{0, 0, 0, 0}}))
        .then(ticks({{0, 5, 15, 0}}));
    CPUProvider provider(std::make_unique<FakeTickSource>(script));
    EXPECT_FALSE(provider.isPrimed());
    EXPECT_TRUE(isNotReady([&] { provider.sample(); }));
    EXPECT_FLOAT_EQ(provider.sample().system, 0.25f);
}

TEST(CPUProviderTests, AFailedReadKeepsTheBaselineSoTheNextLoadSpansTheGap) {
    auto script = std::make_shared<Script<CPUTicks>>();
    script->then(ticks({{0, 0, 0, 0}}))
        .fail(MetricError::unavailable("/proc/stat could not be read (2)"))
        .then(ticks({{30, 0, 10, 0}}));
    CPUProvider provider(std::make_unique<FakeTickSource>(script));
    try {
        provider.sample();
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_EQ(error.reason(), "/proc/stat could not be read (2)");
    }
    EXPECT_FLOAT_EQ(provider.sample().user, 0.75f);
}

TEST(CPUProviderTests, ACoreCountChangeSkipsOneTick) {
    auto script = std::make_shared<Script<CPUTicks>>();
    script->then(ticks({{0, 0, 0, 0}}))
        .then(ticks({{1, 0, 1, 0}, {1, 0, 1, 0}}))
        .then(ticks({{2, 0, 2, 0}, {3, 0, 1, 0}}));
    CPUProvider provider(std::make_unique<FakeTickSource>(script));
    EXPECT_TRUE(isNotReady([&] { provider.sample(); }));
    EXPECT_EQ(provider.sample().perCore.size(), 2u);
}

TEST(CPUProviderTests, SamplesInsideASignpostIntervalAndRebaselinesByDefault) {
    auto script = std::make_shared<Script<CPUTicks>>();
    script->then(ticks({{0, 0, 0, 0}})).then(ticks({{50, 0, 50, 0}})).then(ticks({{60, 0, 90, 0}}));
    CPUProvider provider(std::make_unique<FakeTickSource>(script));
    SignpostCapture capture;
    rebaselineProvider(provider);  // moves the baseline to the second reading
    EXPECT_FLOAT_EQ(provider.sample().user, 0.2f);
    const auto names = capture.names(SignpostKind::intervalEnd, "cpu");
    EXPECT_EQ(names, (std::vector<std::string>{"cpu.sample", "cpu.sample"}));
}

TEST(LinuxCPUTickSourceTests, ReadsEveryCoreOfTheFixtures) {
    CPUTicks laptop;
    LinuxCPUTickSource(SystemRoot(QUILLMERE_SYSTEM_FIXTURES "/laptop")).read(laptop);
    ASSERT_EQ(laptop.coreCount(), 4u);
    // cpu0: user 1000, system 500+5+5, idle 8000+40, nice 10
    EXPECT_EQ(laptop.values[0], 1000u);
    EXPECT_EQ(laptop.values[1], 510u);
    EXPECT_EQ(laptop.values[2], 8040u);
    EXPECT_EQ(laptop.values[3], 10u);
    // cpu2's user counter sits just below 2^32
    EXPECT_EQ(laptop.values[8], 4294967000u);

    CPUTicks server;
    LinuxCPUTickSource(SystemRoot(QUILLMERE_SYSTEM_FIXTURES "/server")).read(server);
    EXPECT_EQ(server.coreCount(), 16u);
    // steal counts as time not spent on our work
    EXPECT_EQ(server.values[2], 90000u + 100u + 7u);
}

TEST(LinuxCPUTickSourceTests, MissingOrEmptyFilesAreUnavailable) {
    CPUTicks t;
    try {
        LinuxCPUTickSource(SystemRoot("/nonexistent-root")).read(t);
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_EQ(error.reason(), "/proc/stat could not be read (2)");
    }
    testing::TempTree tree;
    tree.write("/proc/stat", "cpu  1 2 3 4\ncpu0 1 2\ncpux 1 2 3 4\nintr 5\n");
    try {
        LinuxCPUTickSource(SystemRoot(tree.root())).read(t);
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_EQ(error.reason(), "/proc/stat lists no processors");
    }
}

}  // namespace
}  // namespace quillmere
