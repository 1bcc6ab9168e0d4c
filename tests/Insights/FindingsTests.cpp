/*
 * Checks the value types that findings are built from: kinds and their text forms, identities used
 * as hash keys, findings with their evidence and changes, and the observations and updates that
 * carry readings. The tests share no state, and each one builds its own values, with a small
 * helper supplying a fresh finding where needed. A theme running through them is that an absent
 * reading differs from a zero one, and that equality and hashing must respect that. Expected
 * values are written out as literals or tables, so changing a raw text, an enumerator's position
 * or a formula means changing the matching row here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Insights/ClusterObservation.h"
#include "Insights/FindingChange.h"
#include "Insights/FindingID.h"
#include "Insights/FindingKind.h"
#include "Insights/MemoryPressureLevel.h"
#include "Insights/PowerObservation.h"
#include "Insights/SystemUpdate.h"

namespace quillmere {
namespace {

// --- Finding kinds ---

TEST(FindingKindTests, RawValuesRoundTripInDeclarationOrder) {
    // Position matters: entry i must be the text of the enumerator whose numeric value is i, so
    // "fan-spin-up" at index 2 requires that kind to have value 2. A new kind needs its text
    // inserted at the same place as in the enum.
    const std::vector<std::string> texts = {
        "cpu-anomaly",           "power-anomaly",   "fan-spin-up", "process-memory-leak",
        "system-memory-growth",  "memory-pressure", "throttling",  "cpu-alert",
        "memory-pressure-alert", "battery-alert",
    };
    // Stops the test on a size mismatch, since the loop indexes both containers by the same i.
    ASSERT_EQ(allFindingKinds.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const FindingKind kind = allFindingKinds[i];
        EXPECT_EQ(static_cast<std::size_t>(kind), i);
        EXPECT_EQ(rawValue(kind), texts[i]);
        EXPECT_EQ(findingKindFromRawValue(texts[i]), kind);
    }
}

TEST(FindingKindTests, OnlyTheExactTextMakesAKind) {
    for (const char* text : {"CPU-ALERT", "Cpu-Alert", "cpu_alert", "cpuAlert", "cpu-alert ",
                             " cpu-alert", "cpu-alert\n", "cpu", "", "battery-alert-"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(findingKindFromRawValue(text));
    }
    // The explicit length keeps the trailing NUL in the view: "cpu-alert" has 9 characters, so 10
    // takes in the NUL too. Built from a plain C string, the view would end at 9 and match the
    // valid text.
    EXPECT_FALSE(findingKindFromRawValue(std::string_view("cpu-alert\0", 10)));
}

TEST(FindingKindTests, OnlyTheAlertKindsStandForARuleKind) {
    const std::vector<std::pair<FindingKind, AlertRule::Kind>> alerts = {
        {FindingKind::cpuAlert, AlertRule::Kind::cpuAbove},
        {FindingKind::memoryPressureAlert, AlertRule::Kind::memoryPressure},
        {FindingKind::batteryAlert, AlertRule::Kind::batteryBelow},
    };
    for (FindingKind kind : allFindingKinds) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        // Stays empty for a kind that is not in the table, so the comparison below also demands
        // that non-alert kinds map to nothing.
        std::optional<AlertRule::Kind> expected;
        for (const auto& [findingKind, ruleKind] : alerts) {
            if (findingKind == kind) {
                expected = ruleKind;
            }
        }
        EXPECT_EQ(alertKind(kind), expected);
    }
    // The engine maps each rule kind back to its finding kind.
    for (AlertRule::Kind ruleKind : AlertRule::allKinds) {
        // An empty result never equals a rule kind, so this also fails if a rule kind's finding
        // kind has no mapping back.
        EXPECT_EQ(alertKind(alertFindingKind(ruleKind)), ruleKind);
    }
}

// --- Identities ---

TEST(FindingIDTests, ProcessAndKindBothTellIdentitiesApart) {
    const FindingID leak{FindingKind::processMemoryLeak, ProcessKey{42, 1000}};
    const FindingID sameLeak{FindingKind::processMemoryLeak, ProcessKey{42, 1000}};
    // Same pid with a different start value: a pid used again by a later process must not inherit
    // the earlier one's finding.
    const FindingID reusedPid{FindingKind::processMemoryLeak, ProcessKey{42, 2000}};
    const FindingID otherPid{FindingKind::processMemoryLeak, ProcessKey{43, 1000}};
    const FindingID noProcess{FindingKind::processMemoryLeak, std::nullopt};
    const FindingID anomaly{FindingKind::cpuAnomaly, std::nullopt};
    const FindingID growth{FindingKind::systemMemoryGrowth, std::nullopt};
    // A key of all zeros is still a process, so it must differ from having no process at all.
    const FindingID zeroProcess{FindingKind::processMemoryLeak, ProcessKey{0, 0}};

    EXPECT_EQ(leak, sameLeak);
    EXPECT_NE(leak, reusedPid);
    EXPECT_NE(leak, otherPid);
    EXPECT_NE(noProcess, zeroProcess);
    EXPECT_NE(anomaly, growth);
    EXPECT_NE(leak, anomaly);

    // Using the identities as map keys exercises the hash together with equality; colliding hashes
    // are allowed, merged entries are not.
    std::unordered_map<FindingID, int> active;
    const std::vector<FindingID> distinct = {leak,    reusedPid, otherPid,   noProcess,
                                             anomaly, growth,    zeroProcess};
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        active[distinct[i]] = static_cast<int>(i);
    }
    ASSERT_EQ(active.size(), distinct.size());
    // Writes through an equal but separate key, so it must land on the entry of leak: the size
    // stays 7 and the value there goes from 0 to 99, while the others keep their index.
    active[sameLeak] = 99;
    EXPECT_EQ(active.size(), distinct.size());
    EXPECT_EQ(active.at(leak), 99);
    EXPECT_EQ(active.at(reusedPid), 1);
    EXPECT_EQ(active.at(zeroProcess), 6);
}

TEST(FindingIDTests, ProcessKeysWithNegativeOrExtremeFieldsStayDistinct) {
    std::unordered_set<ProcessKey> keys;
    for (std::int32_t pid : {-1, 0, 1, std::numeric_limits<std::int32_t>::max(),
                             std::numeric_limits<std::int32_t>::min()}) {
        // The typed values give the braced list a single element type, which the range-for needs.
        // Five pids times three starts give the 15 keys expected below.
        for (std::uint64_t start :
             {std::uint64_t{0}, std::uint64_t{1}, std::numeric_limits<std::uint64_t>::max()}) {
            keys.insert({pid, start});
        }
    }
    EXPECT_EQ(keys.size(), 15u);
}

// --- Findings and changes ---

Finding alertFinding() {
    // Builds an equal finding on each call, with no process and no end set, so tests can alter a
    // copy and compare it with a fresh one.
    return {{FindingKind::cpuAlert, std::nullopt},
            StatusLevel::high,
            100,
            std::nullopt,
            FindingEvidence::alert(AlertRule::defaults().front(), 0.97)};
}

TEST(FindingTests, EveryFieldCountsForEquality) {
    const Finding finding = alertFinding();
    EXPECT_EQ(finding, alertFinding());

    auto ended = finding;
    ended.end = 200;
    EXPECT_NE(finding, ended);

    auto other = finding;
    other.evidence = FindingEvidence::alert(AlertRule::defaults().front(), 0.98);
    EXPECT_NE(finding, other);

    // Resets the copy so that severity is the sole difference; otherwise the changed evidence
    // would already make the two unequal and hide a missing severity comparison.
    other = finding;
    other.severity = StatusLevel::critical;
    EXPECT_NE(finding, other);

    // Both changes carry the same finding, so only the case can tell them apart.
    EXPECT_NE(FindingChange::began(finding), FindingChange::ended(finding));
    EXPECT_EQ(FindingChange::ended(ended).finding, ended);
}

TEST(FindingEvidenceTests, CasesAndPayloadsCountForEquality) {
    // One shared trend keeps the leak evidence identical except for the name, which is compared
    // case-sensitively.
    const LeakTrendDetector::Evidence trend{};
    EXPECT_EQ(FindingEvidence::leak(trend, "Safari"), FindingEvidence::leak(trend, "Safari"));
    EXPECT_NE(FindingEvidence::leak(trend, "Safari"), FindingEvidence::leak(trend, "safari"));
    EXPECT_NE(FindingEvidence::leak(trend, std::string()), FindingEvidence::leak(trend, {}));
    EXPECT_NE(FindingEvidence::pressure(MemoryPressureLevel::warning),
              FindingEvidence::pressure(MemoryPressureLevel::critical));

    // Typed access must succeed for the case held and give a false result for another one, rather
    // than reinterpret the payload.
    const auto throttling = FindingEvidence::throttling({0.5, 1.0, std::nullopt, true, false, 3});
    ASSERT_TRUE(throttling.as<FindingEvidence::Throttling>());
    EXPECT_FALSE(throttling.as<FindingEvidence::Alert>());
    EXPECT_NE(throttling, FindingEvidence::pressure(MemoryPressureLevel::critical));
}

// --- Observations and their derived values ---

TEST(ClusterObservationTests, FrequencyRatioNeedsBothFrequenciesAndAPositiveMaximum) {
    struct Case {
        ClusterObservation observation;
        std::optional<double> expected;
    };
    // The ratio is the first value over the second, capped at 1: 1500 / 3000 gives 0.5, while 3600
    // / 3000 = 1.2 becomes 1.0. A current value of zero is a valid 0.0, but a zero, negative or
    // NaN maximum gives nothing. NaN fails every ordered comparison, so a guard that only rejects
    // maximum <= 0 would let it through. The third field never stands in for a missing frequency.
    const std::vector<Case> cases = {
        {{1500.0, 3000.0, 0.5}, 0.5},
        {{3600.0, 3000.0, std::nullopt}, 1.0},
        {{0.0, 3000.0, std::nullopt}, 0.0},
        {{1500.0, 0.0, 0.5}, std::nullopt},
        {{1500.0, -3000.0, 0.5}, std::nullopt},
        {{std::nullopt, 3000.0, 0.5}, std::nullopt},
        {{1500.0, std::nullopt, 0.5}, std::nullopt},
        {{1500.0, std::numeric_limits<double>::quiet_NaN(), 0.5}, std::nullopt},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.observation.performanceFrequencyRatio(), test.expected);
    }
    // There is no lower bound.
    EXPECT_EQ((ClusterObservation{-300.0, 3000.0, std::nullopt}.performanceFrequencyRatio()), -0.1);
}

TEST(PowerObservationTests, TotalPrefersTheSystemFigure) {
    struct Case {
        PowerObservation observation;
        std::optional<double> expected;
    };
    // The fourth field wins whenever it is present, even at 0.0, and even against parts adding up
    // to 5 + 3 + 1 = 9. Without it, the parts that exist are summed, so 2.0 and 0.5 give 2.5. Only
    // when all four are missing is there no total; a lone 0.0 still gives 0.0.
    const std::vector<Case> cases = {
        {{5.0, std::nullopt, std::nullopt, 0.0}, 0.0},
        {{5.0, 3.0, 1.0, 12.0}, 12.0},
        {{2.0, std::nullopt, 0.5, std::nullopt}, 2.5},
        {{std::nullopt, 3.0, std::nullopt, std::nullopt}, 3.0},
        {{0.0, std::nullopt, std::nullopt, std::nullopt}, 0.0},
        {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.observation.total(), test.expected);
    }
}

TEST(MemoryPressureLevelTests, RawValuesAndOrder) {
    for (int raw : {0, 1, 2}) {
        const auto level = memoryPressureLevelFromRawValue(raw);
        // Must hold before the level is dereferenced on the next line.
        ASSERT_TRUE(level);
        EXPECT_EQ(rawValue(*level), raw);
    }
    for (int raw : {-1, 3, 100}) {
        EXPECT_FALSE(memoryPressureLevelFromRawValue(raw));
    }
    EXPECT_LT(MemoryPressureLevel::normal, MemoryPressureLevel::warning);
    EXPECT_LT(MemoryPressureLevel::warning, MemoryPressureLevel::critical);
}

TEST(SystemUpdateTests, EqualOnlyWithTheSameCaseAndPayload) {
    EXPECT_EQ(SystemUpdate::gpu(std::nullopt), SystemUpdate::gpu(std::nullopt));
    EXPECT_NE(SystemUpdate::gpu(std::nullopt), SystemUpdate::gpu(0.0));
    // Both updates carry true, so the difference has to come from the case itself.
    EXPECT_NE(SystemUpdate::thermal(true), SystemUpdate::lowPowerMode(true));
    EXPECT_NE(SystemUpdate::battery(0.5, true), SystemUpdate::battery(0.5, false));
    EXPECT_NE(SystemUpdate::fans(std::nullopt), SystemUpdate::fans(0.0));
}

}  // namespace
}  // namespace quillmere
