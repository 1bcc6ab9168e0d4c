/*
 * Checks the power provider from two sides: against a scripted source whose readings are queued
 * and whose calls are counted, and against the Linux source running on a temporary copy of a
 * recorded machine. A Linux test takes a baseline sample, rewrites counter files, moves a
 * hand-held clock and samples again, so each expected wattage is the energy written divided by the
 * time advanced. The source turns counter differences into energy deltas, and the provider turns
 * those into figures or throws a MetricError. Much of the weight lies on counters that stand
 * still, wrap or cannot be read, where a missing figure must not become 0 W.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Platform/RecordingSinks.h"
#include "Providers/LinuxPowerSource.h"
#include "Providers/PowerProvider.h"
#include "ScriptedSource.h"
#include "TempTree.h"

namespace quillmere {
namespace {

// Checked at compile time, so a provider that no longer fits the concept stops the build before a
// test can run.
static_assert(MetricProvider<PowerProvider>);

const std::string fixtures = QUILLMERE_SYSTEM_FIXTURES;
// Written as on a live system; the temporary tree puts its own root in front, so nothing touches
// the real /sys.
const std::string rapl = "/sys/devices/virtual/powercap/intel-rapl";
// Compared word for word with the provider's reason, so a change to the sentence must be made in
// both places.
const char* const notUpdating =
    "Power counters are not updating on this system.";

// Builds scripted input and also the expected channel of the Linux source's delta, where the unit
// is passed as "uJ" instead of the default.
IOReportChannel energy(std::string group, std::string name, std::string unit = "nJ") {
    IOReportChannel c;
    c.group = std::move(group);
    c.name = std::move(name);
    c.unit = std::move(unit);
    c.format = IOReportChannel::Format::simple;
    return c;
}

// The interval is fixed at one second, so a value in nanojoules reads directly as power:
// 2'000'000'000 nJ is 2 W. Channels and values are parallel lists and must grow together.
IOReportDelta energyDelta(std::vector<std::pair<IOReportChannel, std::int64_t>> channels) {
    IOReportDelta d;
    d.intervalNanoseconds = 1'000'000'000;
    for (auto& [channel, value] : channels) {
        d.channels.push_back(channel);
        d.values.push_back(value);
    }
    // Derived from the finished channel list, so it has to follow the loop.
    d.offsets = IOReportDelta::offsetsFor(d.channels);
    return d;
}

// A scripted source that counts the calls the provider makes on it.
struct FakePowerSource final : PowerSource {
    // Held through a shared pointer because the provider takes ownership of the source; the test
    // keeps its own handle to script readings and look at the counts afterwards.
    struct Calls {
        testing::Script<std::optional<PowerRaw>> reads;
        int fallbacks = 0;
        int rebaselines = 0;
    };
    explicit FakePowerSource(std::shared_ptr<Calls> calls) : calls(std::move(calls)) {}
    std::optional<PowerRaw> read() override { return calls->reads.next(); }
    // Only counts and does not switch anything, so a provider that asks on two ticks shows up as
    // 2.
    void fallBackToEnergyModel() override { ++calls->fallbacks; }
    void rebaseline() override { ++calls->rebaselines; }
    std::shared_ptr<Calls> calls;
};

// Returns the error a sample ended in. A sample that succeeds yields an error with the text
// "(sampled)", which no test expects, so the comparison fails and shows what happened. Tests also
// call it just to use up a tick whose result does not matter.
MetricError failureOf(PowerProvider& provider) {
    try {
        provider.sample();
    } catch (const MetricError& error) {
        return error;
    }
    return MetricError::unavailable("(sampled)");
}

// One second of the CPU counter in the CLPC group and no system power, so a zero here leaves the
// provider without any other figure to report.
PowerRaw clpcCPU(std::int64_t nanojoules) {
    return PowerRaw{
        {energyDelta({{energy("CLPC", "CPU Energy"), nanojoules}})}, std::nullopt, true};
}

TEST(PowerProviderTests, AStuckDriverCPUCounterMakesTheSourceFallBackOnce) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> cpu;  // nJ per tick
        int fallbacks;
    };
    // The third zero in a row is the first that asks for the fallback: three zeros give 1 request,
    // four give 2, as ticks 3 and 4 both ask. A counter that has moved before does not ask, even
    // after four zeros.
    const Case cases[] = {
        {"three ticks at zero", {0, 0, 0}, 1},
        {"two ticks are not enough", {0, 0}, 0},
        {"a counter that once moved is not stuck", {2'000'000'000, 0, 0, 0, 0}, 0},
        {"every later stuck tick asks again; the source acts once", {0, 0, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto calls = std::make_shared<FakePowerSource::Calls>();
        for (const std::int64_t value : c.cpu) {
            calls->reads.then(clpcCPU(value));
        }
        PowerProvider provider(std::make_unique<FakePowerSource>(calls));
        for (std::size_t i = 0; i < c.cpu.size(); ++i) {
            try {
                provider.sample();
            } catch (const MetricError&) {
                // A stuck counter's tick may be empty; only the calls matter here.
            }
        }
        EXPECT_EQ(calls->fallbacks, c.fallbacks);
    }
}

TEST(PowerProviderTests, EmptyResultsBecomeTheirNoteOrTheGeneralSentence) {
    struct Case {
        const char* name;
        std::optional<PowerRaw> raw;
        MetricError error;
    };
    // No reading at all means wait for the next tick, while a reading without a usable figure
    // means unavailable. The 2000 W system power is dropped as out of range, which leaves that
    // case as empty as the one before it.
    const Case cases[] = {
        {"a baseline tick", std::nullopt, MetricError::notReady()},
        {"nothing at all", PowerRaw{{}, std::nullopt, true},
         MetricError::unavailable("Power readings are not available on this computer")},
        {"a system power out of range", PowerRaw{{}, 2000.0, true},
         MetricError::unavailable("Power readings are not available on this computer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto calls = std::make_shared<FakePowerSource::Calls>();
        calls->reads.then(c.raw);
        PowerProvider provider(std::make_unique<FakePowerSource>(calls));
        EXPECT_EQ(failureOf(provider), c.error);
    }
    // A stuck counter without a system figure says why.
    auto calls = std::make_shared<FakePowerSource::Calls>();
    // One scripted reading serves three samples, so the test relies on the script handing out its
    // last entry again.
    calls->reads.then(clpcCPU(0));
    PowerProvider provider(std::make_unique<FakePowerSource>(calls));
    // The first two results are ignored; the third zero makes the counter count as stuck, and that
    // is the tick whose sentence is checked.
    failureOf(provider);
    failureOf(provider);
    EXPECT_EQ(failureOf(provider), MetricError::unavailable(notUpdating));
}

TEST(PowerProviderTests, SourceFailuresPassUnchangedAndRebaselineGoesToTheSource) {
    auto calls = std::make_shared<FakePowerSource::Calls>();
    calls->reads.fail(
        MetricError::unavailable("Power readings are not available on this computer"));
    PowerProvider provider(std::make_unique<FakePowerSource>(calls));
    EXPECT_EQ(failureOf(provider),
              MetricError::unavailable("Power readings are not available on this computer"));
    // Must reach the source without a read of its own: the read count below is still the 1 from
    // the failed sample.
    provider.rebaseline();
    EXPECT_EQ(calls->rebaselines, 1);
    EXPECT_EQ(calls->reads.reads(), 1);
    // Created after the first sample, so only the one below is captured and exactly one interval
    // is expected.
    SignpostCapture signposts;
    failureOf(provider);
    EXPECT_EQ(signposts.names(SignpostKind::intervalBegin, "power"),
              std::vector<std::string>{"power.sample"});
}

// The Linux source on a writable copy of a machine, with a clock moved by hand.
struct Machine {
    // The clock closure holds its own reference to the time, so the source can go on reading it
    // whatever happens to this object. Machine never deletes the source: each test has to hand it
    // to exactly one owner, as none would leak it and two would delete it twice.
    explicit Machine(const std::string& name, SysfsReader reader = {})
        : tree(fixtures + "/" + name),
          source(new LinuxPowerSource(SystemRoot(tree.root()), std::move(reader),
                                      [now = now] { return *now; })) {}
    // Can be const because it changes the shared time and not the pointer to it.
    void advance(std::uint64_t ns) const { *now += ns; }

    // Has to stay declared before the source, as members are initialised in declaration order and
    // the constructor copies this pointer into the clock. The same holds for the tree, whose root
    // the source is given.
    std::shared_ptr<std::uint64_t> now = std::make_shared<std::uint64_t>(1'000'000'000'000);
    testing::TempTree tree;
    LinuxPowerSource* source;  // owned by the provider below, or by the test
};

TEST(LinuxPowerSourceTests, AnIntelLaptopGivesRAPLDomainsAndPsysAsTheSystem) {
    Machine m("laptop");
    PowerProvider provider{std::unique_ptr<PowerSource>(m.source)};
    // The counters only ever grow, so one reading says nothing about power; the first tick just
    // records the starting values.
    EXPECT_TRUE(failureOf(provider).isNotReady());
    // Two seconds, so the joules written below are halved: the platform counter goes from
    // 151209384756 to 151233384756 uJ, which is 24 J and 12 W.
    m.advance(2'000'000'000);
    m.tree.write(rapl + "/intel-rapl:0/intel-rapl:0:0/energy_uj", "40217823764\n");  // 6 J: 3 W
    m.tree.write(rapl + "/intel-rapl:0/intel-rapl:0:1/energy_uj", "3121938475\n");   // 1 J: 0.5 W
    m.tree.write(rapl + "/intel-rapl:0/intel-rapl:0:2/energy_uj", "9813093847\n");   // 1 J: 0.5 W
    m.tree.write(rapl + "/intel-rapl:1/energy_uj", "151233384756\n");                // 24 J: 12 W
    const PowerSample s = provider.sample();
    // The three subdomains become CPU, GPU and memory in that order, and the separate platform
    // domain becomes the system power instead of being added to them.
    EXPECT_DOUBLE_EQ(*s.cpu, 3.0);
    EXPECT_DOUBLE_EQ(*s.gpu, 0.5);
    EXPECT_DOUBLE_EQ(*s.dram, 0.5);
    EXPECT_DOUBLE_EQ(*s.system, 12.0);
    EXPECT_EQ(s.neuralEngine, std::nullopt);
    EXPECT_EQ(s.efficiencyCluster, std::nullopt);
    EXPECT_EQ(s.performanceClusters, std::nullopt);
    EXPECT_EQ(s.source, PowerSample::Source::energyModel);
    EXPECT_EQ(s.note, std::nullopt);
}

TEST(LinuxPowerSourceTests, TheEnergyDeltaUsesTheCalculatorsNames) {
    Machine m("amd-desktop");
    std::unique_ptr<LinuxPowerSource> owner(m.source);
    // Reads the source directly, without the provider, to see the raw delta; the baseline shows up
    // here as an empty optional instead of an error.
    EXPECT_EQ(m.source->read(), std::nullopt);
    m.advance(1'000'000'000);
    m.tree.write(rapl + "/intel-rapl:0/intel-rapl:0:0/energy_uj", "8131847561\n");
    const auto raw = m.source->read();
    ASSERT_TRUE(raw.has_value());
    // This machine offers no platform counter, so there is no system power to pass on.
    EXPECT_EQ(raw->systemWatts, std::nullopt);
    EXPECT_TRUE(raw->clpcVerified);
    ASSERT_EQ(raw->deltas.size(), 1u);
    const IOReportDelta& d = raw->deltas[0];
    // Group, name and unit are what the calculator recognises a channel by, so they are compared
    // as a whole. The value stays in microjoules, 8'000'000 for 8 J, and the unit tells the
    // calculator how to scale it.
    EXPECT_EQ(d.channels, std::vector<IOReportChannel>{energy("Energy Model", "CPU Energy", "uJ")});
    EXPECT_EQ(d.values, std::vector<std::int64_t>{8'000'000});
    EXPECT_EQ(d.intervalNanoseconds, 1'000'000'000u);
}

TEST(LinuxPowerSourceTests, AnAMDCoreCounterThatWrapsStillGivesItsPower) {
    Machine m("amd-desktop");
    PowerProvider provider{std::unique_ptr<PowerSource>(m.source)};
    const std::string core = rapl + "/intel-rapl:0/intel-rapl:0:0/energy_uj";
    // Written before the first sample so that it replaces the recorded value as the baseline. The
    // counter's range is 65532610987 uJ: 2'000'000 up to the end plus 3'000'000 after it make
    // 5'000'000 uJ in one second, or 5 W, where a plain subtraction would come out negative.
    m.tree.write(core, "65530610987\n");  // 2 J below the range
    failureOf(provider);
    m.advance(1'000'000'000);
    m.tree.write(core, "3000000\n");  // wrapped: 2 J + 3 J
    const PowerSample s = provider.sample();
    EXPECT_DOUBLE_EQ(*s.cpu, 5.0);
    EXPECT_EQ(s.system, std::nullopt);
    EXPECT_EQ(s.gpu, std::nullopt);
    // No GPU counter on this machine: the calculator's note for a missing CPU
    // figure does not apply, as the CPU is there.
    EXPECT_EQ(s.note, std::nullopt);
}

// The laptop's counters as the kernel leaves them, and one second's energy
// added to each (µJ; 0 leaves a counter where it is).
struct LaptopEnergy {
    // These must equal the values in the laptop fixture. If one differed, the first step that adds
    // nothing would look like a jump in that counter.
    std::uint64_t core = 40211823764, uncore = 3120938475, dram = 9812093847, psys = 151209384756;

    // Each step lasts one second, so an argument in microjoules divided by a million is the
    // expected wattage: 3'000'000 gives 3 W. Call it before the sample that should see the step.
    void addSecond(Machine& m, std::uint64_t c, std::uint64_t u, std::uint64_t d, std::uint64_t p) {
        core += c;
        uncore += u;
        dram += d;
        psys += p;
        m.tree.write(rapl + "/intel-rapl:0/intel-rapl:0:0/energy_uj", std::to_string(core));
        m.tree.write(rapl + "/intel-rapl:0/intel-rapl:0:1/energy_uj", std::to_string(uncore));
        m.tree.write(rapl + "/intel-rapl:0/intel-rapl:0:2/energy_uj", std::to_string(dram));
        m.tree.write(rapl + "/intel-rapl:1/energy_uj", std::to_string(psys));
        // Time passes even when nothing is added; otherwise a still counter could not be told from
        // a tick without an interval.
        m.advance(1'000'000'000);
    }
};

TEST(LinuxPowerSourceTests, CountersThatNeverMoveGiveNoFigureNotZero) {
    Machine m("laptop");
    PowerProvider provider{std::unique_ptr<PowerSource>(m.source)};
    EXPECT_TRUE(failureOf(provider).isNotReady());
    LaptopEnergy energy;
    // Every counter readable and standing still: nothing is measured, from
    // the first tick on, and the reason says so.
    for (int tick = 1; tick <= 4; ++tick) {
        energy.addSecond(m, 0, 0, 0, 0);
        // The sentence is expected from tick 1 and not only from the third, because no other
        // figure is there to report in its place.
        EXPECT_EQ(failureOf(provider), MetricError::unavailable(notUpdating)) << tick;
    }
    // The CPU and the platform count, the GPU and memory counters never do:
    // theirs are no figures, not 0 W.
    energy.addSecond(m, 3'000'000, 0, 0, 12'000'000);
    const PowerSample s = provider.sample();
    EXPECT_DOUBLE_EQ(*s.cpu, 3.0);
    EXPECT_DOUBLE_EQ(*s.system, 12.0);
    EXPECT_EQ(s.gpu, std::nullopt);
    EXPECT_EQ(s.dram, std::nullopt);
    // Built from the parts that have a figure, here the CPU alone; the platform's 12 W is no part
    // of it.
    EXPECT_DOUBLE_EQ(*s.chip(), 3.0);
}

// What a tick hands on to the views, the /metrics scrape and the history:
// the sample's figures, or no sample at all with the failure's sentence.
struct Tick {
    std::optional<double> cpu, gpu, dram, system;
    std::optional<std::string> reason;

    // Compares the doubles exactly, so the steps are chosen to give figures such as 0.5 or 12.0,
    // which a double holds without rounding.
    friend bool operator==(const Tick&, const Tick&) = default;
    // GoogleTest finds this by argument lookup, so a failed comparison prints the figures and not
    // the raw bytes.
    friend void PrintTo(const Tick& t, std::ostream* out) {
        const auto show = [](const std::optional<double>& v) {
            return v ? std::to_string(*v) : std::string("none");
        };
        *out << "cpu " << show(t.cpu) << ", gpu " << show(t.gpu) << ", dram " << show(t.dram)
             << ", system " << show(t.system) << ", reason " << t.reason.value_or("none");
    }
};

// The reason comes from the sample's note on success and from the error on failure, so a step
// expects the same sentence whether or not other figures survived.
Tick tickOf(PowerProvider& provider) {
    try {
        const PowerSample s = provider.sample();
        return {s.cpu, s.gpu, s.dram, s.system, s.note};
    } catch (const MetricError& error) {
        return {std::nullopt, std::nullopt, std::nullopt, std::nullopt, error.reason()};
    }
}

// A counter that has stood still measured nothing: its tick is no figure,
// never 0 W, from the first still tick on, so nothing keeps a 0 W that was
// never measured. The CPU counter's stillness still counts toward "not
// updating".
TEST(LinuxPowerSourceTests, CountersThatStopGiveNoFigureFromTheirFirstStillTick) {
    Machine m("laptop");
    PowerProvider provider{std::unique_ptr<PowerSource>(m.source)};
    failureOf(provider);
    LaptopEnergy energy;
    struct Step {
        const char* name;
        std::uint64_t core, uncore, dram, psys;  // µJ over the second
        Tick tick;
    };
    const std::optional<double> none;
    const std::optional<std::string> noNote;
    // The steps share one provider and build on each other, so their order matters. With nothing
    // else to report, the sentence comes with the first still tick. While GPU and platform still
    // count, it appears only at the CPU's third still tick, next to 1.0 and 10.0 W, and goes away
    // once the CPU moves. The memory counter moves only in the first step and has no figure after
    // it.
    const Step steps[] = {
        {"all moving", 3'000'000, 500'000, 500'000, 12'000'000, {3.0, 0.5, 0.5, 12.0, noNote}},
        {"all still", 0, 0, 0, 0, {none, none, none, none, notUpdating}},
        {"still again", 0, 0, 0, 0, {none, none, none, none, notUpdating}},
        {"still long enough to be stuck", 0, 0, 0, 0, {none, none, none, none, notUpdating}},
        {"moving again", 2'000'000, 1'000'000, 0, 10'000'000, {2.0, 1.0, none, 10.0, noNote}},
        {"the GPU stands still", 2'000'000, 0, 0, 10'000'000, {2.0, none, none, 10.0, noNote}},
        {"the platform stands still", 2'000'000, 1'000'000, 0, 0, {2.0, 1.0, none, none, noNote}},
        {"the CPU stands still", 0, 1'000'000, 0, 10'000'000, {none, 1.0, none, 10.0, noNote}},
        {"the CPU still again", 0, 1'000'000, 0, 10'000'000, {none, 1.0, none, 10.0, noNote}},
        {"the CPU stuck", 0, 1'000'000, 0, 10'000'000, {none, 1.0, none, 10.0, notUpdating}},
        {"the CPU moves", 1'000'000, 1'000'000, 0, 10'000'000, {1.0, 1.0, none, 10.0, noNote}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        energy.addSecond(m, step.core, step.uncore, step.dram, step.psys);
        EXPECT_EQ(tickOf(provider), step.tick);
    }
}

TEST(LinuxPowerSourceTests, AStuckCoreCounterIsCalledNotUpdating) {
    Machine m("amd-desktop");
    PowerProvider provider{std::unique_ptr<PowerSource>(m.source)};
    const std::string core = rapl + "/intel-rapl:0/intel-rapl:0:0/energy_uj";
    failureOf(provider);
    m.advance(1'000'000'000);
    m.tree.write(core, "8131847561\n");
    // 8 J in one second; the counter has clearly worked before it stops.
    EXPECT_DOUBLE_EQ(*provider.sample().cpu, 8.0);
    // No other figure on this machine: the note is the reason from the
    // first still tick on.
    for (int tick = 1; tick <= 4; ++tick) {
        // Only the clock moves and the file is left alone, which is what a stopped counter looks
        // like to the source.
        m.advance(1'000'000'000);
        EXPECT_EQ(failureOf(provider), MetricError::unavailable(notUpdating)) << tick;
    }
}

TEST(LinuxPowerSourceTests, AnAppleMachineReportsTheSMCSystemPowerAlone) {
    Machine m("asahi-m1");
    PowerProvider provider{std::unique_ptr<PowerSource>(m.source)};
    // No energy counter to wait for: the first tick reports.
    const PowerSample s = provider.sample();
    EXPECT_DOUBLE_EQ(*s.system, 8.25);
    EXPECT_EQ(s.chip(), std::nullopt);
    // The system power comes from a sensor and not from energy counters, so no energy source is
    // named and there is no chip figure.
    EXPECT_EQ(s.source, PowerSample::Source::none);
    EXPECT_EQ(s.note, std::nullopt);
    // Text that is no number takes away the only figure of this machine, so the tick fails even
    // though the one before it succeeded.
    m.tree.write("/sys/devices/platform/soc/23e400000.smc/macsmc-hwmon/hwmon/hwmon0/power1_input",
                 "garbage\n");
    EXPECT_EQ(failureOf(provider),
              MetricError::unavailable("Power readings are not available on this computer"));
}

TEST(LinuxPowerSourceTests, OnlyTheChannelTheDevicetreeKeysPSTRIsTheSystemPower) {
    const std::string node = "/sys/firmware/devicetree/base/soc/smc@23e400000/hwmon/power-PSTR";
    struct Case {
        const char* name;
        std::string keyFile, key, label;
        bool found;
    };
    // Key and label both have to match. Devicetree strings end in a NUL byte, so the length of 5
    // is given explicitly; built from the plain literal, the string would stop before that byte.
    const Case cases[] = {
        {"recorded", node + "/apple,key-id", std::string("PSTR\0", 5), "Total System Power", true},
        {"another key", node + "/apple,key-id", std::string("PDTR\0", 5), "Total System Power",
         false},
        {"another label", node + "/apple,key-id", std::string("PSTR\0", 5), "Heatpipe Power",
         false},
        {"no key", node + "/apple,key", std::string("PSTR\0", 5), "Total System Power", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempTree tree(fixtures + "/asahi-m1");
        // The recorded key goes first, because the last case writes its key under another file
        // name and must not find the old one still in place.
        std::filesystem::remove(tree.root() + node + "/apple,key-id");
        tree.write(c.keyFile, c.key);
        tree.write(node + "/label", c.label + std::string(1, '\0'));
        SysfsReader reader;
        const auto input = LinuxPowerSource::systemPowerInput(SystemRoot(tree.root()), reader);
        EXPECT_EQ(input.has_value(), c.found);
        if (input) {
            // Only the end of the path is compared, as the temporary root differs from run to run.
            EXPECT_TRUE(input->ends_with("/hwmon0/power1_input"));
        }
    }
}

TEST(LinuxPowerSourceTests, CountersOnlyRootMayReadTakeTheUnavailablePath) {
    for (const char* machine : {"laptop", "amd-desktop"}) {
        for (const int error : {EACCES, EIO}) {
            SCOPED_TRACE(std::string(machine) + " " + std::to_string(error));
            // Fails the energy files alone and reads everything else from the tree, so the domains
            // are still found but their counters give no value.
            SysfsReader reader([error](const std::string& path, std::string& out) {
                if (path.ends_with("/energy_uj")) {
                    out.clear();
                    return error;
                }
                return SysfsReader::readFile(path, out);
            });
            Machine m(machine, reader);
            PowerProvider provider{std::unique_ptr<PowerSource>(m.source)};
            // The first tick must already say unavailable: answering not ready would promise a
            // baseline that never comes.
            for (int tick = 0; tick < 2; ++tick) {
                m.advance(1'000'000'000);
                EXPECT_EQ(
                    failureOf(provider),
                    MetricError::unavailable("Power readings are not available on this computer"));
            }
        }
    }
}

TEST(LinuxPowerSourceTests, NothingToReadIsUnavailable) {
    LinuxPowerSource source{SystemRoot(fixtures + "/container")};
    // Nothing is written or timed here, so the fixture is read in place with the default reader
    // and clock.
    PowerProvider provider{std::make_unique<LinuxPowerSource>(SystemRoot(fixtures + "/container"))};
    EXPECT_EQ(failureOf(provider),
              MetricError::unavailable("Power readings are not available on this computer"));
}

TEST(LinuxPowerSourceTests, RebaselineRestartsTheCountersWithoutReadingTheSMC) {
    // Shared because both machines below get a copy of the reader and have to record into the same
    // list.
    auto reads = std::make_shared<std::vector<std::string>>();
    SysfsReader reader([reads](const std::string& path, std::string& out) {
        reads->push_back(path);
        return SysfsReader::readFile(path, out);
    });
    Machine m("laptop", reader);
    std::unique_ptr<LinuxPowerSource> owner(m.source);
    m.source->read();
    m.advance(1'000'000'000);
    // One joule above the recorded value, and one more is written after the rebaseline. Measured
    // from the first read the delta would be 2'000'000 uJ; from the rebaseline it is 1'000'000.
    m.tree.write(rapl + "/intel-rapl:0/intel-rapl:0:0/energy_uj", "40212823764\n");
    m.source->rebaseline();
    m.advance(1'000'000'000);
    m.tree.write(rapl + "/intel-rapl:0/intel-rapl:0:0/energy_uj", "40213823764\n");
    const auto raw = m.source->read();
    ASSERT_TRUE(raw.has_value());
    // The joule used before the rebaseline is not counted in the next delta.
    EXPECT_EQ(raw->deltas[0].values[0], 1'000'000);

    Machine apple("asahi-m1", reader);
    std::unique_ptr<LinuxPowerSource> appleOwner(apple.source);
    // Drops the paths read for the laptop and while building this source, so that only the
    // rebaseline's own reads are judged.
    reads->clear();
    apple.source->rebaseline();
    EXPECT_TRUE(std::none_of(reads->begin(), reads->end(),
                             [](const std::string& p) { return p.ends_with("power1_input"); }));
}

}  // namespace
}  // namespace quillmere
