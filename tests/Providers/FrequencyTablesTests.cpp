/*
 * Checks how CPU and GPU frequency tables in megahertz come about: decoded from byte properties by
 * FrequencyTables, or read from cpufreq policies by LinuxFrequencyTables. The property tests build
 * their bytes with two small helpers and climb from decoding one table, through picking table
 * names out of the cluster list, to fromProperties, which joins both steps, so a fault in an early
 * test also explains failures in the later ones. The Linux tests read a fixture machine directly,
 * or change a scratch tree made from one before reading it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CodingError.h"
#include "Platform/SystemRoot.h"
#include "Providers/CLPCDriver.h"
#include "Providers/FrequencyTables.h"
#include "Providers/LinuxFrequencyTables.h"
#include "TempTree.h"

namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Whole 8-byte entries holding `values` as little-endian 32-bit numbers,
// with `filler` in the unused upper half.
Bytes entries(std::initializer_list<std::uint32_t> values, std::uint8_t filler = 0xAB) {
    // Each value takes eight bytes, lowest byte first: 600'000'000 is 0x23C34600, so its entry
    // starts 00 46 C3 23 and ends in four filler bytes. The filler is not zero, so a decoder that
    // took all eight bytes as one number would give a wrong frequency.
    Bytes bytes;
    for (const std::uint32_t v : values) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
        }
        bytes.insert(bytes.end(), 4, filler);
    }
    return bytes;
}

// "acc-clusters" entries of (table number, ordering value).
Bytes clusters(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> pairs) {
    // The six 7s must not influence the result; they are there to show up if a reader looks past
    // the first two bytes.
    Bytes bytes;
    for (const auto& [table, order] : pairs) {
        bytes.insert(bytes.end(), {table, order, 7, 7, 7, 7, 7, 7});
    }
    return bytes;
}

TEST(FrequencyTablesTests, DecodesWholeEntriesOnly) {
    struct Case {
        const char* name;
        Bytes bytes;
        double divisor;
        std::vector<double> megahertz;
    };
    // Twenty bytes are two entries and half of a third. That half holds a complete 32-bit number,
    // so a decoder that asked for four bytes instead of eight would return a third frequency.
    Bytes twenty = entries({600'000'000, 972'000'000});
    twenty.insert(twenty.end(), {1, 2, 3, 4});
    // The divisor brings the stored unit to megahertz: 600'000'000 / 1e6 and 600'000 / 1e3 both
    // give 600. The last case divides by 1 to show that the number is unsigned; read as signed,
    // 0xFFFFFFFF would come out as -1.
    const Case cases[] = {
        {"hertz", entries({600'000'000, 972'000'000}), 1e6, {600, 972}},
        {"kilohertz", entries({600'000, 972'000}), 1e3, {600, 972}},
        {"a cut entry is ignored", twenty, 1e6, {600, 972}},
        {"seven bytes", Bytes(7, 0xFF), 1e6, {}},
        {"a zero state keeps its place", entries({0, 1'000'000}), 1e6, {0, 1}},
        {"the full 32 bits", entries({0xFFFFFFFF}), 1, {4294967295.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact comparison works because the quotients are whole numbers that a double holds
        // exactly.
        EXPECT_EQ(FrequencyTables::frequencies(c.bytes, c.divisor), c.megahertz);
    }
}

TEST(FrequencyTablesTests, ClusterKeysAreTheTwoHighestOrderingValues) {
    using Names = std::optional<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        Bytes bytes;
        Names names;
    };
    // Seventeen bytes: the trailing 9 must not be taken for a table number.
    Bytes cut = clusters({{1, 2}, {5, 3}});
    cut.push_back(9);
    // Of the two entries with the highest ordering values, the lower one comes first in the pair.
    // With (1,2), (5,3), (9,1) the last drops out, and table 1 with value 2 precedes table 5 with
    // value 3. Fewer than two whole entries give no pair.
    const Case cases[] = {
        {"three clusters", clusters({{1, 2}, {5, 3}, {9, 1}}),
         Names{{"voltage-states1-sram", "voltage-states5-sram"}}},
        {"equal values keep their order", clusters({{4, 1}, {2, 1}}),
         Names{{"voltage-states4-sram", "voltage-states2-sram"}}},
        {"byte 0 is written in decimal", clusters({{200, 9}, {13, 10}}),
         Names{{"voltage-states200-sram", "voltage-states13-sram"}}},
        {"a cut entry is ignored", cut, Names{{"voltage-states1-sram", "voltage-states5-sram"}}},
        {"one cluster", clusters({{1, 2}}), std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrequencyTables::clusterKeys(c.bytes), c.names);
    }
}

TEST(FrequencyTablesTests, ChoosesTablesByKeysThenByClusters) {
    // The CPU entries are in kilohertz and the GPU entry in hertz, so the expected megahertz come
    // out right only if each table gets its own divisor.
    const PowerManagerProperties withClusters = {
        {"acc-clusters", clusters({{1, 2}, {5, 3}, {9, 1}})},
        {"voltage-states1-sram", entries({600'000, 972'000})},
        {"voltage-states5-sram", entries({702'000, 3'204'000})},
        {"voltage-states9", entries({338'000'000, 1'398'000'000})},
    };
    struct Case {
        const char* name;
        PowerManagerProperties properties;
        FrequencyTableKeys keys;
        FrequencyTables tables;
    };
    // In the fallback case the clusters name tables 2 and 3. Table 3 does not exist, so
    // performance stays empty even though the original key, table 5, is present: the two CPU names
    // are replaced together. The unit still follows the given keys, so 1'000'000 under hertz() is
    // 1 MHz. With a single cluster entry there is no pair to switch to, and table 5 is used after
    // all.
    const Case cases[] = {
        {"no profile: the clusters name the CPU tables",
         withClusters,
         FrequencyTableKeys::gpuOnly(),
         {{600, 972}, {702, 3204}, {338, 1398}}},
        {"kilohertz keys found directly",
         {{"voltage-states1-sram", entries({600'000})},
          {"voltage-states5-sram", entries({702'000})}},
         FrequencyTableKeys::kilohertz(),
         {{600}, {702}, {}}},
        {"hertz keys",
         {{"voltage-states1-sram", entries({600'000'000})}},
         FrequencyTableKeys::hertz(),
         {{600}, {}, {}}},
        {"a missing efficiency table falls back to the clusters, performance too",
         {{"acc-clusters", clusters({{2, 1}, {3, 2}})},
          {"voltage-states2-sram", entries({1'000'000})},
          {"voltage-states5-sram", entries({9'000'000})}},
         FrequencyTableKeys::hertz(),
         {{1}, {}, {}}},
        {"one cluster entry keeps the keys",
         {{"acc-clusters", clusters({{2, 1}})}, {"voltage-states5-sram", entries({702'000})}},
         FrequencyTableKeys::kilohertz(),
         {{}, {702}, {}}},
        {"nothing", {}, FrequencyTableKeys::hertz(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrequencyTables::fromProperties(c.properties, c.keys), c.tables);
    }
}

TEST(FrequencyTablesTests, NoPowerManagerOrCLPCDriverOnLinux) {
    EXPECT_TRUE(readPowerManagerProperties().empty());
    // With no properties to decode, even an Apple chip gets empty tables instead of an error.
    EXPECT_EQ(FrequencyTables::forChip(Chip::fromBrandString("Apple M2 Max")),
              FrequencyTables::empty());
    EXPECT_FALSE(CLPCDriver::read().has_value());
    EXPECT_FALSE(CLPCDriver::current().has_value());
}

TEST(FrequencyTablesTests, CodesItsThreeLists) {
    // 702.5 would expose a coder that rounds to integers, and the empty list must be written as []
    // and not left out.
    const FrequencyTables tables{{600, 972}, {702.5}, {}};
    const nlohmann::json coded = tables;
    EXPECT_EQ(coded,
              nlohmann::json::parse(R"({"efficiency":[600,972],"performance":[702.5],"gpu":[]})"));
    EXPECT_EQ(coded.get<FrequencyTables>(), tables);
    // A missing list is an error, unlike an empty one: without the "gpu" key decoding throws.
    EXPECT_THROW(
        nlohmann::json::parse(R"({"efficiency":[],"performance":[]})").get<FrequencyTables>(),
        DecodingError);
}

TEST(LinuxFrequencyTablesTests, TablesOfEachMachine) {
    struct Case {
        const char* machine;
        FrequencyTables tables;
    };
    const Case cases[] = {
        {"asahi-m1",
         {{600, 972, 1332, 1704, 2064},
          {600, 828, 1056, 1284, 1500, 1728, 1956, 2184, 2388, 2592, 2772, 2988, 3096, 3144, 3204},
          {}}},
        // Two P clusters with one list between them.
        {"asahi-m1-pro",
         {{600, 972, 1332, 1704, 2064},
          {600, 828, 1056, 1296, 1524, 1752, 1980, 2208, 2448, 2676, 2904, 3036, 3132, 3168, 3228},
          {}}},
        // intel_pstate publishes no list of states.
        {"laptop", {}},
        // acpi-cpufreq does, but a homogeneous CPU has no kinds to give it to.
        {"amd-desktop", {}},
        {"container", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        EXPECT_EQ(LinuxFrequencyTables::read(
                      SystemRoot(std::string(QUILLMERE_SYSTEM_FIXTURES "/") + c.machine)),
                  c.tables);
    }
}

TEST(LinuxFrequencyTablesTests, OddListsAndPolicies) {
    using List = std::optional<std::vector<double>>;
    // The result is ascending and free of duplicates, in megahertz: 3800000 becomes 3800 and moves
    // to the end. One bad word voids the whole list, and so does a number too large for 64 bits. A
    // blank line is a valid list with nothing in it, which is not the same as nullopt.
    const std::pair<const char*, List> lists[] = {
        {"3800000 2800000 2200000 \n", List{{2200, 2800, 3800}}},
        {"600000 600000 972000", List{{600, 972}}},
        {"\n", List{std::vector<double>{}}},
        {"600000 fast", std::nullopt},
        {"-600000", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, list] : lists) {
        EXPECT_EQ(LinuxFrequencyTables::availableFrequencies(text), list) << text;
    }

    // Four policies are spoiled or added, each in a different way, in the scratch tree of an M1.
    testing::TempTree tree(QUILLMERE_SYSTEM_FIXTURES "/asahi-m1");
    const std::string cpufreq = "/sys/devices/system/cpu/cpufreq/";
    tree.write(cpufreq + "policy0/scaling_available_frequencies", "600000 x\n");
    tree.write(cpufreq + "policy4/related_cpus", "garbage\n");
    tree.write(cpufreq + "policy10/related_cpus", "4-5\n");
    tree.write(cpufreq + "policy10/scaling_available_frequencies", "1000000\n");
    tree.write(cpufreq + "policyX/related_cpus", "6\n");
    const SystemRoot root(tree.root());
    // policy0 stays, because its CPU list is readable and its broken frequencies matter only to
    // read(). policy4 is dropped for its CPU list and policyX for its name.
    const auto policies = LinuxFrequencyTables::policies(root);
    // The lines below index the vector, so a wrong size has to end the test here.
    ASSERT_EQ(policies.size(), 2u);
    EXPECT_EQ(policies[0].number, 0);
    EXPECT_EQ(policies[0].cpus, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(policies[1].number, 10);
    EXPECT_EQ(policies[1].cpus, (std::vector<int>{4, 5}));
    // The E list is garbage; the P cores' only readable policy is policy10.
    EXPECT_EQ(LinuxFrequencyTables::read(root), (FrequencyTables{{}, {1000}, {}}));
}

TEST(LinuxFrequencyTablesTests, APolicyWithoutAListLeavesTheNextOfItsKindToTry) {
    testing::TempTree tree(QUILLMERE_SYSTEM_FIXTURES "/asahi-m1-pro");
    const std::string cpufreq = "/sys/devices/system/cpu/cpufreq/";
    // policy2 drives the first P cluster; policy6 the second.
    std::filesystem::remove(
        std::filesystem::path(tree.root()) /
        ("sys/devices/system/cpu/cpufreq/policy2/scaling_available_frequencies"));
    // This list differs from the fixture's, so {600, 3228} can only have come from policy6.
    tree.write(cpufreq + "policy6/scaling_available_frequencies", "600000 3228000\n");
    EXPECT_EQ(LinuxFrequencyTables::read(SystemRoot(tree.root())).performance,
              (std::vector<double>{600, 3228}));
    // Garbage counts as no list too.
    tree.write(cpufreq + "policy2/scaling_available_frequencies", "fast slow\n");
    EXPECT_EQ(LinuxFrequencyTables::read(SystemRoot(tree.root())).performance,
              (std::vector<double>{600, 3228}));
}

}  // namespace
}  // namespace quillmere
