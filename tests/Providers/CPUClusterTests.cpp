#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/MetricError.h"
#include "Platform/SystemRoot.h"
#include "Providers/LinuxCPUClusterSource.h"
#include "Providers/LinuxFrequencyTables.h"
#include "TempTree.h"

namespace quillmere {
namespace {

constexpr std::uint64_t second = 1'000'000'000;

std::string fixture(const char* machine) {
    return std::string(QUILLMERE_SYSTEM_FIXTURES "/") + machine;
}

// A source over `root` whose clock reads `*now`.
LinuxCPUClusterSource sourceOn(const std::string& root, const std::uint64_t* now) {
    const SystemRoot system(root);
    return LinuxCPUClusterSource(system, LinuxFrequencyTables::read(system),
                                 [now] { return *now; });
}

// /proc/stat with `cpus` lines of (user, system, idle) ticks.
std::string procStat(const std::vector<std::array<std::uint64_t, 3>>& cpus) {
    std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        text += "cpu" + std::to_string(i) + " " + std::to_string(cpus[i][0]) + " 0 " +
                std::to_string(cpus[i][1]) + " " + std::to_string(cpus[i][2]) + " 0 0 0 0 0 0\n";
    }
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

void expectUnavailable(LinuxCPUClusterSource& source) {
    try {
        source.sample();
        ADD_FAILURE() << "sampled clusters";
    } catch (const MetricError& error) {
        EXPECT_EQ(error, MetricError::unavailable("CPU cluster data is not available on this Mac"));
    }
}

TEST(LinuxCPUClusterSourceTests, ClustersOfEachMachine) {
    struct Case {
        const char* machine;
        std::vector<std::string> names;
        std::vector<std::size_t> stateCounts;
    };
    const Case cases[] = {
        // One cpufreq policy per cluster; IDLE, a state per table entry, ON.
        {"asahi-m1", {"ECPU", "PCPU"}, {7, 17}},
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
        if (names.empty()) {
            expectUnavailable(source);
            expectUnavailable(source);
        }
    }
}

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
    const auto e = delta->stateResidencies(0);
    EXPECT_EQ(std::vector<std::int64_t>(e.begin(), e.end()),
              (std::vector<std::int64_t>{750'000'000, 187'500'000, 62'500'000, 0, 0, 0, 0}));
    const auto p = delta->stateResidencies(1);
    std::vector<std::int64_t> expected(17, 0);
    expected[0] = 200'000'000;
    expected[15] = 800'000'000;  // P14: 3204 MHz
    EXPECT_EQ(std::vector<std::int64_t>(p.begin(), p.end()), expected);
}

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
    const auto e = delta->stateResidencies(0);
    const auto p = delta->stateResidencies(1);
    // E: cpu2 100 of 200 ticks busy, cpu3 none of 100: a quarter of 2 s.
    EXPECT_EQ(std::vector<std::int64_t>(e.begin(), e.end()),
              (std::vector<std::int64_t>{1'500'000'000, 500'000'000}));
    EXPECT_EQ(std::vector<std::int64_t>(p.begin(), p.end()),
              (std::vector<std::int64_t>{1'000'000'000, 1'000'000'000}));
}

TEST(LinuxCPUClusterSourceTests, AFailedReadKeepsTheBaselineAndAStoppedClockGivesNothing) {
    testing::TempTree tree(fixture("laptop"));
    std::uint64_t now = second;
    auto source = sourceOn(tree.root(), &now);
    ASSERT_FALSE(source.sample().has_value());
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
    EXPECT_EQ(delta->stateResidencies(1)[1], static_cast<std::int64_t>(second));
    EXPECT_FALSE(source.sample().has_value());  // the clock did not move
}

TEST(LinuxCPUClusterSourceTests, GarbageAndVanishedFilesAreNoValue) {
    testing::TempTree tree(fixture("asahi-m1"));
    std::uint64_t now = second;
    auto source = sourceOn(tree.root(), &now);
    ASSERT_FALSE(source.sample().has_value());
    std::vector<std::array<std::uint64_t, 3>> cpus(8, {1100, 250, 8750});
    std::string stat = procStat(cpus);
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
    EXPECT_EQ(delta->stateResidencies(0).front(), 0);
}

}  // namespace
}  // namespace quillmere
