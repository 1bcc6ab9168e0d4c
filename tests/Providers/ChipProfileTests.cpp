#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "Platform/CodingError.h"
#include "Providers/CLPCReports.h"
#include "Providers/ChipMap.h"
#include "Providers/TemperatureGroup.h"

namespace quillmere {
namespace {

using Tier = Chip::Tier;
using Group = TemperatureGroup;

TEST(TemperatureGroupTests, TitlesRawTextsAndOrder) {
    const std::pair<Group, const char*> titles[] = {
        {Group::cpuSuper, "CPU Super Cores"},
        {Group::cpuPerformance, "CPU Performance Cores"},
        {Group::cpuEfficiency, "CPU Efficiency Cores"},
        {Group::gpu, "GPU"},
        {Group::soc, "SoC Die"},
        {Group::memory, "Memory"},
        {Group::storage, "Storage"},
        {Group::battery, "Battery"}};
    for (std::size_t i = 0; i < 8; ++i) {
        const auto& [group, text] = titles[i];
        EXPECT_EQ(TemperatureGroups::allCases[i], group);
        EXPECT_EQ(title(group), text);
        const nlohmann::json coded = group;
        EXPECT_EQ(coded, rawValue(group));
        EXPECT_EQ(coded.get<Group>(), group);
    }
    EXPECT_EQ(rawValue(Group::cpuEfficiency), "cpuEfficiency");
    EXPECT_THROW(nlohmann::json("CPU").get<Group>(), DecodingError);

    std::vector<Group> shuffled = {Group::battery, Group::soc, Group::cpuSuper, Group::gpu};
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled,
              (std::vector<Group>{Group::cpuSuper, Group::gpu, Group::soc, Group::battery}));
}

// The position of a chip's profile in the built-in list, or -1 for none.
int profileIndex(std::optional<std::int64_t> generation, Tier tier) {
    const ChipProfile* profile = ChipMap::profile(generation, tier);
    if (profile == nullptr) {
        return -1;
    }
    return static_cast<int>(profile - ChipMap::profiles().data());
}

TEST(ChipMapTests, EachChipGetsItsProfile) {
    struct Case {
        std::optional<std::int64_t> generation;
        Tier tier;
        int index;
        bool verified;
    };
    const Case cases[] = {
        {1, Tier::base, 0, false},
        {1, Tier::ultra, 0, false},
        {2, Tier::max, 1, true},
        {2, Tier::pro, 1, false},
        {2, Tier::base, 1, false},
        {3, Tier::pro, 2, false},
        {4, Tier::base, 3, false},
        {4, Tier::pro, 4, false},
        {4, Tier::max, 4, false},
        {4, Tier::ultra, -1, false},  // neither generation-4 profile admits ultra
        {5, Tier::max, 5, false},
        {6, Tier::base, 6, false},
        {7, Tier::base, -1, false},
        {0, Tier::base, -1, false},
        {std::nullopt, Tier::max, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "M" << c.generation.value_or(-99) << " " << rawValue(c.tier));
        EXPECT_EQ(profileIndex(c.generation, c.tier), c.index);
        if (c.index >= 0) {
            const Chip chip{"", c.generation, c.tier};
            EXPECT_EQ(ChipMap::profile(chip), ChipMap::profile(c.generation, c.tier));
            EXPECT_EQ(ChipMap::profile(chip)->isVerified(chip), c.verified);
        }
    }
    // The brand text path: the running chip's profile comes from its brand.
    EXPECT_EQ(ChipMap::profile(Chip::fromBrandString("Apple M4 Pro")), &ChipMap::profiles()[4]);
    EXPECT_EQ(ChipMap::profile(Chip::fromBrandString("AMD EPYC")), nullptr);
}

TEST(ChipMapTests, ProfilesHoldTheirGroupsKeysAndTables) {
    const auto& profiles = ChipMap::profiles();
    ASSERT_EQ(profiles.size(), 7u);
    const std::vector<std::vector<Group>> groups = {
        {Group::cpuPerformance, Group::cpuEfficiency, Group::gpu, Group::memory},
        {Group::cpuPerformance, Group::cpuEfficiency, Group::gpu},
        {Group::cpuPerformance, Group::cpuEfficiency, Group::gpu},
        {Group::cpuPerformance, Group::cpuEfficiency, Group::gpu, Group::memory},
        {Group::cpuPerformance, Group::cpuEfficiency, Group::gpu, Group::memory},
        {Group::cpuSuper, Group::cpuPerformance, Group::gpu},
        {Group::cpuSuper, Group::cpuPerformance, Group::cpuEfficiency, Group::gpu},
    };
    const FrequencyTableKeys* tables[] = {
        &FrequencyTableKeys::hertz(),     &FrequencyTableKeys::hertz(),
        &FrequencyTableKeys::hertz(),     &FrequencyTableKeys::kilohertz(),
        &FrequencyTableKeys::kilohertz(), &FrequencyTableKeys::gpuOnly(),
        &FrequencyTableKeys::gpuOnly()};
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "profile " << i + 1);
        std::vector<Group> present;
        for (const auto& [group, keys] : profiles[i].temperatureKeys) {
            present.push_back(group);
            EXPECT_FALSE(keys.empty());
            for (const SMCKey key : keys) {  // every listed text was a valid temperature key
                EXPECT_EQ(key.description().front(), 'T') << key.description();
            }
        }
        EXPECT_EQ(present, groups[i]);
        EXPECT_EQ(profiles[i].frequencyTables, *tables[i]);
    }
    // The tier-specific M4 profile differs from the base one in its GPU keys.
    const auto& proGPU = profiles[4].temperatureKeys.at(Group::gpu);
    EXPECT_EQ(proGPU[0], SMCKey("Tg1U"));
    EXPECT_EQ(proGPU[1], SMCKey("Tg1k"));
    EXPECT_EQ(profiles[3].temperatureKeys.at(Group::gpu)[0], SMCKey("Tg0G"));
    // Lists keep their written order, not a sorted one.
    EXPECT_EQ(profiles[6].temperatureKeys.at(Group::cpuSuper),
              (std::vector<SMCKey>{"Tp0j", "Tp0g", "Tp09", "Tp07"}));
}

TEST(FrequencyTableKeysTests, TheThreeNamedKeySets) {
    EXPECT_EQ(FrequencyTableKeys::hertz(),
              (FrequencyTableKeys{"voltage-states1-sram", "voltage-states5-sram", "voltage-states9",
                                  true}));
    EXPECT_EQ(FrequencyTableKeys::kilohertz(),
              (FrequencyTableKeys{"voltage-states1-sram", "voltage-states5-sram", "voltage-states9",
                                  false}));
    EXPECT_EQ(FrequencyTableKeys::gpuOnly(),
              (FrequencyTableKeys{std::nullopt, std::nullopt, "voltage-states9", false}));
}

TEST(CLPCReportsTests, HiddenChannelsOnlyForAKnownDriverOnItsVersion) {
    const auto channels =
        CLPCReports::hiddenChannels("com.apple.driver.AppleT6020CLPC", 0x1000ABCD, 27);
    ASSERT_TRUE(channels.has_value());
    const std::vector<IOReportHiddenChannel> expected = {
        IOReportHiddenChannel::clpcEnergy(0x1000ABCD, 0x10E301CD75, "CPU Energy"),
        IOReportHiddenChannel::clpcEnergy(0x1000ABCD, 0x198F34CC7A, "GPU Energy"),
        IOReportHiddenChannel::clpcEnergy(0x1000ABCD, 0x187415FB0F, "ANE Energy")};
    EXPECT_EQ(*channels, expected);
    EXPECT_EQ((*channels)[0].driverName, "AppleCLPC");
    EXPECT_EQ((*channels)[0].group, "CLPC");
    EXPECT_EQ((*channels)[0].subgroup, "Energy Counters");

    for (const int version : {26, 28, 0}) {
        EXPECT_FALSE(
            CLPCReports::hiddenChannels("com.apple.driver.AppleT6020CLPC", 1, version).has_value())
            << version;
    }
    for (const int version : {26, 27, 28}) {
        EXPECT_FALSE(
            CLPCReports::hiddenChannels("com.apple.driver.AppleT9999CLPC", 1, version).has_value())
            << version;
    }
    // A key with its top bit set keeps it below the kind in the upper half.
    const auto t6000 = CLPCReports::hiddenChannels("com.apple.driver.AppleT6000CLPCv3", 7, 27);
    ASSERT_TRUE(t6000.has_value());
    EXPECT_EQ((*t6000)[2].reportID, 0x189AAA17F8u);

    const auto& table = CLPCReports::table();
    EXPECT_EQ(table.size(), 17u);
    EXPECT_EQ(std::count_if(table.begin(), table.end(),
                            [](const auto& row) { return row.second.verified; }),
              1);
    EXPECT_TRUE(table.at("com.apple.driver.AppleT6020CLPC").verified);
}

}  // namespace
}  // namespace quillmere
