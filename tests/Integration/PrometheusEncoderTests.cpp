/*
 * Checks the Prometheus text that PrometheusEncoder makes from a MetricsSnapshot. Full and empty
 * snapshots are compared with stored fixtures. The other tests build a small snapshot, encode it,
 * and use the helpers samples and hasFamily to look at one metric family, so that they do not
 * depend on the rest of the text. The last tests cover the escaping of labels, the handling of
 * non-finite numbers and the way a number is written.
 */
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Integration/PrometheusEncoder.h"
#include "tests/Integration/SnapshotSamples.h"
#include "tests/Integration/TestFiles.h"

namespace quillmere {
namespace {

using S = MetricsSnapshot;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Splits without keeping the newlines. The text is expected to end with one, because the step past
// `end` relies on a newline having been found; "a\nb\n" gives a and b with no empty line after
// them.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The sample lines (not help or type) of one family.
std::vector<std::string> samples(const std::string& text, const std::string& family) {
    std::vector<std::string> out;
    for (const auto& line : lines(text)) {
        // rfind with position 0 tests for a prefix. The character after it must be a blank or an
        // opening brace, or a family would also pick up the samples of another whose name merely
        // begins the same way. HELP and TYPE lines start with # and fall out here.
        if (line.rfind(family, 0) == 0 &&
            (line.size() > family.size() &&
             (line[family.size()] == ' ' || line[family.size()] == '{'))) {
            out.push_back(line);
        }
    }
    return out;
}

bool hasFamily(const std::string& text, const std::string& family) {
    // The blank before the name and " gauge" after it make this an exact match. It looks at the
    // TYPE line, so a family counts as present even when it has no samples.
    return text.find("# TYPE " + family + " gauge\n") != std::string::npos;
}

TEST(PrometheusEncoder, FullSnapshotMatchesTheExpectedText) {
    auto snapshot = testing::fullSnapshot();
    // Both calls must give the same text: redaction removes process names and headlines, and
    // neither of them reaches the encoder's output.
    EXPECT_EQ(PrometheusEncoder::encode(snapshot), testing::fixture("prometheus-full.txt"));
    EXPECT_EQ(PrometheusEncoder::encode(snapshot.redacted()),
              testing::fixture("prometheus-full.txt"));
}

TEST(PrometheusEncoder, NeverNamesAProcess) {
    auto text = PrometheusEncoder::encode(testing::fullSnapshot());
    EXPECT_EQ(text.find("Safari"), std::string::npos);
    EXPECT_EQ(text.find("kernel_task"), std::string::npos);
    EXPECT_EQ(text.find("Kestrel"), std::string::npos);
}

TEST(PrometheusEncoder, EmptySnapshotGivesOnlyTheTimestamp) {
    EXPECT_EQ(PrometheusEncoder::encode(MetricsSnapshot(1700000000)),
              testing::fixture("prometheus-empty.txt"));
}

TEST(PrometheusEncoder, ContentType) {
    // 0.0.4 is the version of the Prometheus text format, not of this program.
    EXPECT_EQ(PrometheusEncoder::contentType, "text/plain; version=0.0.4; charset=utf-8");
}

TEST(PrometheusEncoder, ClusterFamiliesFollowTheClusterList) {
    // An empty cluster list must write no cluster family at all, not even its HELP and TYPE lines,
    // while the CPU usage stays.
    MetricsSnapshot snapshot(1, S::CPU{0.1, 0.05, 0.05, std::vector<S::Cluster>{}});
    auto text = PrometheusEncoder::encode(snapshot);
    EXPECT_TRUE(hasFamily(text, "quillmere_cpu_usage_ratio"));
    EXPECT_FALSE(hasFamily(text, "quillmere_cpu_cluster_active_ratio"));

    // The kind comes first in the struct, but the label cluster is written before kind. The
    // cluster has no frequency, so the frequency family must be missing as well.
    snapshot.cpu->clusters = std::vector<S::Cluster>{{"efficiency", "E", 0.5, std::nullopt}};
    text = PrometheusEncoder::encode(snapshot);
    EXPECT_EQ(samples(text, "quillmere_cpu_cluster_active_ratio"),
              std::vector<std::string>{
                  R"(quillmere_cpu_cluster_active_ratio{cluster="E",kind="efficiency"} 0.5)"});
    EXPECT_FALSE(hasFamily(text, "quillmere_cpu_cluster_frequency_hertz"));
}

TEST(PrometheusEncoder, PowerWritesOnlyPresentComponents) {
    MetricsSnapshot snapshot(1);
    // Values are given by position, and the fourth one is written as component="system".
    snapshot.power = S::Power{std::nullopt, std::nullopt, std::nullopt, 7.0};
    EXPECT_EQ(samples(PrometheusEncoder::encode(snapshot), "quillmere_power_watts"),
              std::vector<std::string>{R"(quillmere_power_watts{component="system"} 7)"});
    // A power section without values must leave no trace. The search for the bare word covers the
    // HELP and TYPE lines too.
    snapshot.power = S::Power{};
    EXPECT_EQ(PrometheusEncoder::encode(snapshot).find("power"), std::string::npos);
}

struct WordCase {
    const char* word;
    const char* expected;
};

// Matching is case-sensitive, and an unknown word falls back differently for each metric: -1 for
// memory pressure, 0 for the thermal level, and 0 for a battery state that is not exactly
// "discharging".
TEST(PrometheusEncoder, WordsBecomeLevelsByExactMatch) {
    const WordCase pressures[] = {{"normal", "0"},   {"warning", "1"}, {"critical", "2"},
                                  {"unknown", "-1"}, {"Normal", "-1"}, {"", "-1"}};
    for (const auto& c : pressures) {
        MetricsSnapshot snapshot(1);
        // The eight ones merely fill the numeric fields; the word at the end is what is tested.
        snapshot.memory = S::Memory{1, 1, 1, 1, 1, 1, 1, 1, c.word};
        EXPECT_EQ(
            samples(PrometheusEncoder::encode(snapshot), "quillmere_memory_pressure_level"),
            std::vector<std::string>{std::string("quillmere_memory_pressure_level ") + c.expected})
            << c.word;
    }
    const WordCase levels[] = {{"nominal", "0"},  {"fair", "1"},     {"serious", "2"},
                               {"critical", "3"}, {"Critical", "0"}, {"hot", "0"}};
    for (const auto& c : levels) {
        MetricsSnapshot snapshot(1);
        snapshot.thermal = S::Thermal{c.word, std::nullopt, true, std::nullopt};
        auto text = PrometheusEncoder::encode(snapshot);
        EXPECT_EQ(samples(text, "quillmere_thermal_level"),
                  std::vector<std::string>{std::string("quillmere_thermal_level ") + c.expected})
            << c.word;
        EXPECT_EQ(samples(text, "quillmere_thermal_throttling"),
                  std::vector<std::string>{"quillmere_thermal_throttling 1"});
        // No hottest temperature was given, so its family must be absent and not show a zero.
        EXPECT_FALSE(hasFamily(text, "quillmere_temperature_hottest_celsius"));
    }
    const WordCase states[] = {{"discharging", "1"}, {"charging", "0"}, {"Discharging", "0"}};
    for (const auto& c : states) {
        MetricsSnapshot snapshot(1);
        snapshot.battery = S::Battery{0.5, c.word, std::nullopt};
        EXPECT_EQ(
            samples(PrometheusEncoder::encode(snapshot), "quillmere_battery_discharging"),
            std::vector<std::string>{std::string("quillmere_battery_discharging ") + c.expected})
            << c.word;
    }
}

// The list starts with throttling, but the samples come out sorted by kind. Severity plays no
// part: the two throttling entries, one high and one normal, count as 2.
TEST(PrometheusEncoder, InsightsAreCountedByKindInOrder) {
    MetricsSnapshot snapshot(1);
    snapshot.insights = std::vector<S::Insight>{{"throttling", "high", 1, "a"},
                                                {"cpu-anomaly", "high", 2, std::nullopt},
                                                {"throttling", "normal", 3, std::nullopt}};
    EXPECT_EQ(samples(PrometheusEncoder::encode(snapshot), "quillmere_insights_active"),
              (std::vector<std::string>{R"(quillmere_insights_active{kind="cpu-anomaly"} 1)",
                                        R"(quillmere_insights_active{kind="throttling"} 2)"}));
    // With nothing to count the family is left out, not written with a zero.
    snapshot.insights = std::vector<S::Insight>{};
    EXPECT_FALSE(hasFamily(PrometheusEncoder::encode(snapshot), "quillmere_insights_active"));
}

// The cluster name holds a quote, a backslash and a newline followed by "x} 1". Written raw, the
// newline would end the sample early and leave the rest as a line of its own.
TEST(PrometheusEncoder, LabelValuesAreEscapedAndStayOnOneLine) {
    MetricsSnapshot snapshot(
        1, S::CPU{0.5, 0.25, 0.25,
                  std::vector<S::Cluster>{{"k\"ind", "P \"big\"\\core\nx} 1", 0.5, std::nullopt}}});
    auto text = PrometheusEncoder::encode(snapshot);
    EXPECT_EQ(
        samples(text, "quillmere_cpu_cluster_active_ratio"),
        std::vector<std::string>{
            R"(quillmere_cpu_cluster_active_ratio{cluster="P \"big\"\\core\nx} 1",kind="k\"ind"} 0.5)"});
    // Every line is a comment or a sample of a known family: nothing leaked.
    for (const auto& line : lines(text)) {
        // A raw newline in a label would leave a line starting with "x} 1", which has neither
        // prefix.
        EXPECT_TRUE(line.rfind("# ", 0) == 0 || line.rfind("quillmere_", 0) == 0) << line;
    }
}

TEST(PrometheusEncoder, LabelEscapingTable) {
    EXPECT_EQ(PrometheusEncoder::escapeLabelValue(R"(a\b)"), R"(a\\b)");
    EXPECT_EQ(PrometheusEncoder::escapeLabelValue(R"(say "hi")"), R"(say \"hi\")");
    EXPECT_EQ(PrometheusEncoder::escapeLabelValue("one\ntwo"), R"(one\ntwo)");
    // All three special characters in a row. Escaping a quote or newline before the backslashes
    // would double the backslashes just added, which this case would show.
    EXPECT_EQ(PrometheusEncoder::escapeLabelValue("\\\"\n"), R"(\\\"\n)");
    EXPECT_EQ(PrometheusEncoder::escapeLabelValue("caf\xC3\xA9"), "caf\xC3\xA9");
    // A lone \xC3 begins a two-byte sequence that never ends, so it is replaced by U+FFFD, whose
    // UTF-8 bytes are EF BF BD. The valid pair in the line above is left unchanged.
    EXPECT_EQ(PrometheusEncoder::escapeLabelValue("bad\xC3"), "bad\xEF\xBF\xBD");
}

// The encoder has to skip bad numbers by itself, as the snapshot is passed in without being
// cleaned first. The NaN takes one sample with it, while user and system remain.
TEST(PrometheusEncoder, NonFiniteSampleDropsOnlyItsLine) {
    MetricsSnapshot snapshot(1, S::CPU{nan, 0.25, 0.125, std::nullopt});
    auto text = PrometheusEncoder::encode(snapshot);
    EXPECT_TRUE(hasFamily(text, "quillmere_cpu_usage_ratio"));
    EXPECT_EQ(samples(text, "quillmere_cpu_usage_ratio"),
              (std::vector<std::string>{R"(quillmere_cpu_usage_ratio{mode="user"} 0.25)",
                                        R"(quillmere_cpu_usage_ratio{mode="system"} 0.125)"}));
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);

    MetricsSnapshot timeless(std::numeric_limits<double>::infinity());
    // The timestamp's HELP and TYPE lines are written even when its value is dropped, so the
    // family has a head and no sample.
    EXPECT_EQ(PrometheusEncoder::encode(timeless),
              "# HELP quillmere_snapshot_timestamp_seconds When Quillmere took these readings "
              "(UNIX time).\n# TYPE quillmere_snapshot_timestamp_seconds gauge\n");
}

TEST(PrometheusEncoder, ValueForms) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers below 1e15 in size are written without exponent or decimal point:
    // 999999999999999 keeps its digits, while 1e15 becomes 1e+15. Negative zero loses its sign.
    // Other values get the few digits needed to read the same double back, such as 0.1 or sixteen
    // threes for a third.
    const Case cases[] = {
        {3.0, "3"},
        {0.5, "0.5"},
        {34359738368.0, "34359738368"},
        {-0.0, "0"},
        {-1.0, "-1"},
        {2.5, "2.5"},
        {999999999999999.0, "999999999999999"},
        {-999999999999999.0, "-999999999999999"},
        {1e15, "1e+15"},
        {1700000000.25, "1700000000.25"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {5e-324, "5e-324"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrometheusEncoder::formatValue(c.value), c.text) << c.value;
        // Reading the text back must give the identical double, down to 5e-324, the smallest
        // positive one. The -0.0 case passes because it compares equal to 0.
        EXPECT_EQ(std::strtod(PrometheusEncoder::formatValue(c.value).c_str(), nullptr), c.value);
    }
}

}  // namespace
}  // namespace quillmere
