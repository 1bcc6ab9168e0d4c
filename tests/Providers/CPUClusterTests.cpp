/*
 * Checks the CPU cluster figures from the Linux files up to the finished sample.
 * LinuxCPUClusterSource reads /proc/stat and the cpufreq time_in_state tables and gives the
 * difference between two reads as an IOReportDelta, in nanoseconds per state. CPUClusterParser
 * picks the cluster channels from such a delta and works out active share and mean frequency, and
 * CPUClusterProvider joins the two. The first sample of a source is a baseline without a result,
 * so the tests sample once, change the files, move the clock and sample again. The source tests
 * work on machine fixtures, while the parser and provider tests mostly use hand-made deltas.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/MetricError.h"
#include "Platform/RecordingSinks.h"
#include "Platform/SystemRoot.h"
#include "Providers/CPUClusterParser.h"
#include "Providers/CPUClusterProvider.h"
#include "Providers/LinuxCPUClusterSource.h"
#include "Providers/LinuxFrequencyTables.h"
#include "TempTree.h"

namespace quillmere {
namespace {

// The clock and the residencies both count nanoseconds, so a share of an interval can be compared
// with them directly.
constexpr std::uint64_t second = 1'000'000'000;

std::string fixture(const char* machine) {
    // The macro has to be a string literal, since it is joined to "/" by literal concatenation.
    return std::string(QUILLMERE_SYSTEM_FIXTURES "/") + machine;
}

// A source over `root` whose clock reads `*now`.
LinuxCPUClusterSource sourceOn(const std::string& root, const std::uint64_t* now) {
    // The clock callback keeps the pointer and not the number, so `*now` has to outlive the
    // source, and a test moves time by changing its variable. The frequency tables are read here,
    // before the test rewrites files in the tree.
    const SystemRoot system(root);
    return LinuxCPUClusterSource(system, LinuxFrequencyTables::read(system),
                                 [now] { return *now; });
}

// /proc/stat with `cpus` lines of (user, system, idle) ticks.
std::string procStat(const std::vector<std::array<std::uint64_t, 3>>& cpus) {
    // The summary line is all zeros, so busy time can come from the cpuN lines alone.
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        // The columns are user, nice, system and idle, then six more. Only user, system and idle
        // are filled, so busy time in these tests is user plus system.
        text += "cpu" + std::to_string(i) + " " + std::to_string(cpus[i][0]) + " 0 " +
                std::to_string(cpus[i][1]) + " " + std::to_string(cpus[i][2]) + " 0 0 0 0 0 0\n";
    }
    // Lines of another kind follow, as in a real /proc/stat, and must not be taken for a CPU.
    return text + "intr 1 0\nctxt 2\n";
}

// The laptop's /proc/stat with these columns for cpu0 to cpu3.
std::string laptopStat(const std::vector<std::string>& cpus) {
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        text += "cpu" + std::to_string(i) + " " + cpus[i] + "\n";
    }
    return text;
}

// Passes only if sampling throws exactly this error. The source is taken by reference because some
// tests go on sampling the same one afterwards.
void expectUnavailable(LinuxCPUClusterSource& source) {
    try {
        source.sample();
        ADD_FAILURE() << "sampled clusters";
    } catch (const MetricError& error) {
        EXPECT_EQ(error,
                  MetricError::unavailable("CPU cluster data is not available on this computer"));
    }
}

// The channel list is fixed by the machine's files before any sample is taken. A cluster with a
// frequency table has IDLE, one state per entry and ON, so 5 entries give 7 states and 15 give 17;
// without a table IDLE and ON remain.
TEST(LinuxCPUClusterSourceTests, ClustersOfEachMachine) {
    struct Case {
        const char* machine;
        std::vector<std::string> names;
        std::vector<std::size_t> stateCounts;
    };
    const Case cases[] = {
        // One cpufreq policy per cluster; IDLE, a state per table entry, ON.
        {"asahi-m1", {"ECPU", "PCPU"}, {7, 17}},
        // An M1 Pro has two P clusters, each with a policy of its own.
        {"asahi-m1-pro", {"ECPU", "PCPU", "PCPU1"}, {7, 17, 17}},
        // A policy per CPU: one cluster per kind, without a table.
        {"laptop", {"ECPU", "PCPU"}, {2, 2}},
        {"amd-desktop", {}, {}},
        {"container", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        std::uint64_t now = 0;
        auto source = sourceOn(fixture(c.machine), &now);
        std::vector<std::string> names;
        std::vector<std::size_t> counts;
        for (const IOReportChannel& channel : source.channels()) {
            names.push_back(channel.name);
            counts.push_back(channel.states.size());
            EXPECT_EQ(channel.group, "CPU Stats");
            EXPECT_EQ(channel.subgroup, "CPU Complex Performance States");
            EXPECT_EQ(channel.format, IOReportChannel::Format::state);
            EXPECT_EQ(channel.states.front(), "IDLE");
            EXPECT_EQ(channel.states.back(), "ON");
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(counts, c.stateCounts);
        // A machine without clusters must fail on the first call already, where others give an
        // empty baseline, and must go on failing on the next.
        if (names.empty()) {
            expectUnavailable(source);
            expectUnavailable(source);
        }
    }
}

// Busy time comes from /proc/stat and is then divided among the frequencies in proportion to the
// growth of time_in_state. The counters are running totals, so what counts is the difference from
// the baseline read.
TEST(LinuxCPUClusterSourceTests, BusyShareAndTimeInStateBecomeResidencies) {
    testing::TempTree tree(fixture("asahi-m1"));
    std::uint64_t now = 5 * second;
    auto source = sourceOn(tree.root(), &now);
    EXPECT_FALSE(source.sample().has_value());  // the baseline

    // E cores: 25 of 100 ticks busy, time_in_state +30 at 600 MHz, +10 at 972.
    // P cores: 80 of 100 busy, all of it at 3204 MHz.
    std::vector<std::array<std::uint64_t, 3>> cpus(8);
    for (std::size_t i = 0; i < 8; ++i) {
        cpus[i] = i < 4 ? std::array<std::uint64_t, 3>{1020, 255, 8825}
                        : std::array<std::uint64_t, 3>{1060, 270, 8770};
    }
    tree.write("/proc/stat", procStat(cpus));
    // The number after "policy" picks the cluster: policy0 belongs to the E cores and policy4 to
    // the P cores.
    const std::string stats = "/sys/devices/system/cpu/cpufreq/policy";
    tree.write(stats + "0/stats/time_in_state",
               "600000 50030\n972000 1010\n1332000 500\n1704000 200\n2064000 300\n");
    tree.write(stats + "4/stats/time_in_state",
               "600000 40000\n828000 10\n1056000 10\n1284000 10\n1500000 10\n1728000 10\n"
               "1956000 10\n2184000 10\n2388000 10\n2592000 10\n2772000 10\n2988000 10\n"
               "3096000 10\n3144000 10\n3204000 2050\n");
    now += second;
    const auto delta = source.sample();
    ASSERT_TRUE(delta.has_value());
    EXPECT_EQ(delta->intervalNanoseconds, second);
    // A quarter of 1 s is busy, 250,000,000 ns. Split 30 to 10 that is 187,500,000 at 600 MHz and
    // 62,500,000 at 972 MHz; nothing is left for ON at the end.
    const auto e = delta->stateResidencies(0);
    EXPECT_EQ(std::vector<std::int64_t>(e.begin(), e.end()),
              (std::vector<std::int64_t>{750'000'000, 187'500'000, 62'500'000, 0, 0, 0, 0}));
    const auto p = delta->stateResidencies(1);
    std::vector<std::int64_t> expected(17, 0);
    // Index 0 is IDLE, so Pn sits at index n + 1 and P14 at 15. ON at 16 stays 0 because the table
    // accounts for the whole busy time.
    expected[0] = 200'000'000;
    expected[15] = 800'000'000;  // P14: 3204 MHz
    EXPECT_EQ(std::vector<std::int64_t>(p.begin(), p.end()), expected);
}

// With no table to divide it, the busy time goes to ON as a whole.
TEST(LinuxCPUClusterSourceTests, WithoutFrequencyStatisticsBusyTimeIsOn) {
    testing::TempTree tree(fixture("laptop"));
    std::uint64_t now = second;
    auto source = sourceOn(tree.root(), &now);
    ASSERT_FALSE(source.sample().has_value());
    // cpu0/1 (P) are half busy; cpu2's user column is past 2^32, cpu3 is idle.
    tree.write("/proc/stat",
               laptopStat({"1050 10 500 8050 40 5 5 0 0 0", "2050 0 400 7050 0 0 0 0 0 0",
                           "4294967100 0 100 9100 0 0 0 0 0 0", "300 20 30 9600 10 0 0 0 0 0"}));
    now += 2 * second;
    const auto delta = source.sample();
    ASSERT_TRUE(delta.has_value());
    // The cluster takes the mean of its CPUs' shares and does not pool their ticks: (100/200 +
    // 0/100) / 2 = 0.25, so 0.5 s of 2 s. Pooled ticks would give 100/300 and a longer busy time.
    const auto e = delta->stateResidencies(0);
    const auto p = delta->stateResidencies(1);
    // E: cpu2 100 of 200 ticks busy, cpu3 none of 100: a quarter of 2 s.
    EXPECT_EQ(std::vector<std::int64_t>(e.begin(), e.end()),
              (std::vector<std::int64_t>{1'500'000'000, 500'000'000}));
    EXPECT_EQ(std::vector<std::int64_t>(p.begin(), p.end()),
              (std::vector<std::int64_t>{1'000'000'000, 1'000'000'000}));
}

// A tick must land in exactly one of busy and idle for the shares to add up. Adding the guest
// column on top of user would turn cpu0's 300 of 1000 into 400 of 1100.
TEST(LinuxCPUClusterSourceTests, IowaitAndStealAreIdleAndGuestTimeIsCountedOnce) {
    testing::TempTree tree(fixture("laptop"));
    std::uint64_t now = second;
    auto source = sourceOn(tree.root(), &now);
    ASSERT_FALSE(source.sample().has_value());
    // Columns: user nice system idle iowait irq softirq steal guest guest_nice.
    // Guest time is already inside user (guest) and nice (guest_nice).
    tree.write("/proc/stat", laptopStat({
                                 // +200 user (100 of it guest), +100 system, +500 idle,
                                 // +100 iowait, +100 steal: 300 of 1000 ticks busy.
                                 "1200 10 600 8500 140 5 5 100 100 0",
                                 // +100 user, +100 nice (all guest_nice), +700 idle,
                                 // +100 steal: 200 of 1000 busy.
                                 "2100 100 400 7700 0 0 0 100 0 100",
                                 // +100 user, +800 idle, +100 steal: 100 of 1000 busy.
                                 "4294967100 0 100 9800 0 0 0 100 0 0",
                                 // +900 idle, +90 iowait, +10 steal: none busy.
                                 "300 20 30 10400 100 0 0 10 0 0",
                             }));
    now += second;
    const auto delta = source.sample();
    ASSERT_TRUE(delta.has_value());
    // E is the mean of 0.1 and 0, P the mean of 0.3 and 0.2.
    const auto e = delta->stateResidencies(0);
    const auto p = delta->stateResidencies(1);
    // E (cpu2, cpu3): a mean busy share of 0.05; P (cpu0, cpu1): 0.25.
    EXPECT_EQ(std::vector<std::int64_t>(e.begin(), e.end()),
              (std::vector<std::int64_t>{950'000'000, 50'000'000}));
    EXPECT_EQ(std::vector<std::int64_t>(p.begin(), p.end()),
              (std::vector<std::int64_t>{750'000'000, 250'000'000}));
}

// The two P clusters differ in both load and frequency, so reading the wrong policy or the wrong
// CPUs for either would show in the expected states.
TEST(LinuxCPUClusterSourceTests, EachPerformanceClusterReadsItsOwnPolicy) {
    testing::TempTree tree(fixture("asahi-m1-pro"));
    std::uint64_t now = second;
    auto source = sourceOn(tree.root(), &now);
    ASSERT_FALSE(source.sample().has_value());
    // E (cpu0-1) idle; policy2's cores (2-5) half busy at 3228 MHz; policy6's
    // (6-9) a tenth busy at 600 MHz.
    std::vector<std::array<std::uint64_t, 3>> cpus(10);
    for (std::size_t i = 0; i < 10; ++i) {
        cpus[i] = i < 2   ? std::array<std::uint64_t, 3>{1000, 250, 8850}
                  : i < 6 ? std::array<std::uint64_t, 3>{1050, 250, 8800}
                          : std::array<std::uint64_t, 3>{1010, 250, 8840};
    }
    tree.write("/proc/stat", procStat(cpus));
    const std::string policy = "/sys/devices/system/cpu/cpufreq/policy";
    std::string two, six;
    for (const char* kilohertz :
         {"600000", "828000", "1056000", "1296000", "1524000", "1752000", "1980000", "2208000",
          "2448000", "2676000", "2904000", "3036000", "3132000", "3168000"}) {
        // The two tables are alike except for one row each, the one that grows: the last row for
        // policy2 and the first for policy6.
        two += std::string(kilohertz) + " 100\n";
        // The comparison goes through std::string because comparing two character pointers would
        // compare addresses and not text.
        six += std::string(kilohertz) + (kilohertz == std::string("600000") ? " 200\n" : " 100\n");
    }
    // The loop wrote 14 rows; this one makes 15, which with IDLE and ON gives the 17 states
    // expected below.
    tree.write(policy + "2/stats/time_in_state", two + "3228000 200\n");
    tree.write(policy + "6/stats/time_in_state", six + "3228000 100\n");
    now += second;
    const auto delta = source.sample();
    ASSERT_TRUE(delta.has_value());
    // Fatal on failure, because channels 1 and 2 are indexed next.
    ASSERT_EQ(delta->channels.size(), 3u);
    struct Cluster {
        std::int64_t channel;
        std::int64_t busy;
        std::size_t state;  // IDLE, then P0...P14
    };
    for (const Cluster& c : {Cluster{1, 500'000'000, 15}, Cluster{2, 100'000'000, 1}}) {
        SCOPED_TRACE(delta->channels[static_cast<std::size_t>(c.channel)].name);
        std::vector<std::int64_t> expected(17, 0);
        // Whatever is not busy is idle, so the states of a cluster add up to the whole second.
        expected[0] = static_cast<std::int64_t>(second) - c.busy;
        expected[c.state] = c.busy;
        const auto residencies = delta->stateResidencies(c.channel);
        EXPECT_EQ(std::vector<std::int64_t>(residencies.begin(), residencies.end()), expected);
    }
}

// A failed read must leave the stored counters and their time alone, so that the next good read
// covers the gap as well. The baseline is at 1 s, the failure at 2 s and the good read at 3 s,
// which makes the interval 2 s.
TEST(LinuxCPUClusterSourceTests, AFailedReadKeepsTheBaselineAndAStoppedClockGivesNothing) {
    testing::TempTree tree(fixture("laptop"));
    std::uint64_t now = second;
    auto source = sourceOn(tree.root(), &now);
    ASSERT_FALSE(source.sample().has_value());
    // "proc/stat" has no leading slash on purpose: joining an absolute path with `/` would drop
    // the tree's root and name the real file.
    std::filesystem::remove(std::filesystem::path(tree.root()) / "proc/stat");
    now += second;
    expectUnavailable(source);
    // Half busy since the baseline.
    tree.write("/proc/stat",
               laptopStat({"1010 10 500 8010 40 5 5 0 0 0", "2010 0 400 7010 0 0 0 0 0 0",
                           "4294967000 0 100 9000 0 0 0 0 0 0", "300 20 30 9500 10 0 0 0 0 0"}));
    now += second;
    const auto delta = source.sample();
    ASSERT_TRUE(delta.has_value());
    EXPECT_EQ(delta->intervalNanoseconds, 2 * second);  // spans the failed read
    // Both P cores were busy for 10 of 20 ticks, so half of the 2 s is in ON at index 1.
    EXPECT_EQ(delta->stateResidencies(1)[1], static_cast<std::int64_t>(second));
    EXPECT_FALSE(source.sample().has_value());  // the clock did not move
}

// Bad frequency statistics must cost just the split by frequency and not the sample. One cluster
// gets an unreadable table and the other loses its file, and both fall back to counting busy time
// as ON.
TEST(LinuxCPUClusterSourceTests, GarbageAndVanishedFilesAreNoValue) {
    testing::TempTree tree(fixture("asahi-m1"));
    std::uint64_t now = second;
    auto source = sourceOn(tree.root(), &now);
    ASSERT_FALSE(source.sample().has_value());
    std::vector<std::array<std::uint64_t, 3>> cpus(8, {1100, 250, 8750});
    std::string stat = procStat(cpus);
    // The second line names a CPU that already has a good row, so skipping it must also leave that
    // row as it was.
    stat += "cpu99999999999999999999 1 1 1 1\ncpu5 x y z\n";  // nonsense lines are skipped
    tree.write("/proc/stat", stat);
    const std::string stats = "/sys/devices/system/cpu/cpufreq/policy";
    tree.write(stats + "0/stats/time_in_state", "600000 garbage\n");
    std::filesystem::remove(std::filesystem::path(tree.root()) /
                            "sys/devices/system/cpu/cpufreq/policy4/stats/time_in_state");
    now += second;
    const auto delta = source.sample();
    ASSERT_TRUE(delta.has_value());
    // Both clusters went from 0 to 100 busy ticks of 100: all time is ON.
    EXPECT_EQ(delta->stateResidencies(0).back(), static_cast<std::int64_t>(second));
    EXPECT_EQ(delta->stateResidencies(1).back(), static_cast<std::int64_t>(second));
    // The idle column did not grow, so no time is left for IDLE.
    EXPECT_EQ(delta->stateResidencies(0).front(), 0);
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// The defaults describe a channel that the parser accepts by format and subgroup; a test overrides
// one part to get a refusal.
IOReportChannel stateChannel(std::string name, std::vector<std::string> states,
                             std::string subgroup = "CPU Complex Performance States") {
    return {"CPU Stats",
            std::move(subgroup),
            std::move(name),
            "ns",
            IOReportChannel::Format::state,
            std::move(states)};
}

// A delta over `channels` whose values are `values`, laid out in order.
IOReportDelta deltaOf(std::vector<IOReportChannel> channels, std::vector<std::int64_t> values) {
    IOReportDelta delta;
    // The offsets must be worked out before the next line moves the channels away.
    delta.offsets = IOReportDelta::offsetsFor(channels);
    delta.channels = std::move(channels);
    delta.values = std::move(values);
    delta.intervalNanoseconds = second;
    return delta;
}

// A cluster name is one letter, then CPU in capitals, then any number of ASCII digits and nothing
// more. The channel must also be of the state format and in the right subgroup. The states play no
// part, which is why most cases leave them empty.
TEST(CPUClusterParserTests, WhichChannelsAreClusters) {
    IOReportChannel simple = stateChannel("ECPU", {});
    simple.format = IOReportChannel::Format::simple;
    struct Case {
        const char* name;
        IOReportChannel channel;
        bool cluster;
    };
    const Case cases[] = {
        {"ECPU", stateChannel("ECPU", {"IDLE"}), true},
        {"PCPU", stateChannel("PCPU", {}), true},
        {"PCPU1", stateChannel("PCPU1", {}), true},
        {"SCPU0", stateChannel("SCPU0", {}), true},
        {"PCPU12", stateChannel("PCPU12", {}), true},
        {"lower-case letter", stateChannel("eCPU", {}), true},
        {"CPU", stateChannel("CPU", {}), false},
        {"ECPUA", stateChannel("ECPUA", {}), false},
        {"ACPM", stateChannel("ACPM", {}), false},
        {"ECpu", stateChannel("ECpu", {}), false},
        {"a simple channel", simple, false},
        {"another subgroup", stateChannel("ECPU", {}, "CPU Core Performance States"), false},
        // Arabic-Indic and full-width digits are not digits.
        {"PCPU\u0661", stateChannel("PCPU\u0661", {}), false},
        {"PCPU\uFF11", stateChannel("PCPU\uFF11", {}), false},
        {"PCPU1 ", stateChannel("PCPU1 ", {}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPUClusterParser::isClusterChannel(c.channel), c.cluster);
    }
}

// Kinds are ordered super, performance, efficiency, unknown, and names decide within a kind: PCPU
// comes before PCPU1 although the delta has them the other way round. The table a cluster gets
// depends on the others present, since a super cluster takes the performance table and moves PCPU
// to the efficiency one.
TEST(CPUClusterParserTests, LayoutsChooseTablesAndOrderClusters) {
    // The entry at index n is the frequency of state Pn, so P2 means 972 or 3204 depending on the
    // table. That makes the chosen table visible in the result.
    const std::vector<double> efficiency = {0, 600, 972};
    const std::vector<double> performance = {0, 702, 3204};
    const std::vector<std::string> states = {"IDLE", "P1", "P2"};
    struct Expected {
        std::string name;
        CoreKind kind;
        std::optional<double> max;
        std::optional<double> frequencyOfP2;
    };
    struct Case {
        const char* name;
        std::vector<IOReportChannel> channels;
        std::vector<Expected> clusters;
    };
    const Case cases[] = {
        {"efficiency and two performance clusters",
         {stateChannel("ECPU", states), stateChannel("PCPU1", states),
          stateChannel("PCPU", states)},
         {{"PCPU", CoreKind::performance, 3204, 3204},
          {"PCPU1", CoreKind::performance, 3204, 3204},
          {"ECPU", CoreKind::efficiency, 972, 972}}},
        {"super cores take the performance table, performance cores the efficiency one",
         {stateChannel("ECPU", states), stateChannel("PCPU", states), stateChannel("SCPU", states)},
         {{"SCPU", CoreKind::superCore, 3204, 3204},
          {"PCPU", CoreKind::performance, 972, 972},
          {"ECPU", CoreKind::efficiency, 972, 972}}},
        {"an unknown kind has no table and comes last",
         {stateChannel("MCPU", states), stateChannel("ECPU", states)},
         {{"ECPU", CoreKind::efficiency, 972, 972},
          {"MCPU", CoreKind::unknown, std::nullopt, std::nullopt}}},
        {"no channel is a cluster",
         {stateChannel("ECPU", states, "CPU Core Performance States")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All residency in P2: the cluster runs at its table's P2 frequency.
        std::vector<std::int64_t> values;
        // The delta holds one flat list of values, so every channel needs as many as it has
        // states, three here.
        for (std::size_t i = 0; i < c.channels.size(); ++i) {
            values.insert(values.end(), {0, 0, 100});
        }
        const auto clusters =
            CPUClusterParser::parse(deltaOf(c.channels, values), efficiency, performance);
        // Stops here on a wrong count, as the loop below indexes both lists by the same number.
        ASSERT_EQ(clusters.size(), c.clusters.size());
        for (std::size_t i = 0; i < clusters.size(); ++i) {
            SCOPED_TRACE(c.clusters[i].name);
            EXPECT_EQ(clusters[i].name, c.clusters[i].name);
            EXPECT_EQ(clusters[i].kind, c.clusters[i].kind);
            EXPECT_EQ(clusters[i].maxFrequencyMHz, c.clusters[i].max);
            EXPECT_EQ(clusters[i].frequencyMHz, c.clusters[i].frequencyOfP2);
            EXPECT_EQ(clusters[i].activeResidency, 1.0);
        }
    }
}

// The active share is everything outside IDLE over the total. The mean frequency is weighted by
// residency over the states whose frequency is known. In "mixed" that is 50 / 100 active and (20 *
// 600 + 20 * 1200) / 40 = 900 MHz: the 10 in P7 count as active but not in the mean.
TEST(CPUClusterParserTests, ResidenciesGiveActiveShareAndMeanFrequency) {
    const std::vector<double> table = {600, 1200};
    struct Case {
        const char* name;
        std::vector<std::int64_t> values;  // IDLE, P0, P1, P7 (unknown frequency)
        double active;
        std::optional<double> megahertz;
    };
    const Case cases[] = {
        {"mixed", {50, 20, 20, 10}, 0.5, 900},
        {"idle only", {100, 0, 0, 0}, 0, std::nullopt},
        {"unknown frequency only", {0, 0, 0, 10}, 1, std::nullopt},
        {"nothing counted", {0, 0, 0, 0}, 0, std::nullopt},
        {"negative values are skipped", {-5, 10, 0, 0}, 1, 600},
    };
    const auto channels = std::vector{stateChannel("ECPU", {"IDLE", "P0", "P1", "P7"})};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The performance table may be empty because the one channel is an efficiency cluster.
        const auto clusters = CPUClusterParser::parse(deltaOf(channels, c.values), table, {});
        ASSERT_EQ(clusters.size(), 1u);
        EXPECT_DOUBLE_EQ(clusters[0].activeResidency, c.active);
        EXPECT_EQ(clusters[0].frequencyMHz, c.megahertz);
        EXPECT_EQ(clusters[0].maxFrequencyMHz, 1200);
    }
    // A delta whose values stop short: the cluster is still there, with nothing counted.
    const auto cut = CPUClusterParser::parse(deltaOf(channels, {1, 2}), table, {});
    ASSERT_EQ(cut.size(), 1u);
    // The two values present are not used in part: counting 1 idle and 2 active would give a share
    // of 2/3 and not 0.
    EXPECT_EQ(cut[0], (CPUCluster{"ECPU", CoreKind::efficiency, std::nullopt, 1200, 0}));
    // A table whose largest entry is 0 gives no maximum.
    const std::vector<double> zeros = {0, 0};
    EXPECT_EQ(
        CPUClusterParser::parse(deltaOf(channels, {0, 0, 0, 0}), zeros, {})[0].maxFrequencyMHz,
        std::nullopt);
}

// Hands out scripted deltas; counts its calls.
class ScriptedIOReportSource final : public IOReportSource {
public:
    using Step = std::variant<std::optional<IOReportDelta>, MetricError>;
    // The provider takes ownership of the source, so the count lives outside it, in a variable of
    // the test that must outlive the source.
    explicit ScriptedIOReportSource(std::vector<Step> steps, int* calls)
        : steps_(std::move(steps)), calls_(calls) {}
    std::optional<IOReportDelta> sample() override {
        // The count goes up before the step is acted on, so a step that throws is used up too.
        // Asking for more than was scripted throws std::out_of_range from `at`, which is no
        // MetricError and so is not mistaken for an expected failure.
        const Step step = steps_.at(static_cast<std::size_t>((*calls_)++));
        if (const auto* error = std::get_if<MetricError>(&step)) {
            throw *error;
        }
        return std::get<std::optional<IOReportDelta>>(step);
    }

private:
    std::vector<Step> steps_;
    int* calls_;
};

// Gives the MetricError the body threw, or nullopt if it finished. Other exceptions pass through
// and fail the test.
template <class Body>
std::optional<MetricError> errorOf(Body&& body) {
    try {
        body();
    } catch (const MetricError& error) {
        return error;
    }
    return std::nullopt;
}

// Walks one provider through five steps: no delta yet, one cluster, a second cluster, a source
// error, and a delta without clusters. The provider must not hold on to the cluster layout of an
// earlier delta when the channels change.
TEST(CPUClusterProviderTests, BaselineFailuresAndLayoutChanges) {
    // `one` and `two` differ by a cluster; `other` has a good name but the wrong subgroup, so it
    // counts as no cluster.
    const auto one = std::vector{stateChannel("ECPU", {"IDLE", "P0"})};
    const auto two =
        std::vector{stateChannel("ECPU", {"IDLE", "P0"}), stateChannel("PCPU", {"ON"})};
    const auto other = std::vector{stateChannel("ECPU", {"IDLE"}, "Other")};
    const MetricError gone =
        MetricError::unavailable("CPU cluster data is not available on this computer");
    int calls = 0;
    CPUClusterProvider provider(std::make_unique<ScriptedIOReportSource>(
                                    std::vector<ScriptedIOReportSource::Step>{
                                        std::nullopt, deltaOf(one, {1, 3}), deltaOf(two, {1, 1, 5}),
                                        gone, deltaOf(other, {4})},
                                    &calls),
                                FrequencyTables{{800}, {}, {}});
    // Created before the first sample so that all five intervals are captured.
    SignpostCapture signposts;

    EXPECT_EQ(errorOf([&] { provider.sample(); }), MetricError::notReady());
    // Values 1 and 3 give 3 / 4 = 0.75 active, all of it in P0 at 800 MHz.
    EXPECT_EQ(provider.sample(),
              (CPUClusterSample{{{"ECPU", CoreKind::efficiency, 800, 800, 0.75}}}));
    // A cluster appeared: the layout is built again.
    EXPECT_EQ(provider.sample(),
              (CPUClusterSample{{{"PCPU", CoreKind::performance, std::nullopt, std::nullopt, 1.0},
                                 {"ECPU", CoreKind::efficiency, 800, 800, 0.5}}}));
    EXPECT_EQ(errorOf([&] { provider.sample(); }), gone);  // passed on unchanged
    EXPECT_EQ(errorOf([&] { provider.sample(); }), gone);  // no cluster channel
    // Five begins for five calls: the interval is opened for the three that throw as well.
    EXPECT_EQ(signposts.names(SignpostKind::intervalBegin, "cpu-clusters"),
              std::vector<std::string>(5, "cpu-clusters.sample"));
}

// Each rebaseline takes exactly one sample from the source and swallows the result, an error
// included; neither call may throw here.
TEST(CPUClusterProviderTests, RebaselineDropsWhateverTheSourceSays) {
    int calls = 0;
    CPUClusterProvider provider(
        std::make_unique<ScriptedIOReportSource>(
            std::vector<ScriptedIOReportSource::Step>{MetricError::unavailable("x"), std::nullopt},
            &calls),
        FrequencyTables{});
    provider.rebaseline();
    provider.rebaseline();
    EXPECT_EQ(calls, 2);
}

// Runs source, parser and provider together on real file formats. The P cores are busy, but their
// frequency file is left as it was, so their time goes to ON and no frequency can be given.
TEST(CPUClusterProviderTests, TheM1UnderLinuxEndToEnd) {
    testing::TempTree tree(fixture("asahi-m1"));
    std::uint64_t now = second;
    const SystemRoot root(tree.root());
    // The same tables go to the source, which makes its states from them, and to the provider,
    // which looks up the frequencies of those states; different tables would pair a state with the
    // wrong frequency.
    const FrequencyTables tables = LinuxFrequencyTables::read(root);
    CPUClusterProvider provider(
        std::make_unique<LinuxCPUClusterSource>(root, tables, [&] { return now; }), tables);
    EXPECT_EQ(errorOf([&] { provider.sample(); }), MetricError::notReady());

    std::vector<std::array<std::uint64_t, 3>> cpus(8);
    for (std::size_t i = 0; i < 8; ++i) {
        cpus[i] = i < 4 ? std::array<std::uint64_t, 3>{1020, 255, 8825}
                        : std::array<std::uint64_t, 3>{1060, 270, 8770};
    }
    tree.write("/proc/stat", procStat(cpus));
    tree.write("/sys/devices/system/cpu/cpufreq/policy0/stats/time_in_state",
               "600000 50030\n972000 1010\n1332000 500\n1704000 200\n2064000 300\n");
    now += second;
    const CPUClusterSample sample = provider.sample();
    ASSERT_EQ(sample.clusters.size(), 2u);
    // The parser puts performance before efficiency, the reverse of the source's channel order.
    const CPUCluster& p = sample.clusters[0];
    const CPUCluster& e = sample.clusters[1];
    EXPECT_EQ(p.name, "PCPU");
    EXPECT_DOUBLE_EQ(p.activeResidency, 0.8);
    EXPECT_EQ(p.frequencyMHz, std::nullopt);  // policy4's time_in_state did not move
    EXPECT_EQ(p.maxFrequencyMHz, 3204);
    EXPECT_EQ(e.name, "ECPU");
    EXPECT_DOUBLE_EQ(e.activeResidency, 0.25);
    // The ticks grew by 30 and 10, so the weights are 0.75 and 0.25 and the mean is 693 MHz.
    EXPECT_DOUBLE_EQ(*e.frequencyMHz, 600 * 0.75 + 972 * 0.25);
    EXPECT_EQ(e.maxFrequencyMHz, 2064);
}

// The failing rebaseline stays silent, and the sample after it must give the unavailable error and
// not notReady, which would suggest that a value is still to come.
TEST(CPUClusterProviderTests, NoCoreKindsMeansTheUnavailableSentence) {
    const SystemRoot root(fixture("amd-desktop"));
    std::uint64_t now = second;
    CPUClusterProvider provider(
        std::make_unique<LinuxCPUClusterSource>(root, FrequencyTables{}, [&] { return now; }),
        FrequencyTables{});
    provider.rebaseline();
    // Time moves on, so a stopped clock cannot be the reason for the missing sample.
    now += second;
    EXPECT_EQ(errorOf([&] { provider.sample(); }),
              MetricError::unavailable("CPU cluster data is not available on this computer"));
}

}  // namespace
}  // namespace quillmere
