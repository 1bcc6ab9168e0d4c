/*
 * Checks how ClusterRow turns an optional CPU cluster sample into display rows. Each test walks a
 * table of cases, builds a sample with the cluster() helper, passes it to ClusterRow::rows and
 * compares the resulting rows. The first test covers ids, titles and row order, the second the
 * separate figure texts, and the third the two sentences that combine frequency and peak.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Pages/ClusterRow.h"

namespace quillmere {
namespace {

// Takes the active share before the frequencies so that tests about titles can leave both
// frequencies out. The braces fill CPUCluster in its own order, with active last, so a change to
// that struct's field order must be followed here.
CPUCluster cluster(std::string name, CoreKind kind, double active,
                   std::optional<double> mhz = 2400, std::optional<double> maxMHz = 4800) {
    return {std::move(name), kind, mhz, maxMHz, active};
}

struct Expected {
    std::string id;
    std::string title;
};

TEST(ClusterRowTests, ClustersAreTitledByKindAndNumberedOnlyWhenAKindRepeats) {
    struct Case {
        const char* label;
        std::optional<CPUClusterSample> sample;
        std::vector<Expected> rows;
    };
    // A number is added only when a kind occurs more than once, and it counts within that kind in
    // sample order. So PCPU, ECPU, PCPU1 become Performance 1, Efficiency, Performance 2: the
    // efficiency cluster does not advance the count, and the digit in the name plays no part.
    const Case cases[] = {
        {"no sample yet", std::nullopt, {}},
        {"a sample without clusters", CPUClusterSample{}, {}},
        {"two performance clusters around an efficiency one",
         CPUClusterSample{{cluster("PCPU", CoreKind::performance, 0.4),
                           cluster("ECPU", CoreKind::efficiency, 0.2),
                           cluster("PCPU1", CoreKind::performance, 0.1)}},
         {{"PCPU", "Performance 1"}, {"ECPU", "Efficiency"}, {"PCPU1", "Performance 2"}}},
        {"one of each kind keeps the bare word",
         CPUClusterSample{{cluster("S", CoreKind::superCore, 0), cluster("P", CoreKind::performance, 0),
                           cluster("E", CoreKind::efficiency, 0), cluster("X", CoreKind::unknown, 0)}},
         {{"S", "Super"}, {"P", "Performance"}, {"E", "Efficiency"}, {"X", "Other"}}},
        {"two efficiency clusters, two unknown ones",
         CPUClusterSample{{cluster("E0", CoreKind::efficiency, 0), cluster("U0", CoreKind::unknown, 0),
                           cluster("E1", CoreKind::efficiency, 0), cluster("U1", CoreKind::unknown, 0)}},
         {{"E0", "Efficiency 1"}, {"U0", "Other 1"}, {"E1", "Efficiency 2"}, {"U1", "Other 2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto rows = ClusterRow::rows(c.sample);
        // Stops the test on a wrong count, because the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].id, c.rows[i].id);
            EXPECT_EQ(rows[i].title, c.rows[i].title);
        }
    }
}

TEST(ClusterRowTests, FiguresAreShownAsPercentAndFrequencyTexts) {
    struct Case {
        const char* label;
        CPUCluster cluster;
        float active;
        const char* activeText;
        const char* frequency;
        const char* maxFrequency;
    };
    // A share of 0.426 is 42.6 percent and rounds to 43%. From 1000 MHz on, the text changes to
    // gigahertz with two decimals, so 3210 gives 3.21 GHz while 800 stays in MHz. An unknown
    // frequency is an en dash, not a zero.
    const Case cases[] = {
        {"busy at gigahertz", cluster("P", CoreKind::performance, 0.426, 3210, 4800), 0.426f, "43%",
         "3.21 GHz", "4.80 GHz"},
        {"idle below a gigahertz", cluster("E", CoreKind::efficiency, 0, 800, 2000), 0, "0%",
         "800 MHz", "2.00 GHz"},
        {"frequencies unknown", cluster("E", CoreKind::efficiency, 1, std::nullopt, std::nullopt), 1,
         "100%", "\u2013", "\u2013"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto rows = ClusterRow::rows(CPUClusterSample{{c.cluster}});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].kind, c.cluster.kind);
        EXPECT_FLOAT_EQ(rows[0].active, c.active);
        EXPECT_EQ(rows[0].activeText, c.activeText);
        EXPECT_EQ(rows[0].frequency, c.frequency);
        EXPECT_EQ(rows[0].maxFrequency, c.maxFrequency);
    }
}

// The meter's detail and spoken value pair the frequency with the peak; a
// pair of which neither half is known is said once, as unavailable.
TEST(ClusterRowTests, AFrequencyPairOfUnknownsIsSaidOnce) {
    struct Case {
        const char* label;
        std::optional<double> mhz;
        std::optional<double> maxMHz;
        const char* detail;
        const char* spoken;
    };
    // With one half unknown the sentence keeps its shape and a dash fills the gap. With both
    // unknown the detail shrinks to one dash and the spoken value drops the whole frequency
    // clause, leaving 47% active.
    const Case cases[] = {
        {"both known", 1190, 3400, "1.19 GHz of 3.40 GHz", "47% active at 1.19 GHz, peak 3.40 GHz"},
        {"peak unknown", 1190, std::nullopt, "1.19 GHz of \u2013",
         "47% active at 1.19 GHz, peak \u2013"},
        {"frequency unknown", std::nullopt, 3400, "\u2013 of 3.40 GHz",
         "47% active at \u2013, peak 3.40 GHz"},
        {"neither known", std::nullopt, std::nullopt, "\u2013", "47% active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto rows = ClusterRow::rows(
            CPUClusterSample{{cluster("E", CoreKind::efficiency, 0.47, c.mhz, c.maxMHz)}});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].frequencyDetail(), c.detail);
        EXPECT_EQ(rows[0].spokenValue(), c.spoken);
    }
}

}  // namespace
}  // namespace quillmere
