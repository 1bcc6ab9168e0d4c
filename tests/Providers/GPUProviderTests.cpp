/*
 * Checks how a GPU sample is put together. GPUParser turns the state residencies of an IOReport
 * delta into activity, frequency, thermal and Neural Engine shares, and GPUProvider joins these
 * with the accelerator's statistics or falls back to them. The provider asks the residency source
 * first; a baseline or not-ready answer ends the sample before the statistics are read. Most
 * provider tests script both sources through Fixture, and the last ones run the real Linux sources
 * on fixture machines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Platform/RecordingSinks.h"
#include "Providers/GPUParser.h"
#include "Providers/GPUProvider.h"
#include "Providers/LinuxGPUAcceleratorSource.h"
#include "Providers/LinuxGPUResidencySource.h"
#include "ScriptedSource.h"
#include "TempTree.h"

namespace quillmere {
namespace {

// Checked by the compiler: a provider that no longer meets the concept stops the build.
static_assert(MetricProvider<GPUProvider>);

const std::string fixtures = QUILLMERE_SYSTEM_FIXTURES;

// A channel of the state format carries one residency for each name in its list of states, in the
// same order.
IOReportChannel state(std::string group, std::string subgroup, std::string name,
                      std::vector<std::string> states) {
    IOReportChannel c;
    c.group = std::move(group);
    c.subgroup = std::move(subgroup);
    c.name = std::move(name);
    c.format = IOReportChannel::Format::state;
    c.states = std::move(states);
    return c;
}

IOReportChannel gpuph(std::vector<std::string> states) {
    return state("GPU Stats", "GPU Performance States", "GPUPH", std::move(states));
}
IOReportChannel cltm(std::vector<std::string> states) {
    return state("GPU Stats", "CLTM-induced GPU Performance States", "GPU_CLTM", std::move(states));
}
IOReportChannel ane(std::vector<std::string> states) {
    return state("SoC Stats", "Cluster Power States", "ANE0", std::move(states));
}

// A delta of state channels; each channel's residencies in order.
IOReportDelta delta(std::vector<std::pair<IOReportChannel, std::vector<std::int64_t>>> channels) {
    // The values of all channels go into one flat list in channel order, so every channel needs as
    // many values as it has states; one too few would shift those of the channels after it.
    IOReportDelta d;
    d.intervalNanoseconds = 1'000'000'000;
    for (auto& [channel, values] : channels) {
        d.channels.push_back(channel);
        d.values.insert(d.values.end(), values.begin(), values.end());
    }
    // The offsets are worked out from the finished channel list, so this has to come after the
    // loop.
    d.offsets = IOReportDelta::offsetsFor(d.channels);
    return d;
}

TEST(GPUParserTests, SubscribesToTheGPUAndNeuralEngineChannels) {
    const auto& selectors = GPUParser::selectors();
    ASSERT_EQ(selectors.size(), 2u);
    EXPECT_EQ(selectors[0].group, "GPU Stats");
    // No subgroup is given because the two GPU channels live in different ones.
    EXPECT_EQ(selectors[0].subgroup, std::nullopt);
    EXPECT_EQ(selectors[0].channels, (std::set<std::string>{"GPUPH", "GPU_CLTM"}));
    EXPECT_EQ(selectors[1].group, "SoC Stats");
    EXPECT_EQ(selectors[1].subgroup, "Cluster Power States");
    EXPECT_EQ(selectors[1].channels, (std::set<std::string>{"ANE0"}));
}

TEST(GPUParserTests, GPUResidencyAndFrequency) {
    struct Case {
        const char* name;
        std::vector<double> table;
        std::vector<std::string> states;
        std::vector<std::int64_t> residencies;
        std::optional<double> frequency, maxFrequency, active;
    };
    // In the first case P1 and P2 take 972 and 1284 from the table in equal shares, (972 * 25 +
    // 1284 * 25) / 50 = 1128, and 50 of 100 units are active. Idle time does not pull the
    // frequency down. With no active time there is no frequency to average, but the maximum still
    // comes from the table, and the activity is 0 and not missing.
    const Case cases[] = {
        {"weighted by residency",
         {600, 972, 1284},
         {"IDLE", "P1", "P2"},
         {50, 25, 25},
         (972.0 + 1284.0) / 2,
         1284,
         0.5},
        // A table of zeros knows no frequency, but activity is still measured.
        {"a table of zeros",
         {0, 0},
         {"IDLE", "P1", "P2"},
         {50, 25, 25},
         std::nullopt,
         std::nullopt,
         0.5},
        {"no table", {}, {"IDLE", "ON"}, {75, 25}, std::nullopt, std::nullopt, 0.25},
        {"all idle", {600}, {"OFF", "P0"}, {10, 0}, std::nullopt, 600, 0.0},
        {"no residency at all", {600}, {"IDLE", "P0"}, {0, 0}, std::nullopt, 600, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sample = GPUParser::parse(delta({{gpuph(c.states), c.residencies}}), c.table);
        ASSERT_TRUE(sample.has_value());
        // Presence is compared first, so that the value is read only where one is expected.
        EXPECT_EQ(sample->frequencyMHz.has_value(), c.frequency.has_value());
        if (c.frequency) {
            EXPECT_DOUBLE_EQ(*sample->frequencyMHz, *c.frequency);
        }
        EXPECT_EQ(sample->maxFrequencyMHz, c.maxFrequency);
        EXPECT_EQ(sample->activeResidency, c.active);
        EXPECT_EQ(sample->thermalLimitedFraction, std::nullopt);
        EXPECT_EQ(sample->neuralEngineActive, std::nullopt);
        EXPECT_EQ(sample->accelerator, std::nullopt);
    }
}

TEST(GPUParserTests, WithoutTheGPUChannelThereIsNoSample) {
    // Three near misses: the right name in the wrong format, the right name in the wrong subgroup,
    // and a delta with no GPU channel at all.
    IOReportChannel simple = gpuph({});
    simple.format = IOReportChannel::Format::simple;
    IOReportChannel elsewhere = gpuph({"IDLE", "ON"});
    elsewhere.subgroup = "GPU Clock States";
    for (const auto& channel : {simple, elsewhere, ane({"ACT"})}) {
        SCOPED_TRACE(channel.subgroup);
        IOReportDelta d = delta({{channel, std::vector<std::int64_t>(channel.states.size(), 5)}});
        // This channel has no states, so the helper gave it no residencies. A simple channel
        // carries a single value, which is put in here.
        if (channel.format == IOReportChannel::Format::simple) {
            d.values = {5};
            d.offsets = IOReportDelta::offsetsFor(d.channels);
        }
        EXPECT_FALSE(GPUParser::parse(d, std::vector<double>{600}).has_value());
        // The layout already leaves the GPU out, so the refusal does not depend on the values of
        // one delta.
        EXPECT_FALSE(GPUParser::layout(d.channels, std::vector<double>{600}).gpu.has_value());
    }
}

TEST(GPUParserTests, ThermalLimitAndNeuralEngineShares) {
    struct Case {
        const char* name;
        std::vector<std::pair<IOReportChannel, std::vector<std::int64_t>>> extra;
        std::optional<double> thermal, neuralEngine;
    };
    // The thermal share is the time outside NO_CLTM: 10 of 40 gives 0.25. A negative residency
    // counts as 0, so -50 and 10 give 10 of 10. The Neural Engine share is the time in ACT, 5 of
    // 20. A missing state name is treated differently in the two: without NO_CLTM the share is 0,
    // without ACT there is none. A total of zero gives no share in either.
    const Case cases[] = {
        {"limited a quarter of the time",
         {{cltm({"NO_CLTM", "CLTM1"}), {30, 10}}},
         0.25,
         std::nullopt},
        {"no thermal residency",
         {{cltm({"NO_CLTM", "CLTM1"}), {0, 0}}},
         std::nullopt,
         std::nullopt},
        {"no NO_CLTM state: nothing known to be limited",
         {{cltm({"CLTM1", "CLTM2"}), {3, 4}}},
         0.0,
         std::nullopt},
        {"negative residencies do not count",
         {{cltm({"NO_CLTM", "CLTM1"}), {-50, 10}}},
         1.0,
         std::nullopt},
        {"Neural Engine a quarter active", {{ane({"IDLE", "ACT"}), {15, 5}}}, std::nullopt, 0.25},
        {"Neural Engine without ACT", {{ane({"IDLE", "ON"}), {15, 5}}}, std::nullopt, std::nullopt},
        {"Neural Engine never measured",
         {{ane({"IDLE", "ACT"}), {0, 0}}},
         std::nullopt,
         std::nullopt},
        {"both", {{ane({"ACT", "IDLE"}), {1, 1}}, {cltm({"NO_CLTM", "X"}), {1, 3}}}, 0.75, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto channels = c.extra;
        // There is no sample without a GPU channel, so one goes in front. The other channels'
        // residencies then start after its two values and have to be found through the offsets.
        channels.insert(channels.begin(), {gpuph({"IDLE", "ON"}), {1, 1}});
        const auto sample = GPUParser::parse(delta(channels), std::vector<double>{});
        ASSERT_TRUE(sample.has_value());
        EXPECT_EQ(sample->thermalLimitedFraction, c.thermal);
        EXPECT_EQ(sample->neuralEngineActive, c.neuralEngine);
    }
}

TEST(GPUParserTests, TheNeuralEngineMayBeInAnySubgroupOfItsGroup) {
    IOReportChannel elsewhere = ane({"ACT", "IDLE"});
    elsewhere.subgroup = "Other States";
    IOReportChannel wrongGroup = ane({"ACT", "IDLE"});
    wrongGroup.group = "GPU Stats";
    const auto layout =
        GPUParser::layout({gpuph({"IDLE"}), wrongGroup, elsewhere}, std::vector<double>{});
    // The channel at index 1 has the right name but the wrong group and is passed over. The result
    // holds positions: channel 2 in the list, and state 0, where ACT stands in that channel.
    ASSERT_TRUE(layout.neuralEngine.has_value());
    EXPECT_EQ(layout.neuralEngine->channel, 2u);
    EXPECT_EQ(layout.neuralEngine->state, 0u);
}

// Fakes of the two sources, scripted per call.
class FakeIOReportSource final : public IOReportSource {
public:
    explicit FakeIOReportSource(
        std::shared_ptr<testing::Script<std::optional<IOReportDelta>>> script)
        : script_(std::move(script)) {}
    // A scripted failure is thrown from here, as a real source would do.
    std::optional<IOReportDelta> sample() override { return script_->next(); }

private:
    std::shared_ptr<testing::Script<std::optional<IOReportDelta>>> script_;
};

class FakeAccelerator final : public GPUAcceleratorSource {
public:
    explicit FakeAccelerator(std::shared_ptr<testing::Script<GPUAcceleratorStatistics>> script)
        : script_(std::move(script)) {}
    GPUAcceleratorStatistics statistics() override { return script_->next(); }

private:
    std::shared_ptr<testing::Script<GPUAcceleratorStatistics>> script_;
};

// The scripts are shared between this struct and the fakes that the provider owns, so a test can
// add answers after building the provider and count the reads afterwards. A script's last step is
// served again when it is asked for more, which is why tests that sample twice may queue a single
// delta.
struct Fixture {
    std::shared_ptr<testing::Script<std::optional<IOReportDelta>>> ioReport =
        std::make_shared<testing::Script<std::optional<IOReportDelta>>>();
    std::shared_ptr<testing::Script<GPUAcceleratorStatistics>> accelerator =
        std::make_shared<testing::Script<GPUAcceleratorStatistics>>();

    GPUProvider provider(std::vector<double> table = {600, 1200}) const {
        return GPUProvider(std::make_unique<FakeIOReportSource>(ioReport),
                           std::make_unique<FakeAccelerator>(accelerator), std::move(table));
    }
};

// Both are unavailable errors with different sentences, so a test can tell which source's failure
// reached the caller.
const MetricError ioReportUnavailable =
    MetricError::unavailable("GPU activity is not available on this computer");
const MetricError statisticsUnavailable =
    MetricError::unavailable("GPU statistics are not available on this computer");

// Returns the whole error, so a comparison covers its kind as well as its sentence. A successful
// sample gives a sentence that no test expects.
MetricError failureOf(GPUProvider& provider) {
    try {
        provider.sample();
    } catch (const MetricError& error) {
        return error;
    }
    return MetricError::unavailable("(sampled)");
}

TEST(GPUProviderTests, ResidenciesCarryTheAcceleratorStatisticsOfTheSameTick) {
    Fixture f;
    // Half of the time is active, split evenly between P0 at 600 and P1 at 1200, which gives the
    // 900 below.
    f.ioReport->then(delta({{gpuph({"IDLE", "P0", "P1"}), {50, 25, 25}}}));
    f.accelerator->then(GPUAcceleratorStatistics{0.9, 1024, std::nullopt})
        .fail(statisticsUnavailable);
    GPUProvider provider = f.provider();
    const GPUSample s = provider.sample();
    EXPECT_EQ(s.activeResidency, 0.5);
    EXPECT_EQ(s.frequencyMHz, 900.0);
    EXPECT_EQ(s.maxFrequencyMHz, 1200.0);
    EXPECT_EQ(s.accelerator, (GPUAcceleratorStatistics{0.9, 1024, std::nullopt}));
    // The driver says 0.9, but the measured residency takes precedence.
    EXPECT_EQ(s.utilization(), 0.5);
    // Statistics that fail leave the sample without them, silently.
    LogCapture log;
    // The residency script repeats its delta while the statistics script moves on to its failure.
    EXPECT_EQ(provider.sample().accelerator, std::nullopt);
    EXPECT_TRUE(log.messages("apple-silicon").empty());
    EXPECT_FALSE(provider.loggedFallback());
}

TEST(GPUProviderTests, WithoutResidenciesTheDriverUtilizationStandsIn) {
    struct Case {
        const char* name;
        std::optional<IOReportDelta> ioReport;  // none: the source fails unavailable
    };
    // The second case has a Neural Engine channel that could be measured, yet the expected sample
    // is built from the statistics alone, so that share is not carried over.
    const Case cases[] = {
        {"the source is unavailable", std::nullopt},
        {"the delta has no GPU channel", delta({{ane({"ACT", "IDLE"}), {1, 1}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.ioReport) {
            f.ioReport->then(c.ioReport);
        } else {
            f.ioReport->fail(ioReportUnavailable);
        }
        f.accelerator->then(GPUAcceleratorStatistics{1.0, std::nullopt, std::nullopt});
        GPUProvider provider = f.provider();
        LogCapture log;
        EXPECT_EQ(provider.sample(), GPUSample::fromAccelerator(GPUAcceleratorStatistics{
                                         1.0, std::nullopt, std::nullopt}));
        provider.sample();
        const auto lines = log.messages("apple-silicon");
        // Two samples must leave one line. contains() below would also pass with two, so the lines
        // are counted here.
        EXPECT_EQ(
            std::count(lines.begin(), lines.end(),
                       "GPU activity from the accelerator's statistics: IOReport unavailable"),
            1);
        EXPECT_TRUE(
            log.contains(LogLevel::info,
                         "GPU activity from the accelerator's statistics: IOReport unavailable"));
        EXPECT_TRUE(provider.loggedFallback());
    }
}

TEST(GPUProviderTests, NoResidenciesAndNoUtilizationIsUnavailable) {
    struct Case {
        const char* name;
        std::optional<GPUAcceleratorStatistics> statistics;  // none: they fail
    };
    // Memory figures alone do not make a sample; a utilization is needed to stand in for the
    // residencies.
    const Case cases[] = {
        {"statistics fail", std::nullopt},
        {"statistics without utilization", GPUAcceleratorStatistics{std::nullopt, 4096, 8192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.ioReport->fail(ioReportUnavailable);
        if (c.statistics) {
            f.accelerator->then(*c.statistics);
        } else {
            f.accelerator->fail(statisticsUnavailable);
        }
        GPUProvider provider = f.provider();
        // The residency source's error is the one passed on, not that of the statistics, and the
        // fallback is not marked as logged because none took place.
        EXPECT_EQ(failureOf(provider), ioReportUnavailable);
        EXPECT_FALSE(provider.loggedFallback());
    }
}

TEST(GPUProviderTests, ASourcesOwnReasonIsPassedOnWhenNothingStandsIn) {
    // A residency counter that stands still is not a machine without one:
    // the source's sentence reaches the page instead of the provider's.
    const MetricError still =
        MetricError::unavailable("GPU activity counters are not updating on this computer");
    Fixture f;
    // Both samples meet the same residency failure. In the first the statistics fail too, so the
    // source's own sentence comes out; in the second they supply 0.25 and the failure is not
    // reported.
    f.ioReport->fail(still).fail(still);
    f.accelerator->fail(statisticsUnavailable)
        .then(GPUAcceleratorStatistics{0.25, std::nullopt, std::nullopt});
    GPUProvider provider = f.provider();
    EXPECT_EQ(failureOf(provider), still);
    EXPECT_EQ(provider.sample().utilization(), 0.25) << "a driver's utilization still stands in";
}

TEST(GPUProviderTests, ABaselineTickIsNotReadyAndReadsNoStatistics) {
    Fixture f;
    // An empty delta means that the source has just set its baseline. That is a passing state, so
    // the provider must not fall back to the driver, even though an answer is waiting in the other
    // script.
    f.ioReport->then(std::nullopt);
    f.accelerator->then(GPUAcceleratorStatistics{0.5, std::nullopt, std::nullopt});
    GPUProvider provider = f.provider();
    EXPECT_TRUE(failureOf(provider).isNotReady());
    EXPECT_EQ(f.accelerator->reads(), 0);
    // A source failing not-ready is passed on as it is.
    f.ioReport->fail(MetricError::notReady());
    EXPECT_TRUE(failureOf(provider).isNotReady());
    EXPECT_EQ(f.accelerator->reads(), 0);
}

TEST(GPUProviderTests, RebaselineSamplesTheSourceOnceAndSwallowsItsFailure) {
    Fixture f;
    f.ioReport->fail(ioReportUnavailable);
    GPUProvider provider = f.provider();
    // If the failure were not swallowed, it would leave this call as an exception and fail the
    // test.
    provider.rebaseline();
    EXPECT_EQ(f.ioReport->reads(), 1);
    // The statistics need no baseline here, so they are left alone.
    EXPECT_EQ(f.accelerator->reads(), 0);
}

TEST(GPUProviderTests, SignpostsTheSampleAndTheAcceleratorRead) {
    Fixture f;
    f.ioReport->then(delta({{gpuph({"IDLE", "ON"}), {1, 1}}}));
    f.accelerator->fail(statisticsUnavailable);
    GPUProvider provider = f.provider();
    SignpostCapture signposts;
    provider.sample();
    // The order matters: the accelerator read begins after the sample has begun, and it is marked
    // even though it fails.
    EXPECT_EQ(signposts.names(SignpostKind::intervalBegin, "gpu"),
              (std::vector<std::string>{"gpu.sample", "gpu.accelerator"}));
}

// The laptop fixture's real sources on a clock the test moves: the first
// reading only sets the baselines, and the clock then moves 4 s.
struct LaptopFixture {
    testing::TempTree tree{fixtures + "/laptop"};
    std::shared_ptr<std::uint64_t> now = std::make_shared<std::uint64_t>(1'000'000'000);
    // Must stay below tree and now: members are initialized in the order they are declared, and
    // makeProvider() uses both.
    GPUProvider provider = makeProvider();

    LaptopFixture() {
        EXPECT_TRUE(failureOf(provider).isNotReady());
        *now += 4'000'000'000;
    }

private:
    GPUProvider makeProvider() {
        // Both sources get the same counter, so one step of the clock moves them together.
        const auto clock = [now = now] { return *now; };
        return GPUProvider(std::make_unique<LinuxGPUResidencySource>(SystemRoot(tree.root()),
                                                                     SysfsReader(), clock),
                           std::make_unique<LinuxGPUAcceleratorSource>(SystemRoot(tree.root()),
                                                                       SysfsReader(), clock),
                           {});
    }
};

TEST(GPUProviderTests, AnIntelLaptopReportsResidencyAndTheNPU) {
    LaptopFixture f;
    f.tree.write("/sys/devices/pci0000:00/0000:00:02.0/drm/card0/gt/gt0/rc6_residency_ms",
                 "81237567\n");  // 3 s of 4 idle
    f.tree.write("/sys/devices/pci0000:00/0000:00:0b.0/npu_busy_time_us", "53340000\n");  // 1 s
    const GPUSample s = f.provider.sample();
    // This counter adds up idle time, so the share is turned round: 1 - 3/4. The NPU's counter
    // adds up busy time and is used directly: 1 of 4 s.
    EXPECT_EQ(s.activeResidency, 0.25);
    EXPECT_EQ(s.neuralEngineActive, 0.25);
    // The provider was built with an empty table, so activity is known without any frequency.
    EXPECT_EQ(s.frequencyMHz, std::nullopt);
    EXPECT_EQ(s.maxFrequencyMHz, std::nullopt);
    EXPECT_EQ(s.thermalLimitedFraction, std::nullopt);
    EXPECT_EQ(s.accelerator, std::nullopt);
}

// The laptop's NPU counter keeps moving while the GPU's idle counter stands
// still: the GPU's reason is that its counter is not updating, not that no
// driver reports here.
TEST(GPUProviderTests, AStillGPUOnALaptopWithAnNPUSaysItsCounterIsNotUpdating) {
    LaptopFixture f;
    // The GPU's file is left as it was. Taken at face value, no idle time in 4 s would mean a
    // fully busy GPU, so a counter that stands still is reported as a failure instead, and the
    // NPU's figure alone makes no sample.
    f.tree.write("/sys/devices/pci0000:00/0000:00:0b.0/npu_busy_time_us", "53340000\n");
    EXPECT_EQ(failureOf(f.provider),
              MetricError::unavailable(LinuxGPUResidencySource::notUpdatingReason));
}

TEST(GPUProviderTests, AnAMDDesktopReportsTheDriverUtilization) {
    GPUProvider provider(
        std::make_unique<LinuxGPUResidencySource>(SystemRoot(fixtures + "/amd-desktop")),
        std::make_unique<LinuxGPUAcceleratorSource>(SystemRoot(fixtures + "/amd-desktop")), {});
    // The first sample succeeds without a baseline tick, so on this machine the residency source
    // must not answer not-ready; that would end the sample before the driver's statistics were
    // read.
    const GPUSample s = provider.sample();
    EXPECT_EQ(s.activeResidency, std::nullopt);
    ASSERT_TRUE(s.accelerator.has_value());
    // With no residency, the driver's percentage is what utilization() returns.
    EXPECT_DOUBLE_EQ(*s.utilization(), 0.12);
    EXPECT_EQ(s.accelerator->memoryInUse, 157286400u);
}

TEST(GPUProviderTests, AnAppleMachineUnderLinuxHasNoGPUFigure) {
    for (const char* machine : {"asahi-m1", "container"}) {
        SCOPED_TRACE(machine);
        GPUProvider provider(
            std::make_unique<LinuxGPUResidencySource>(SystemRoot(fixtures + "/" + machine)),
            std::make_unique<LinuxGPUAcceleratorSource>(SystemRoot(fixtures + "/" + machine)), {});
        // Neither source has anything here, and the sentence about GPU activity is the one that
        // comes through.
        EXPECT_EQ(failureOf(provider), ioReportUnavailable);
    }
}

}  // namespace
}  // namespace quillmere
