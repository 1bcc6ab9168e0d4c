/*
 * Drives the process provider through scripted tables, where each sample is the difference between
 * a newly read table and the kept baseline. Constructing the provider already reads one table, so
 * a script holds one entry more than the test takes samples, or rebaselines. The harness keeps
 * hold of the script, the demand and the name source, which lets a test change what the provider
 * sees between samples. Times are made up, so the expected rates are exact and no test waits.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Platform/RecordingSinks.h"
#include "ProcessTableBuilder.h"
#include "Providers/ProcessProvider.h"
#include "ScriptedSource.h"

namespace quillmere {
namespace {

using testing::processTable;
using testing::Script;

// Checked while compiling: the file does not build if the provider stops meeting the concept.
static_assert(MetricProvider<ProcessProvider>);

// Timestamps and CPU times are both in nanoseconds, so one second of CPU over one second of clock
// gives a share of 1.0, one full core.
constexpr std::uint64_t second = 1'000'000'000;

class FakeProcesses : public ProcessSource {
public:
    explicit FakeProcesses(std::shared_ptr<Script<ProcessTable>> s) : script(std::move(s)) {}
    // The assignment happens only after next() returns, so a scripted failure that throws leaves
    // the caller's table as it was.
    void read(ProcessTable& table) override { table = script->next(); }
    std::shared_ptr<Script<ProcessTable>> script;
};

class FakeNames : public ProcessNameSource {
public:
    std::optional<std::string> name(std::int32_t pid, std::uint64_t start) override {
        // Counted before the search, so lookups that find nothing count too.
        ++lookups;
        const auto found = names.find({pid, start});
        if (found == names.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    // Keyed by pid and start together, because a pid alone can be reused by a later process.
    std::map<std::pair<std::int32_t, std::uint64_t>, std::string> names;
    int lookups = 0;
};

struct Harness {
    std::shared_ptr<Script<ProcessTable>> tables = std::make_shared<Script<ProcessTable>>();
    // Null until make() runs, and owned by the provider from then on: use it only after make() and
    // while that provider lives.
    FakeNames* names = nullptr;
    std::shared_ptr<ProcessListDemand> demand = ProcessListDemand::make();

    ProcessProvider make() {
        auto fake = std::make_unique<FakeNames>();
        names = fake.get();
        return ProcessProvider(std::make_unique<FakeProcesses>(tables), std::move(fake), demand);
    }
};

TEST(ProcessProviderTests, FailedPrimingThenResults) {
    Harness h;
    // The failure is used up while the provider is built and does not escape from there. The first
    // sample then has no baseline and is not ready, but stores its table; the second finds 1 s of
    // CPU over the 1 s from there.
    h.tables->fail(MetricError::unavailable("/proc could not be listed"))
        .then(processTable(1 * second, 1, 0, 0, {{1, 1, 0}}))
        .then(processTable(2 * second, 2, 0, 0, {{1, 1, second}}));
    ProcessProvider provider = h.make();
    try {
        provider.sample();
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_TRUE(error.isNotReady());
    }
    EXPECT_FLOAT_EQ(provider.sample().top.topCPU[0].cpu, 1.0f);
}

TEST(ProcessProviderTests, ListingOnlyWhileClaimed) {
    Harness h;
    h.tables->then(processTable(1 * second, 1, 0, 0, {{1, 1, 0}}))
        .then(processTable(2 * second, 2, 0, 0, {{1, 1, 0}}))
        .then(processTable(3 * second, 3, 0, 0, {{1, 1, 0}}))
        .then(processTable(4 * second, 4, 0, 0, {{1, 1, 0}}));
    ProcessProvider provider = h.make();
    EXPECT_FALSE(provider.sample().listing.has_value());
    // The claim is looked at per sample, so taking or releasing it shows in the very next one
    // without rebuilding the provider.
    auto claim = h.demand->claim();
    const ProcessSample claimed = provider.sample();
    ASSERT_TRUE(claimed.listing.has_value());
    EXPECT_EQ(claimed.listing->rows.size(), 1u);
    claim->release();
    EXPECT_FALSE(provider.sample().listing.has_value());
}

// One short command (pid 50, then pid 51) ends now and then while the
// table is read every second: a pair of readings would say 60 a minute each
// time one ends, and 0 in between. Over the minute before each reading the
// count is the same whether the listing is claimed or not, and an ended
// process leaves the count a minute after the reading that saw it go.
TEST(ProcessProviderTests, EndedProcessesAreCountedOverTheMinuteBeforeTheReading) {
    // Each end is dated by the reading that missed the process, and leaves once it is exactly 60
    // seconds old: the end seen at 3 is gone at 63, the one seen at 41 is gone at 101. At 63 only
    // the second is left, hence 1.
    struct Step {
        const char* name;
        std::uint64_t at;  // seconds
        std::vector<testing::ProcessRowSpec> rows;
        bool claimed;
        double endedPerMinute;
    };
    const std::vector<testing::ProcessRowSpec> alone{{1, 1, 0}};
    const std::vector<testing::ProcessRowSpec> withShort{{1, 1, 0}, {50, 3, 0}};
    const std::vector<testing::ProcessRowSpec> withOther{{1, 1, 0}, {51, 40, 0}};
    const Step steps[] = {
        {"the command runs", 2, withShort, false, 0},
        {"it ended a second ago: once, not 60 a minute", 3, alone, false, 1},
        {"a reading later the minute still holds it", 4, alone, true, 1},
        {"another run of it starts", 40, withOther, false, 1},
        {"and ends", 41, alone, true, 2},
        {"the first run's end is a minute old", 63, alone, false, 1},
        {"the second's too", 101, alone, true, 0},
    };
    Harness h;
    // This table is the baseline read during construction, so each step below matches one sample.
    h.tables->then(processTable(1 * second, 1, 0, 0, alone));
    for (const Step& step : steps) {
        h.tables->then(processTable(step.at * second, step.at, 0, 0, step.rows));
    }
    ProcessProvider provider = h.make();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Declared inside the loop so that a claim ends with its step, even when a failed
        // assertion leaves early.
        std::shared_ptr<ProcessListDemand::Claim> claim;
        if (step.claimed) {
            claim = h.demand->claim();
        }
        const ProcessSample sample = provider.sample();
        EXPECT_EQ(sample.top.endedPerMinute, step.endedPerMinute);
        if (step.claimed) {
            ASSERT_TRUE(sample.listing.has_value());
            EXPECT_EQ(sample.listing->endedPerMinute, step.endedPerMinute)
                << "the insights hear the same minute";
            claim->release();
        }
    }
}

TEST(ProcessProviderTests, NamesAreCachedPerProcessLifeAndSubstituted) {
    Harness h;
    h.tables->then(processTable(1 * second, 1, 0, 0, {{10, 1, 0}, {11, 1, 0}}))
        .then(processTable(2 * second, 2, 0, 0, {{10, 1, 0}, {11, 1, 0}}))
        .then(processTable(3 * second, 3, 0, 0, {{10, 1, 0}, {11, 1, 0}}))
        .then(processTable(4 * second, 4, 0, 0, {{10, 1, 0}, {11, 3, 0}}));
    ProcessProvider provider = h.make();
    // Names are added after make(), which creates the name source; building the provider therefore
    // must not have looked any up. Pid 11 with start 1 has no entry and gets the substitute "pid
    // 11".
    h.names->names[{10, 1}] = "editor";
    h.names->names[{11, 3}] = "newcomer";
    const ProcessSample first = provider.sample();
    EXPECT_EQ(first.top.topCPU[0].name, "editor");
    EXPECT_EQ(first.top.topCPU[1].name, "pid 11");
    provider.sample();
    EXPECT_EQ(h.names->lookups, 2);                  // read once per process, substitutes included
    const ProcessSample reused = provider.sample();  // pid 11 now belongs to another process
    EXPECT_EQ(reused.top.topCPU[1].name, "newcomer");
    EXPECT_EQ(h.names->lookups, 3);
}

TEST(ProcessProviderTests, CacheIsPrunedEveryTenSamples) {
    Harness h;
    // Timestamps here are bare nanoseconds, as only the number of samples matters. Pid 2 is
    // missing from the eleventh table alone, which the tenth sample reads, so its name goes in
    // that same sample.
    h.tables->then(processTable(1, 1, 0, 0, {{1, 1, 0}, {2, 1, 0}}));
    for (std::uint64_t t = 2; t <= 10; ++t) {
        h.tables->then(processTable(t, t, 0, 0, {{1, 1, 0}, {2, 1, 0}}));
    }
    h.tables->then(processTable(11, 11, 0, 0, {{1, 1, 0}}));
    ProcessProvider provider = h.make();
    for (int i = 0; i < 9; ++i) {
        provider.sample();
    }
    EXPECT_EQ(provider.cachedNameCount(), 2u);
    provider.sample();
    EXPECT_EQ(provider.cachedNameCount(), 1u);
}

TEST(ProcessProviderTests, FailuresKeepTheBaselineAndNotReadyMovesIt) {
    Harness h;
    h.tables->then(processTable(1 * second, 1, 0, 0, {{1, 1, 0}}))
        .fail(MetricError::unavailable("/proc/stat could not be read (2)"))
        .then(processTable(3 * second, 3, 0, 0, {{1, 1, 2 * second}}))
        .then(processTable(3 * second, 3, 0, 0, {{1, 1, 2 * second}}))
        .then(processTable(4 * second, 4, 0, 0, {{1, 1, 3 * second}}));
    ProcessProvider provider = h.make();
    // Created after the provider, so it sees the four samples and not the construction. Two of
    // them throw, yet all four close their interval.
    SignpostCapture capture;
    EXPECT_THROW(provider.sample(), MetricError);
    // The failed read left the baseline at 1 s, so this is 2 s of CPU over the 2 s up to the table
    // at 3 s.
    EXPECT_FLOAT_EQ(provider.sample().top.topCPU[0].cpu, 1.0f);  // over the whole gap
    EXPECT_THROW(provider.sample(), MetricError);                // the clock stood still
    EXPECT_FLOAT_EQ(provider.sample().top.topCPU[0].cpu, 1.0f);
    EXPECT_EQ(capture.names(SignpostKind::intervalEnd, "processes").size(), 4u);
}

TEST(ProcessProviderTests, RebaselineReadsIntoThePreviousTable) {
    Harness h;
    h.tables->then(processTable(1 * second, 1, 0, 0, {{1, 1, 0}}))
        .then(processTable(5 * second, 5, 0, 0, {{1, 1, 4 * second}}))
        .then(processTable(6 * second, 6, 0, 0, {{1, 1, 4 * second + second / 2}}));
    ProcessProvider provider = h.make();
    // Takes the table at 5 s as the new baseline. The sample then sees half a second of CPU over
    // one second, 0.5; against the first table it would be 4.5 over 5, or 0.9.
    rebaselineProvider(provider);
    EXPECT_FLOAT_EQ(provider.sample().top.topCPU[0].cpu, 0.5f);
}

}  // namespace
}  // namespace quillmere
