/*
 * Checks the JSON coding of snapshots in both directions. One group writes values as a single line
 * of text and compares it, or decodes it again and expects an equal value. The other feeds
 * hand-written JSON to the decoder and expects success or a DecodingError. Together they pin down
 * the wire format, down to key order, absent fields and the closing line feed.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Integration/WireCoding.h"
#include "tests/Integration/SnapshotSamples.h"
#include "tests/Integration/TestFiles.h"

namespace quillmere {
namespace {

using S = MetricsSnapshot;

using testing::fixture;

TEST(WireCodingLine, FullSnapshotMatchesTheExpectedLine) {
    EXPECT_EQ(WireCoding::line(testing::fullSnapshot()), fixture("snapshot-full.json"));
}

TEST(WireCodingLine, FullSnapshotRoundTrips) {
    auto snapshot = testing::fullSnapshot();
    auto decoded = WireCoding::decode<MetricsSnapshot>(WireCoding::line(snapshot));
    EXPECT_EQ(decoded, snapshot);
    // And so does what the endpoint publishes.
    auto published = snapshot.redacted();
    EXPECT_EQ(WireCoding::decode<MetricsSnapshot>(WireCoding::line(published)), published);
}

// Searches the whole text, keys included, so a name that slips through in any section is found,
// and so is an empty topProcesses list.
TEST(WireCodingLine, PublishedLineNamesNoProcess) {
    auto line = WireCoding::line(testing::fullSnapshot().redacted());
    for (const char* name : {"Safari", "kernel_task", "Kestrel", "headline", "topProcesses"}) {
        EXPECT_EQ(line.find(name), std::string::npos) << name;
    }
}

TEST(WireCodingLine, TimeOnlyHasJustTimeAndVersion) {
    MetricsSnapshot snapshot(12.5);
    auto line = WireCoding::line(snapshot);
    EXPECT_EQ(line, "{\"time\":12.5,\"version\":1}\n");
    EXPECT_EQ(WireCoding::decode<MetricsSnapshot>(line), snapshot);
}

// Keys come out in alphabetical order, not in the order of the constructor's arguments: system is
// passed third yet written first. A double that holds a whole number keeps its fraction, so time
// reads 1.0 while the integer version reads 1.
TEST(WireCodingLine, CPUWithoutClustersKeepsTheKeyOrder) {
    MetricsSnapshot snapshot(1, S::CPU{0.5, 0.25, 0.125, std::nullopt});
    EXPECT_EQ(WireCoding::line(snapshot),
              "{\"cpu\":{\"system\":0.125,\"usage\":0.5,\"user\":0.25},\"time\":1.0,"
              "\"version\":1}\n");
}

// A section that is present but has no values is still written, as the empty power object shows,
// while a missing value inside a section loses its key. A reader can thus tell a section without
// figures from no section at all.
TEST(WireCodingLine, OptionalFieldsAreLeftOutNeverNull) {
    MetricsSnapshot snapshot(1);
    snapshot.battery = S::Battery{0.5, "charging", std::nullopt};
    snapshot.thermal = S::Thermal{"nominal", std::nullopt, false, std::nullopt};
    snapshot.power = S::Power{};
    EXPECT_EQ(WireCoding::line(snapshot),
              "{\"battery\":{\"charge\":0.5,\"state\":\"charging\"},\"power\":{},"
              "\"thermal\":{\"level\":\"nominal\",\"throttling\":false},\"time\":1.0,"
              "\"version\":1}\n");
}

// An empty list and an absent list mean different things, so the empty one has to survive the
// round trip as a present value.
TEST(WireCodingLine, EmptyFansStayAnEmptyArray) {
    MetricsSnapshot snapshot(1);
    snapshot.fans = std::vector<S::Fan>{};
    auto line = WireCoding::line(snapshot);
    EXPECT_NE(line.find("\"fans\":[]"), std::string::npos);
    auto decoded = WireCoding::decode<MetricsSnapshot>(line);
    ASSERT_TRUE(decoded.fans.has_value());
    EXPECT_TRUE(decoded.fans->empty());
}

TEST(WireCodingLine, SlashesAndControlCharactersInNames) {
    MetricsSnapshot snapshot(1);
    snapshot.topProcesses = std::vector<S::Process>{{"a/b \"q\"\\\n\t\x01", 0, 0}};
    auto line = WireCoding::line(snapshot);
    EXPECT_NE(line.find(R"("a/b \"q\"\\\n\t\u0001")"), std::string::npos) << line;
    // The raw line feed in the name must be escaped, or a reader that splits on line feeds would
    // cut the record in two.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line, one line feed at the end";
    EXPECT_EQ(WireCoding::decode<MetricsSnapshot>(line), snapshot);
}

// Each of the two invalid bytes becomes its own replacement character, three bytes in UTF-8, and
// the text around them is kept. If encoding threw instead, one odd process name would cost the
// whole snapshot.
TEST(WireCodingLine, InvalidUTF8InANameIsRepairedNotFatal) {
    MetricsSnapshot snapshot(1);
    snapshot.topProcesses = std::vector<S::Process>{{"bad\xff\xfename", 0, 0}};
    auto line = WireCoding::line(snapshot);
    auto decoded = WireCoding::decode<MetricsSnapshot>(line);
    EXPECT_EQ((*decoded.topProcesses)[0].name, "bad\xEF\xBF\xBD\xEF\xBF\xBDname");
}

// Time is a required field, so dropping its NaN cannot remove the key and writes 0.0 instead. The
// second half puts infinity inside a list entry, where encoding has to refuse it just the same.
TEST(WireCodingLine, NonFiniteNumbersFailWithNoOutput) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    MetricsSnapshot snapshot(nan);
    EXPECT_THROW(WireCoding::line(snapshot), EncodingError);
    EXPECT_EQ(WireCoding::line(snapshot.droppingNonFiniteValues()),
              "{\"time\":0.0,\"version\":1}\n");

    auto full = testing::fullSnapshot();
    (*full.fans)[0].rpm = std::numeric_limits<double>::infinity();
    EXPECT_THROW(WireCoding::line(full), EncodingError);
    EXPECT_NO_THROW(WireCoding::line(full.droppingNonFiniteValues()));
}

// A bare section codes as a JSON string. Its raw name is processes, not the snapshot key
// topProcesses, and matching is case-sensitive, so CPU in capitals is refused.
TEST(WireCodingLine, SectionsCodeAsTheirRawStrings) {
    EXPECT_EQ(WireCoding::line(SnapshotSection::processes), "\"processes\"\n");
    EXPECT_EQ(WireCoding::decode<SnapshotSection>("\"fans\""), SnapshotSection::fans);
    EXPECT_THROW(WireCoding::decode<SnapshotSection>("\"topProcesses\""), DecodingError);
    EXPECT_THROW(WireCoding::decode<SnapshotSection>("\"CPU\""), DecodingError);
}

struct DecodeCase {
    const char* name;
    // Held as std::string because one case has a zero byte in the middle; a plain C string would
    // end there and hide the garbage after it.
    std::string json;
    bool decodes;
};

class WireCodingDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(WireCodingDecode, IsStrict) {
    const auto& c = GetParam();
    if (c.decodes) {
        EXPECT_NO_THROW(WireCoding::decode<MetricsSnapshot>(c.json)) << c.json;
    } else {
        EXPECT_THROW(WireCoding::decode<MetricsSnapshot>(c.json), DecodingError) << c.json;
    }
}

// Null counts as absent for an optional field such as cpu or clusters but fails for a required one
// such as time or pressure. The integer version accepts 1.0 and refuses 1.5; 9223372036854775808
// is one more than a signed 64-bit integer holds, and 1e400 is beyond a double. In the last case
// the length 30 is 22 bytes of valid JSON, one zero byte and 7 of garbage, so a decoder that
// stopped at the zero byte would accept it.
INSTANTIATE_TEST_SUITE_P(
    Cases, WireCodingDecode,
    ::testing::Values(
        DecodeCase{"TimeAndVersion", R"({"time":1,"version":1})", true},
        DecodeCase{"OnlyVersion", R"({"version":1})", false},
        DecodeCase{"OnlyTime", R"({"time":1})", false},
        DecodeCase{"NullTime", R"({"time":null,"version":1})", false},
        DecodeCase{"StringTime", R"({"time":"1","version":1})", false},
        DecodeCase{"BooleanTime", R"({"time":true,"version":1})", false},
        DecodeCase{"HugeTime", R"({"time":1e400,"version":1})", false},
        DecodeCase{"HugeNegativeTime", R"({"time":-1e400,"version":1})", false},
        DecodeCase{"FractionalVersion", R"({"time":1,"version":1.5})", false},
        DecodeCase{"WholeFloatVersion", R"({"time":1,"version":1.0})", true},
        DecodeCase{"VersionBeyondInt64", R"({"time":1,"version":9223372036854775808})", false},
        DecodeCase{"VersionHugeExponent", R"({"time":1,"version":1e400})", false},
        DecodeCase{"NullCPUIsAbsent", R"({"time":1,"version":1,"cpu":null})", true},
        DecodeCase{
            "UnknownKeysIgnored",
            R"({"time":1,"version":1,"future":{"x":[1,2]},"cpu":{"usage":0,"user":0,"system":0,"extra":"y"}})",
            true},
        DecodeCase{"CPUMissingSystem", R"({"time":1,"version":1,"cpu":{"usage":0,"user":0}})",
                   false},
        DecodeCase{"CPUAsArray", R"({"time":1,"version":1,"cpu":[]})", false},
        DecodeCase{
            "ClustersNullIsAbsent",
            R"({"time":1,"version":1,"cpu":{"usage":0,"user":0,"system":0,"clusters":null}})",
            true},
        DecodeCase{
            "ClusterMissingName",
            R"({"time":1,"version":1,"cpu":{"usage":0,"user":0,"system":0,"clusters":[{"kind":"x","active":0}]}})",
            false},
        DecodeCase{
            "MemoryPressureNull",
            R"({"time":1,"version":1,"memory":{"total":1,"used":1,"app":1,"wired":1,"compressed":1,"cached":1,"free":1,"swapUsed":1,"pressure":null}})",
            false},
        DecodeCase{
            "MinutesRemainingFraction",
            R"({"time":1,"version":1,"battery":{"charge":1,"state":"charged","minutesRemaining":2.5}})",
            false},
        DecodeCase{"ThrottlingAsNumber",
                   R"({"time":1,"version":1,"thermal":{"level":"nominal","throttling":1}})", false},
        DecodeCase{"FansAsObject", R"({"time":1,"version":1,"fans":{}})", false},
        DecodeCase{"FanIndexAsString", R"({"time":1,"version":1,"fans":[{"index":"0","rpm":1}]})",
                   false},
        DecodeCase{"FanIndexNegative", R"({"time":1,"version":1,"fans":[{"index":-2,"rpm":1}]})",
                   true},
        DecodeCase{
            "InsightHeadlineNumber",
            R"({"time":1,"version":1,"insights":[{"kind":"k","severity":"high","since":1,"headline":5}]})",
            false},
        DecodeCase{"NotAnObject", R"([{"time":1,"version":1}])", false},
        DecodeCase{"Malformed", R"({"time":1,"version":1)", false}, DecodeCase{"Empty", "", false},
        DecodeCase{"TrailingGarbage", R"({"time":1,"version":1} x)", false},
        DecodeCase{"NulThenGarbage", std::string("{\"time\":1,\"version\":1}\0garbage", 30),
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The version read is kept as 7 rather than replaced by the 1 that a new snapshot carries, so a
// caller can see which version was stored.
TEST(WireCodingDecode, KeepsTheStoredVersion) {
    auto decoded = WireCoding::decode<MetricsSnapshot>(R"({"time":2,"version":7})");
    EXPECT_EQ(decoded.version, 7);
    EXPECT_EQ(decoded.time, 2.0);
    EXPECT_FALSE(decoded.cpu || decoded.memory || decoded.network || decoded.battery ||
                 decoded.power || decoded.thermal || decoded.gpu || decoded.fans ||
                 decoded.insights || decoded.topProcesses);
}

}  // namespace
}  // namespace quillmere
