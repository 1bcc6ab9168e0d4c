#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "Platform/CodingError.h"
#include "Platform/SystemRoot.h"
#include "Providers/CPUTopology.h"
#include "Providers/CoreKind.h"
#include "Providers/LinuxCPUClusterTypes.h"
#include "TempTree.h"

namespace quillmere {
namespace {

constexpr CoreKind S = CoreKind::superCore;
constexpr CoreKind P = CoreKind::performance;
constexpr CoreKind E = CoreKind::efficiency;
constexpr CoreKind U = CoreKind::unknown;

using Types = std::map<std::int64_t, std::string>;

TEST(CoreKindTests, ClusterTypesByUpperCasedRawValue) {
    const std::pair<const char*, CoreKind> cases[] = {{"S", S}, {"s", S}, {"P", P}, {"p", P},
                                                      {"E", E}, {"e", E}, {"?", U}, {"M", U},
                                                      {"", U},  {"PP", U}};
    for (const auto& [text, kind] : cases) {
        EXPECT_EQ(coreKindForClusterType(text), kind) << '"' << text << '"';
    }
    EXPECT_EQ(coreKindForClusterType(std::string("P\0", 2)), U);
}

TEST(CoreKindTests, OrderRawValuesAndTitles) {
    const std::vector<CoreKind> order(CoreKinds::allCases.begin(), CoreKinds::allCases.end());
    EXPECT_EQ(order, (std::vector<CoreKind>{S, P, E, U}));
    const char* raw[] = {"S", "P", "E", "?"};
    const char* titles[] = {"Super", "Performance", "Efficiency", "Other"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rawValue(order[i]), raw[i]);
        EXPECT_EQ(title(order[i]), titles[i]);
        EXPECT_EQ(nlohmann::json(order[i]), raw[i]);
        EXPECT_EQ(nlohmann::json(raw[i]).get<CoreKind>(), order[i]);
    }
    EXPECT_THROW(nlohmann::json("X").get<CoreKind>(), DecodingError);
}

TEST(CPUTopologyTests, BuildsOnlyFromNumbersZeroToNMinusOne) {
    struct Case {
        const char* name;
        Types types;
        std::optional<std::vector<CoreKind>> kinds;
    };
    const Case cases[] = {
        {"two E then eight P",
         {{0, "E"},
          {1, "E"},
          {2, "P"},
          {3, "P"},
          {4, "P"},
          {5, "P"},
          {6, "P"},
          {7, "P"},
          {8, "P"},
          {9, "P"}},
         std::vector<CoreKind>{E, E, P, P, P, P, P, P, P, P}},
        {"lower case", {{0, "e"}, {1, "p"}, {2, "s"}}, std::vector<CoreKind>{E, P, S}},
        {"unknown and empty types", {{0, "M"}, {1, ""}, {2, "?"}}, std::vector<CoreKind>{U, U, U}},
        {"empty", {}, std::nullopt},
        {"gap", {{0, "E"}, {1, "E"}, {3, "P"}}, std::nullopt},
        {"shifted", {{1, "E"}, {2, "P"}}, std::nullopt},
        {"negative", {{-1, "E"}, {0, "P"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto topology = CPUTopology::fromClusterTypes(c.types);
        ASSERT_EQ(topology.has_value(), c.kinds.has_value());
        if (topology) {
            EXPECT_EQ(topology->kinds, *c.kinds);
        }
    }
}

TEST(CPUTopologyTests, CountsAndLoadsFollowTheKindOrder) {
    const CPUTopology topology{{E, E, P, P, P, P, P, P, P, P}};
    EXPECT_EQ(topology.kindCounts(), (std::vector<std::pair<CoreKind, int>>{{P, 8}, {E, 2}}));
    EXPECT_TRUE(CPUTopology{}.kindCounts().empty());

    const std::vector<float> loads = {0.1f, 0.3f, 1, 1, 1, 1, 0, 0, 0, 0};
    const auto byKind = topology.loadByKind(loads);
    ASSERT_TRUE(byKind.has_value());
    ASSERT_EQ(byKind->size(), 2u);
    EXPECT_EQ((*byKind)[0].first, P);
    EXPECT_FLOAT_EQ((*byKind)[0].second, 0.5f);
    EXPECT_EQ((*byKind)[1].first, E);
    EXPECT_FLOAT_EQ((*byKind)[1].second, 0.2f);

    const std::vector<float> nine(9, 0.5f);
    EXPECT_FALSE(topology.loadByKind(nine).has_value());
    EXPECT_FALSE(topology.loadByKind({}).has_value());
    EXPECT_FALSE(CPUTopology{}.loadByKind({}).has_value());
    const CPUTopology withUnknown{{P, U}};
    const std::vector<float> two = {0.5f, 0.5f};
    EXPECT_FALSE(withUnknown.loadByKind(two).has_value());
    EXPECT_EQ(withUnknown.kindCounts(), (std::vector<std::pair<CoreKind, int>>{{P, 1}, {U, 1}}));
}

TEST(CPUTopologyTests, CodesAsItsRawKinds) {
    const CPUTopology topology{{E, P, S, U}};
    const nlohmann::json coded = topology;
    EXPECT_EQ(coded, nlohmann::json::parse(R"({"kinds":["E","P","S","?"]})"));
    EXPECT_EQ(coded.get<CPUTopology>(), topology);
    EXPECT_THROW(nlohmann::json::parse(R"({"kinds":["E","Z"]})").get<CPUTopology>(), DecodingError);
    EXPECT_THROW(nlohmann::json::parse(R"({})").get<CPUTopology>(), DecodingError);
}

TEST(LinuxCPUClusterTypesTests, KindsOfEachMachine) {
    struct Case {
        const char* machine;
        Types types;
    };
    const Case cases[] = {
        // The kernel's hybrid PMU lists.
        {"laptop", {{0, "P"}, {1, "P"}, {2, "E"}, {3, "E"}}},
        // The devicetree's core names through each CPU's of_node link.
        {"asahi-m1",
         {{0, "E"}, {1, "E"}, {2, "E"}, {3, "E"}, {4, "P"}, {5, "P"}, {6, "P"}, {7, "P"}}},
        // Equal cluster_id and cpu_capacity say nothing about kinds.
        {"amd-desktop", {}},
        {"container", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        const SystemRoot root(std::string(QUILLMERE_SYSTEM_FIXTURES "/") + c.machine);
        EXPECT_EQ(readCPUClusterTypes(root), c.types);
    }
    const auto asahi = CPUTopology::fromClusterTypes(
        readCPUClusterTypes(SystemRoot(QUILLMERE_SYSTEM_FIXTURES "/asahi-m1")));
    ASSERT_TRUE(asahi.has_value());
    EXPECT_EQ(asahi->kindCounts(), (std::vector<std::pair<CoreKind, int>>{{P, 4}, {E, 4}}));
}

TEST(LinuxCPUClusterTypesTests, OddDevicetreesAndListsContributeNothing) {
    testing::TempTree tree;
    tree.write("/sys/devices/system/cpu/cpu0/of_node/compatible",
               std::string("apple,icestorm\0", 15));
    tree.write("/sys/devices/system/cpu/cpu1/of_node/compatible",
               std::string("arm,cortex-a72\0", 15));
    tree.write("/sys/devices/system/cpu/cpu2/of_node/compatible",
               std::string("vendor,x\0apple,avalanche\0", 25));
    tree.write("/sys/devices/system/cpu/cpufreq/policy0/related_cpus", "0\n");
    tree.write("/sys/devices/system/cpu/cpuX/of_node/compatible", "apple,firestorm");
    // A core we do not know leaves a gap, so there is no topology at all.
    const Types types = readCPUClusterTypes(SystemRoot(tree.root()));
    EXPECT_EQ(types, (Types{{0, "E"}, {2, "P"}}));
    EXPECT_FALSE(CPUTopology::fromClusterTypes(types).has_value());

    // A hybrid list that is garbage is not used; the other one still is.
    tree.write("/sys/devices/cpu_core/cpus", "0-x\n");
    tree.write("/sys/devices/cpu_atom/cpus", "4-5\n");
    EXPECT_EQ(readCPUClusterTypes(SystemRoot(tree.root())), (Types{{4, "E"}, {5, "E"}}));
}

TEST(LinuxCPUClusterTypesTests, CPUListsParseWhole) {
    struct Case {
        const char* text;
        std::optional<std::vector<int>> cpus;
    };
    const Case cases[] = {
        {"0-3\n", std::vector<int>{0, 1, 2, 3}},
        {"0,2,4-5", std::vector<int>{0, 2, 4, 5}},
        {"7", std::vector<int>{7}},
        {"\n", std::vector<int>{}},
        {"", std::vector<int>{}},
        {"3-1", std::nullopt},
        {"0-", std::nullopt},
        {"-1", std::nullopt},
        {"0,,1", std::nullopt},
        {"0 1", std::nullopt},
        {"+1", std::nullopt},
        {"0-99999999999999999999", std::nullopt},
        {"0-70000", std::nullopt},  // more CPUs than any machine has
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LinuxCPUList::parse(c.text), c.cpus);
    }
}

}  // namespace
}  // namespace quillmere
