/*
 * Checks the plain values around IOReport: channels, deltas, selectors and hidden channel
 * descriptions. The central rule is the layout of a delta, where the offsets are the running sum
 * of the channels' value counts and the values lie end to end in one list. Reading tolerates a
 * delta that breaks this rule, while decoding from JSON rejects it. The remaining tests cover text
 * trimming, selector equality and the dictionary made for a hidden channel.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "Platform/CodingError.h"
#include "Shims/IOReportChannel.h"
#include "Shims/IOReportDelta.h"
#include "Shims/IOReportHiddenChannel.h"
#include "Shims/IOReportSelector.h"

namespace quillmere {
namespace {

using Format = IOReportChannel::Format;

// Subgroup and unit are fixed, so channels in these tests differ only in what the arguments say.
IOReportChannel channel(std::string name, Format format, std::vector<std::string> states = {},
                        std::string group = "G") {
    return {std::move(group), "S", std::move(name), "mJ", format, std::move(states)};
}

// A simple channel, a state channel of three states and a channel of another
// format, laid out by the invariant.
IOReportDelta threeChannelDelta() {
    IOReportDelta delta;
    delta.channels = {channel("a", Format::simple),
                      channel("b", Format::state, {"IDLE", "P1", "P2"}),
                      channel("c", Format::other)};
    delta.offsets = IOReportDelta::offsetsFor(delta.channels);
    // 7 belongs to "a" and 10, 20, 30 to the states of "b"; "c" owns none.
    delta.values = {7, 10, 20, 30};
    delta.intervalNanoseconds = 1'500'000'000;
    return delta;
}

TEST(IOReportValueTests, OffsetsAreARunningSumOfValueCounts) {
    const IOReportDelta delta = threeChannelDelta();
    // Each offset is the sum of the counts before it: 0, then 0 + 1, then 1 + 3. The last equals
    // the number of values because "c" has none.
    EXPECT_EQ(delta.offsets, (std::vector<std::int64_t>{0, 1, 4}));
    EXPECT_EQ(delta.channels[0].valueCount(), 1u);
    EXPECT_EQ(delta.channels[1].valueCount(), 3u);
    EXPECT_EQ(delta.channels[2].valueCount(), 0u);
    EXPECT_TRUE(IOReportDelta::offsetsFor({}).empty());
    EXPECT_DOUBLE_EQ(delta.intervalSeconds(), 1.5);
}

TEST(IOReportValueTests, SimpleValuesAndStateRunsAreReadOnlyWhereTheyFit) {
    const IOReportDelta delta = threeChannelDelta();
    EXPECT_EQ(delta.simpleValue(0), 7);
    EXPECT_EQ(delta.simpleValue(1), std::nullopt);  // a state channel
    EXPECT_EQ(delta.simpleValue(2), std::nullopt);
    // Indices are signed, so a negative one can reach the call and has to be turned down like one
    // past the end.
    EXPECT_EQ(delta.simpleValue(-1), std::nullopt);
    EXPECT_EQ(delta.simpleValue(3), std::nullopt);

    const auto run = delta.stateResidencies(1);
    EXPECT_EQ(std::vector<std::int64_t>(run.begin(), run.end()),
              (std::vector<std::int64_t>{10, 20, 30}));
    EXPECT_TRUE(delta.stateResidencies(0).empty());  // a simple channel
    EXPECT_TRUE(delta.stateResidencies(-1).empty());
    EXPECT_TRUE(delta.stateResidencies(3).empty());

    // A delta that breaks its own invariant is read defensively.
    IOReportDelta broken = delta;
    // The run of "b" starts at 1 and needs three values, up to 4, but only two are there. The
    // whole run is refused, not cut short.
    broken.values = {7, 10};  // the state run runs past the end
    EXPECT_TRUE(broken.stateResidencies(1).empty());
    // For "a" the offset 5 lies past the two values, and for "b" it is negative.
    broken.offsets = {5, -1, 4};
    EXPECT_EQ(broken.simpleValue(0), std::nullopt);
    EXPECT_TRUE(broken.stateResidencies(1).empty());
    broken.offsets = {0};  // fewer offsets than channels
    EXPECT_TRUE(broken.stateResidencies(1).empty());
}

TEST(IOReportValueTests, ChannelsAreFoundByNameAndOptionallyGroup) {
    IOReportDelta delta;
    delta.channels = {channel("GPU Energy", Format::simple, {}, "CLPC"),
                      channel("GPU Energy", Format::simple, {}, "Energy Model"),
                      channel("CPU Energy", Format::simple, {}, "Energy Model")};
    // Without a group the first channel of that name in list order wins.
    EXPECT_EQ(delta.index("GPU Energy"), 0u);
    EXPECT_EQ(delta.index("GPU Energy", "Energy Model"), 1u);
    // Name and group must match on the same channel; here each exists, but never together.
    EXPECT_EQ(delta.index("CPU Energy", "CLPC"), std::nullopt);
    EXPECT_EQ(delta.index("ANE"), std::nullopt);
}

TEST(IOReportValueTests, ChannelsCodeAsJSONWithTheFormatsRawValue) {
    const IOReportChannel original = channel("b", Format::state, {"IDLE", "P1"});
    const nlohmann::json j = original;
    EXPECT_EQ(j.at("format"), "state");
    EXPECT_EQ(j.at("states"), nlohmann::json({"IDLE", "P1"}));
    EXPECT_EQ(j.get<IOReportChannel>(), original);
    // Each format has to survive the way to its text and back.
    for (const Format format : {Format::simple, Format::state, Format::other}) {
        EXPECT_EQ(parseIOReportChannelFormat(rawValue(format)), format);
    }

    nlohmann::json unknown = j;
    // An unknown format is an error and does not fall back to Format::other, so a misread channel
    // cannot slip in unnoticed.
    unknown["format"] = "histogram";
    EXPECT_THROW((void)unknown.get<IOReportChannel>(), DecodingError);
    nlohmann::json missing = j;
    // Every failure here is expected as DecodingError, not as the JSON library's own exception
    // type.
    missing.erase("unit");
    EXPECT_THROW((void)missing.get<IOReportChannel>(), DecodingError);
}

TEST(IOReportValueTests, DeltasCodeAsJSONAndMustKeepTheirLayout) {
    const IOReportDelta delta = threeChannelDelta();
    const nlohmann::json j = delta;
    EXPECT_EQ(j.at("offsets"), nlohmann::json({0, 1, 4}));
    EXPECT_EQ(j.at("intervalNanoseconds"), 1'500'000'000u);
    EXPECT_EQ(j.get<IOReportDelta>(), delta);

    struct Case {
        const char* name;
        const char* key;
        nlohmann::json value;
    };
    // The valid delta has offsets 0, 1, 4 and four values, so three values and five values both
    // miss the layout by one.
    const Case cases[] = {
        {"offsets that are no running sum", "offsets", {0, 2, 4}},
        {"a value too few", "values", {7, 10, 20}},
        {"a value too many", "values", {7, 10, 20, 30, 40}},
        {"a negative interval", "intervalNanoseconds", -1},
        {"a channel that is no object", "channels", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the valid JSON each time and changing one key ties the failure to that
        // key.
        nlohmann::json broken = j;
        broken[c.key] = c.value;
        EXPECT_THROW((void)broken.get<IOReportDelta>(), DecodingError);
    }
}

TEST(IOReportValueTests, TrimmingRemovesUnicodeWhiteSpaceAtBothEnds) {
    struct Case {
        const char* name;
        std::string text;
        std::string trimmed;
    };
    // Some of these spaces take several bytes in UTF-8, so trimming must go by whole characters. A
    // byte that cannot start a character is kept as text, and the trimming stops there.
    const Case cases[] = {
        {"spaces", " IDLE ", "IDLE"},
        {"tabs and line ends", "\t\r\nP1\n", "P1"},
        {"no-break and ideographic spaces", "\xC2\xA0\xE3\x80\x80V1P3\xE2\x80\xA8", "V1P3"},
        {"inner space stays", "  GPU Energy ", "GPU Energy"},
        {"only white space", " \t\xC2\x85 ", ""},
        {"empty", "", ""},
        {"ill-formed bytes are text", " \xFF ", "\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IOReportChannel::trimmed(c.text), c.trimmed);
    }
}

TEST(IOReportValueTests, SelectorsDescribeThemselvesAndTellNoneFromEmpty) {
    const IOReportSelector gpu{"GPU Stats", std::nullopt, std::nullopt};
    const IOReportSelector soc{"SoC Stats", "Cluster Power States", std::nullopt};
    EXPECT_EQ(gpu.description(), "GPU Stats/*");
    EXPECT_EQ(soc.description(), "SoC Stats/Cluster Power States");

    // An empty subgroup or an empty set is a given value, whereas nullopt means no restriction, so
    // they must not compare equal.
    const IOReportSelector emptySubgroup{"GPU Stats", "", std::nullopt};
    const IOReportSelector emptySet{"GPU Stats", std::nullopt, std::set<std::string>{}};
    EXPECT_NE(gpu, emptySubgroup);
    EXPECT_NE(gpu, emptySet);
    EXPECT_EQ(gpu, (IOReportSelector{"GPU Stats", std::nullopt, std::nullopt}));
    const std::hash<IOReportSelector> hash;
    // Equal selectors need equal hashes, or a hashed container would miss an entry that is there.
    EXPECT_EQ(hash(gpu), hash(IOReportSelector{"GPU Stats", std::nullopt, std::nullopt}));
}

TEST(IOReportValueTests, AHiddenCLPCChannelDescribesItselfToTheLibrary) {
    // The driver number needs more than 32 bits and the channel number is the largest unsigned
    // 64-bit value, so a narrowing or a range check on the way into the dictionary would show up.
    const auto hidden = IOReportHiddenChannel::clpcEnergy(
        0x1000002AB, std::numeric_limits<std::uint64_t>::max(), "CPU Energy");
    EXPECT_EQ(hidden.driverName, "AppleCLPC");
    EXPECT_EQ(hidden.group, "CLPC");
    EXPECT_EQ(hidden.subgroup, "Energy Counters");

    const PlatformRef d = hidden.dictionary();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isMutable());
    std::vector<std::string> keys;
    // Keys are collected in the order the dictionary gives them, so the comparison covers the
    // exact set of keys and their sorted order.
    for (const auto& [key, value] : *d->entries()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"DriverID", "DriverName", "IOReportChannelInfo",
                                              "IOReportGroupName", "IOReportSubGroupName",
                                              "LegendChannel"}));
    EXPECT_EQ(d->value("DriverID")->integer(), 0x1000002AB);
    EXPECT_EQ(*d->value("DriverName")->text(), "AppleCLPC");
    EXPECT_EQ(*d->value("IOReportGroupName")->text(), "CLPC");
    EXPECT_EQ(*d->value("IOReportSubGroupName")->text(), "Energy Counters");
    const PlatformObject* info = d->value("IOReportChannelInfo");
    // The counts here and for the legend make sure that no further entry has crept in beside the
    // checked ones.
    EXPECT_EQ(info->count(), 1u);
    EXPECT_EQ(info->value("IOReportChannelUnit")->integer(), 216173288919924736);
    const PlatformObject* legend = d->value("LegendChannel");
    ASSERT_EQ(legend->count(), 3u);
    // The dictionary holds signed integers, so the largest unsigned value is stored as -1 and the
    // cast brings it back.
    EXPECT_EQ(static_cast<std::uint64_t>(*legend->element(0)->integer()),
              std::numeric_limits<std::uint64_t>::max());  // the bit pattern survives
    EXPECT_EQ(legend->element(1)->integer(), 4295098369);
    EXPECT_EQ(*legend->element(2)->text(), "CPU Energy");
    EXPECT_TRUE(d->isPropertyList());
}

}  // namespace
}  // namespace quillmere
