// The engine from observations to findings that begin, change and end, one
// scenario per finding kind, plus rules, reset, order, process cadence and
// the explanation context.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Insights/Explainer.h"
#include "Insights/FindingKind.h"
#include "Insights/InsightsEngine.h"
#include "Platform/RecordingSinks.h"

namespace quillmere {
namespace {

using Changes = std::vector<FindingChange>;
// Footprints and memory sizes are bytes held in doubles, so a rate in MiB a minute becomes MiB * t
// / 60 with t in seconds.
constexpr double MiB = 1048576;

// Without arguments the engine has no alert rules, so a test that counts changes exactly sees
// findings from the detectors alone. Tests of alerts pass their own rules or
// AlertRule::defaults().
InsightsEngine makeEngine(std::vector<AlertRule> rules = {}) {
    return InsightsEngine(InsightsEngine::Configuration(), std::move(rules));
}

// Feeds `update(t)` every `step` seconds from `from` up to and including
// `to`, and collects every change.
Changes feed(InsightsEngine& engine, double from, double to, double step,
             const std::function<SystemUpdate(double)>& update) {
    Changes all;
    // Both ends count: 310 to 370 in steps of 10 makes seven updates. The times are whole numbers,
    // which doubles add exactly, so the last one is not lost; a step such as 0.1 could miss it
    // through rounding.
    for (double t = from; t <= to; t += step) {
        // The loop keeps the returned list alive until it finishes, which is what allows its
        // elements to be moved out.
        for (FindingChange& change : engine.ingest(update(t), t)) {
            all.push_back(std::move(change));
        }
    }
    return all;
}

// The first change of the given kind and the time of the update that
// produced it, or nothing.
struct TimedChange {
    // The time handed to ingest, which can be later than the finding's own start: a run that
    // starts at 310 and must last 60 s is reported at 370.
    double time;
    FindingChange change;
};

// Works like feed, but pairs each change with the update that caused it, so that a test can pin
// the moment of reporting apart from the finding's start and end.
std::vector<TimedChange> feedTimed(InsightsEngine& engine, double from, double to, double step,
                                   const std::function<SystemUpdate(double)>& update) {
    std::vector<TimedChange> all;
    for (double t = from; t <= to; t += step) {
        for (FindingChange& change : engine.ingest(update(t), t)) {
            all.push_back({t, std::move(change)});
        }
    }
    return all;
}

// Warm-up of the anomaly detectors: 300 s of observed time, learned only.
void warmUp(InsightsEngine& engine, const std::function<SystemUpdate(double)>& update) {
    // Makes 31 updates, the last at 300, so callers go on at 310 without a gap. A change during
    // the warm-up fails the test here rather than confusing a later count.
    EXPECT_TRUE(feed(engine, 0, 300, 10, update).empty());
}

const Finding* findActive(const InsightsEngine& engine, FindingKind kind,
                          std::optional<ProcessKey> process = std::nullopt) {
    // With no process given the key matches system-wide findings only; a process finding needs pid
    // and start time together. The result points into the engine's own collection, so look the
    // finding up again after an update that may have ended it.
    const auto found = engine.active().find(FindingID{kind, process});
    return found == engine.active().end() ? nullptr : &found->second;
}

// The start time is half of the process key: two entries with the same pid and different starts
// are different processes. The load is a small constant and the watts are absent, so the footprint
// is what varies between readings.
ProcessObservation process(std::int32_t pid, double footprint, std::string name = "worker",
                           std::uint64_t start = 1000) {
    return ProcessObservation{{pid, start}, std::move(name), 0.01, footprint, std::nullopt};
}

// The remaining fields are zero or absent here; a test that needs them sets them by name on the
// result.
ProcessesObservation processList(double time, std::vector<ProcessObservation> processes) {
    return ProcessesObservation{time, std::move(processes), 0, 0, std::nullopt};
}

// 20 MiB a minute from 1 GiB: a leak by the default process rules.
double leakingFootprint(double t) {
    // After the 1200 s that the leak tests run, this has grown by 400 MiB, from 1024 to 1424 MiB.
    return 1024 * MiB + 20 * MiB * t / 60;
}

// One process reading a minute from 0 up to and including `until`; every
// change they made.
Changes readEveryMinute(InsightsEngine& engine, double until,
                        const std::function<std::vector<ProcessObservation>(double)>& list) {
    Changes all;
    // Running to 1200 gives 21 readings. The same t builds the list and stamps it, so footprints
    // and reading times cannot drift apart.
    for (double t = 0; t <= until; t += 60) {
        for (FindingChange& change : engine.ingestProcesses(processList(t, list(t)))) {
            all.push_back(std::move(change));
        }
    }
    return all;
}

// --- Anomalies -----------------------------------------------------------

struct AnomalyScenario {
    const char* name;
    FindingKind kind;
    // Has to stay constant over time, since it serves both as the baseline learned in the warm-up
    // and as the values that later end the finding.
    std::function<SystemUpdate(double)> normal;
    std::function<SystemUpdate(double)> unusual;
    // Must still count as unusual but differ from the earlier value; otherwise the run would be
    // interrupted or the evidence would have nothing new to show.
    std::function<SystemUpdate(double)> moreUnusual;
    // Seconds between the first unusual value and the update that begins the finding. It has to be
    // a multiple of the 10 s step, or no update would fall on the expected time.
    double sustain;
    StatusLevel severity;
    // The value expected in the evidence, compared exactly. For power it is the sum of the parts,
    // 20 + 10 + 0 = 30, and not a number that is passed in directly.
    double unusualValue;
};

class EngineAnomalyFindings : public ::testing::TestWithParam<AnomalyScenario> {};

// Takes one finding through its whole life. With the cpu scenario: unusual from 310, begun at 370,
// refreshed at 380, normal from 390 and ended at 420. The fans need only 30 s, so theirs begins at
// 340 and ends at 390.
TEST_P(EngineAnomalyFindings, BeginAfterSustainRefreshEvidenceAndEndAfterClear) {
    const AnomalyScenario& scenario = GetParam();
    InsightsEngine engine = makeEngine();
    warmUp(engine, scenario.normal);

    // From 310 on the values are unusual: the run starts at 310 and the
    // finding begins with the first value `sustain` seconds later.
    const auto began = feedTimed(engine, 310, 310 + scenario.sustain, 10, scenario.unusual);
    // Exactly one change also rules out an early begin, a repeated begin and a finding of another
    // kind. The assertion has to stop the test, because the first element is read next.
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0].time, 310 + scenario.sustain);
    // Refers to the copy held in `began`, which later updates do not touch. That makes it usable
    // below as the old state to compare the refreshed evidence with.
    const Finding& finding = began[0].change.finding;
    EXPECT_EQ(began[0].change.kind, FindingChange::Kind::began);
    EXPECT_EQ(finding.id, (FindingID{scenario.kind, std::nullopt}));
    // The finding is dated back to the first unusual value, not to the update that reported it.
    EXPECT_EQ(finding.start, 310);
    EXPECT_FALSE(finding.end);
    EXPECT_EQ(finding.severity, scenario.severity);
    const auto* anomaly = finding.evidence.as<FindingEvidence::Anomaly>();
    ASSERT_NE(anomaly, nullptr);
    EXPECT_EQ(anomaly->evidence.value, scenario.unusualValue);
    EXPECT_EQ(anomaly->evidence.since, 310);

    // A more unusual value refreshes the evidence without a change.
    const double refreshAt = 320 + scenario.sustain;
    // An empty result is the point: callers hear only of begin and end, and must read the active
    // finding to see newer evidence.
    EXPECT_TRUE(engine.ingest(scenario.moreUnusual(refreshAt), refreshAt).empty());
    const Finding* active = findActive(engine, scenario.kind);
    ASSERT_NE(active, nullptr);
    EXPECT_NE(active->evidence, finding.evidence);
    EXPECT_EQ(active->severity, scenario.severity);
    EXPECT_EQ(active->start, 310);

    // Normal values for the clear time (30 s) end it at that value's time.
    const double clearFrom = refreshAt + 10;
    const auto ended = feedTimed(engine, clearFrom, clearFrom + 30, 10, scenario.normal);
    // The normal values before the clear time is up produce nothing, so the single change is the
    // end itself.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].change.kind, FindingChange::Kind::ended);
    EXPECT_EQ(ended[0].change.finding.end, clearFrom + 30);
    EXPECT_EQ(ended[0].change.finding.start, 310);
    EXPECT_EQ(findActive(engine, scenario.kind), nullptr);
    EXPECT_TRUE(engine.findings().empty());
}

// The scenario name becomes the last part of the test name, so each one must be unique and made of
// plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EngineAnomalyFindings,
    ::testing::Values(
        AnomalyScenario{"cpu", FindingKind::cpuAnomaly,
                        [](double) { return SystemUpdate::cpu(0.1); },
                        [](double) { return SystemUpdate::cpu(0.9); },
                        [](double) { return SystemUpdate::cpu(0.95); }, 60, StatusLevel::high, 0.9},
        AnomalyScenario{
            "power", FindingKind::powerAnomaly,
            [](double) {
                // The first three values add up to the judged total, here 2 + 1 + 0 = 3, which
                // becomes the baseline.
                return SystemUpdate::power({2, 1, 0, std::nullopt});
            },
            [](double) {
                return SystemUpdate::power({20, 10, 0, std::nullopt});
            },
            [](double) {
                // With the parts absent, the fourth value serves as the total by itself: 40 after
                // the 30 of the unusual run.
                return SystemUpdate::power({std::nullopt, std::nullopt, std::nullopt, 40});
            },
            60, StatusLevel::elevated, 30},
        AnomalyScenario{
            "fans", FindingKind::fanSpinUp, [](double) { return SystemUpdate::fans(1200); },
            [](double) { return SystemUpdate::fans(4000); },
            [](double) { return SystemUpdate::fans(5200); }, 30, StatusLevel::elevated, 4000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineCPUAnomalySeverity, IsFixedByTheLoadThatRaisedIt) {
    struct Case {
        double load;
        StatusLevel severity;
    };
    // The two loads sit on either side of the limit, which belongs to the upper side: 0.85 is
    // already high, 0.8499 still elevated.
    for (const Case& c : {Case{0.85, StatusLevel::high}, Case{0.8499, StatusLevel::elevated}}) {
        InsightsEngine engine = makeEngine();
        warmUp(engine, [](double) { return SystemUpdate::cpu(0.1); });
        const Changes began =
            feed(engine, 310, 370, 10, [&](double) { return SystemUpdate::cpu(c.load); });
        ASSERT_EQ(began.size(), 1u) << c.load;
        EXPECT_EQ(began[0].finding.severity, c.severity) << c.load;
        // A later, higher load changes the evidence but not the severity.
        engine.ingest(SystemUpdate::cpu(0.99), 380);
        // The second case is the telling one: 0.99 is far above 0.85, so a severity worked out
        // afresh from the newest load would turn from elevated to high.
        EXPECT_EQ(findActive(engine, FindingKind::cpuAnomaly)->severity, c.severity);
    }
}

TEST(EngineAnomalyInput, ReadingsThatCannotBeMeasurementsAreIgnored) {
    InsightsEngine engine = makeEngine();
    warmUp(engine, [](double) { return SystemUpdate::cpu(0.1); });
    // The engine can be copied, which gives a snapshot of the state before the bad readings.
    const InsightsEngine before = engine;
    // The bad readings carry the time 310, and the good run below starts at 310 too. A rejected
    // reading therefore must not use up that time, or the run would start late.
    for (double bad : {std::nan(""), double(INFINITY), double(-INFINITY), -0.5}) {
        EXPECT_TRUE(engine.ingest(SystemUpdate::cpu(bad), 310).empty());
        EXPECT_TRUE(engine.ingest(SystemUpdate::fans(bad), 310).empty());
        EXPECT_TRUE(engine.ingest(SystemUpdate::battery(bad, true), 310).empty());
    }
    // A stored NaN would make this fail as well, because NaN is not equal even to itself.
    EXPECT_EQ(engine.latest(), before.latest());
    // The baseline was not disturbed: an unusual run still begins on time.
    const Changes began = feed(engine, 310, 370, 10, [](double) { return SystemUpdate::cpu(0.9); });
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0].finding.start, 310);
}

TEST(EngineAnomalyInput, APowerTotalThatIsNoMeasurementIsStoredButNotJudged) {
    InsightsEngine engine = makeEngine();
    warmUp(engine, [](double) { return SystemUpdate::power({2, 1, 0, std::nullopt}); });
    // Ten updates over 90 s, longer than the 60 s a power anomaly needs. If these totals were
    // judged as unusual, a finding would begin inside the loop.
    for (double t = 310; t <= 400; t += 10) {
        // Alternates the two kinds of bad total: 310 leaves 10 and gives -50, 320 leaves 0 and
        // gives NaN.
        const double broken = static_cast<int>(t) % 20 == 0 ? std::nan("") : -50.0;
        EXPECT_TRUE(
            engine
                .ingest(SystemUpdate::power({std::nullopt, std::nullopt, std::nullopt, broken}), t)
                .empty());
    }
    ASSERT_TRUE(engine.latest().power);
    // Only the time is compared. The last total, at 400, is NaN, so comparing the whole
    // observation would fail even though it was stored correctly.
    EXPECT_EQ(engine.latest().power->time, 400);
    // Nothing was learned or pending: an unusual run begins on time.
    const Changes began = feed(engine, 410, 470, 10, [](double) {
        return SystemUpdate::power({20, 10, 0, std::nullopt});
    });
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0].finding.start, 410);
    // The baseline is still the 2 + 1 + 0 of the warm-up; learning any of the -50 readings would
    // have pulled it away from 3.
    EXPECT_EQ(began[0].finding.evidence.as<FindingEvidence::Anomaly>()->evidence.baseline, 3);
}

TEST(EngineFanUpdates, WithoutASpeedChangeNothing) {
    InsightsEngine engine = makeEngine();
    engine.ingest(SystemUpdate::fans(1500), 10);
    EXPECT_TRUE(engine.ingest(SystemUpdate::fans(std::nullopt), 20).empty());
    ASSERT_TRUE(engine.latest().fanRPM);
    // Value and time both stay those of the earlier reading. Moving only the time to 20 would make
    // an old speed look fresh.
    EXPECT_EQ(engine.latest().fanRPM->value, 1500);
    EXPECT_EQ(engine.latest().fanRPM->time, 10);
}

TEST(EnginePowerUpdates, WithoutATotalAreStoredButNotJudged) {
    InsightsEngine engine = makeEngine();
    const PowerObservation nothing{};
    EXPECT_TRUE(engine.ingest(SystemUpdate::power(nothing), 10).empty());
    ASSERT_TRUE(engine.latest().power);
    // Unlike a fan update without a speed, an empty power observation does replace the latest one,
    // along with its time.
    EXPECT_EQ(engine.latest().power->value, nothing);
    EXPECT_EQ(engine.latest().power->time, 10);
}

// --- Memory --------------------------------------------------------------

MemoryObservation memory(double used, MemoryPressureLevel pressure = MemoryPressureLevel::normal) {
    // Only the used amount and the pressure level vary between calls; the fixed remainder keeps a
    // test's outcome tied to those two.
    return MemoryObservation{used, 16 * 1024 * MiB, 512 * MiB, 0, pressure};
}

TEST(EngineSystemMemoryGrowth, BeginsOnASteadyRiseAndEndsWhenItFlattens) {
    InsightsEngine engine = makeEngine();
    // 100 MiB a minute, above the system's 50 MiB a minute.
    const auto rising = [](double t) {
        return SystemUpdate::memory(memory(4096 * MiB + 100 * MiB * t / 60));
    };
    // The 21 readings climb from 4096 to 6096 MiB. Nothing may be reported before the last, so
    // 1200 s of steady rise is what it takes to begin.
    const auto began = feedTimed(engine, 0, 1200, 60, rising);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0].time, 1200);
    const Finding& finding = began[0].change.finding;
    EXPECT_EQ(finding.id, (FindingID{FindingKind::systemMemoryGrowth, std::nullopt}));
    EXPECT_EQ(finding.severity, StatusLevel::elevated);
    // The finding reaches back to the first reading of the rise, twenty minutes before it was
    // reported.
    EXPECT_EQ(finding.start, 0);
    const auto* leak = finding.evidence.as<FindingEvidence::Leak>();
    ASSERT_NE(leak, nullptr);
    // The evidence type is shared with process leaks; growth of the whole system has no process to
    // name.
    EXPECT_FALSE(leak->name);
    // The slope is in bytes per second, about 1.75 million here. The tolerance only absorbs
    // rounding in the calculation.
    EXPECT_NEAR(leak->evidence.slope, 100 * MiB / 60, 1e-6);
    // No detail deadline for growth findings.
    EXPECT_EQ(engine.processCadence(), InsightsEngine::ProcessCadence::baseline);

    // Still rising: the evidence follows without a change.
    EXPECT_TRUE(engine.ingest(rising(1260), 1260).empty());
    // The end of the evidence moves on to the newest reading, which shows that an active finding
    // is still being fed.
    EXPECT_EQ(findActive(engine, FindingKind::systemMemoryGrowth)
                  ->evidence.as<FindingEvidence::Leak>()
                  ->evidence.until,
              1260);

    // Flat from here: the newest half stops rising and the finding ends at the
    // time of the memory update that ended it.
    const double top = 4096 * MiB + 100 * MiB * 1260 / 60;
    // The flat level equals the value at 1260, 4096 + 2100 = 6196 MiB, so the curve bends without
    // a jump. The end at 4000 only bounds the search; the test does not fix the exact moment.
    const auto ended = feedTimed(engine, 1320, 4000, 60,
                                 [&](double) { return SystemUpdate::memory(memory(top)); });
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].change.kind, FindingChange::Kind::ended);
    EXPECT_EQ(ended[0].change.finding.end, ended[0].time);
}

TEST(EngineMemoryPressure, SeverityFollowsTheLevelWhileActive) {
    InsightsEngine engine = makeEngine();
    // The used amount is constant, so system memory growth cannot begin and mix its changes with
    // those of the pressure finding.
    const auto at = [&](double t, MemoryPressureLevel level) {
        return engine.ingest(SystemUpdate::memory(memory(1e9, level)), t);
    };
    using Level = MemoryPressureLevel;
    EXPECT_TRUE(at(0, Level::warning).empty());
    EXPECT_TRUE(at(10, Level::warning).empty());
    EXPECT_TRUE(at(20, Level::warning).empty());
    // The level has now been raised for 30 s, from 0 to 30, and the finding is dated back to 0.
    const Changes began = at(30, Level::warning);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0].finding.id.kind, FindingKind::memoryPressure);
    EXPECT_EQ(began[0].finding.start, 0);
    EXPECT_EQ(began[0].finding.severity, StatusLevel::elevated);
    EXPECT_EQ(began[0].finding.evidence, FindingEvidence::pressure(Level::warning));

    EXPECT_TRUE(at(40, Level::critical).empty());
    // A change of level is visible only on the active finding; the update that caused it returned
    // no change.
    EXPECT_EQ(findActive(engine, FindingKind::memoryPressure)->severity, StatusLevel::high);
    EXPECT_TRUE(at(50, Level::warning).empty());
    EXPECT_EQ(findActive(engine, FindingKind::memoryPressure)->severity, StatusLevel::elevated);
    // Leaves critical as the last raised level, so the normal readings that follow can show which
    // severity is kept.
    EXPECT_TRUE(at(60, Level::critical).empty());
    // Normal readings keep the last severity and evidence until it ends.
    EXPECT_TRUE(at(70, Level::normal).empty());
    EXPECT_TRUE(at(80, Level::normal).empty());
    EXPECT_TRUE(at(90, Level::normal).empty());
    const Finding* active = findActive(engine, FindingKind::memoryPressure);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->severity, StatusLevel::high);
    EXPECT_EQ(active->evidence, FindingEvidence::pressure(Level::critical));
    // Clearing takes 30 s counted from the first normal reading: 70 + 30 = 100. The readings at 80
    // and 90 come too early.
    const Changes ended = at(100, Level::normal);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kind, FindingChange::Kind::ended);
    EXPECT_EQ(ended[0].finding.end, 100);
}

TEST(EngineMemoryUpdates, ReportGrowthThenPressureThenAlert) {
    // Memory grows by 100 MiB a minute from 0 and pressure turns to warning
    // at 1170: the growth finding, the pressure finding and a 30-second
    // warning alert all begin on the update at 1200, in that order.
    InsightsEngine engine = makeEngine({AlertRule{AlertRule::Kind::memoryPressure, true, 1, 30}});
    const auto update = [](double t) {
        // The switch at 1170 is chosen so that both 30 s waits run out at 1200, the same update
        // that completes twenty minutes of growth.
        const auto level = t >= 1170 ? MemoryPressureLevel::warning : MemoryPressureLevel::normal;
        return SystemUpdate::memory(memory(4096 * MiB + 100 * MiB * t / 60, level));
    };
    EXPECT_TRUE(feed(engine, 0, 1190, 10, update).empty());
    std::vector<FindingKind> kinds;
    // This single update is ingested outside feed so that the order within one returned list can
    // be checked.
    for (const FindingChange& change : engine.ingest(update(1200), 1200)) {
        EXPECT_EQ(change.kind, FindingChange::Kind::began);
        kinds.push_back(change.finding.id.kind);
    }
    EXPECT_EQ(kinds, (std::vector<FindingKind>{FindingKind::systemMemoryGrowth,
                                               FindingKind::memoryPressure,
                                               FindingKind::memoryPressureAlert}));
}

// --- Throttling ----------------------------------------------------------

// Thermal pressure first, then the cluster reading of the same moment: the
// analyzer has already taken that time, so the cluster is only stored and
// the busy, slowed cluster is never learned as the reference.
Changes throttledStep(InsightsEngine& engine, double t, bool limited = true) {
    // Only the changes of the thermal update are returned. The order of the two calls matters:
    // with the cluster first, the analyzer would take its time from that reading instead.
    Changes changes = engine.ingest(SystemUpdate::thermal(limited), t);
    EXPECT_TRUE(engine.ingest(SystemUpdate::clusters({2000, 3000, 0.9}), t).empty());
    return changes;
}

TEST(EngineThrottling, BeginsUnderThermalPressureWithASlowedClusterAndEnds) {
    InsightsEngine engine = makeEngine();
    // At 0 no cluster is known yet (thermal pressure only); from 10 the
    // loaded cluster runs at two thirds of its highest frequency.
    Changes began;
    // The cluster reading stored at 0 is first seen by the thermal update at 10, which is why the
    // finding starts at 10 and not at 0.
    for (double t = 0; t <= 40; t += 10) {
        for (auto& change : throttledStep(engine, t)) {
            began.push_back(change);
        }
    }
    ASSERT_EQ(began.size(), 1u);
    const Finding& finding = began[0].finding;
    EXPECT_EQ(finding.id.kind, FindingKind::throttling);
    EXPECT_EQ(finding.severity, StatusLevel::high);
    EXPECT_EQ(finding.start, 10);
    EXPECT_EQ(engine.throttleState(), ThrottleAnalyzer::State::throttling);
    const auto* throttling = finding.evidence.as<FindingEvidence::Throttling>();
    ASSERT_NE(throttling, nullptr);
    EXPECT_TRUE(throttling->evidence.cpuSlowed);
    // No reference was learned, so the cluster is measured against its full frequency: 2000 of
    // 3000, about 0.67, compared with 1.
    EXPECT_EQ(throttling->evidence.referenceRatio, 1);
    ASSERT_TRUE(throttling->evidence.frequencyRatio);
    EXPECT_DOUBLE_EQ(*throttling->evidence.frequencyRatio, 2000.0 / 3000.0);

    // Thermal pressure lifts: 10 s of other classifications end it.
    Changes ended;
    // Steps of 5 s show that the end waits for the full 10 s: lifted at 50, still active at 55,
    // ended at 60. The updates at 65 and 70 must add nothing.
    for (double t = 50; t <= 70; t += 5) {
        for (auto& change : engine.ingest(SystemUpdate::thermal(false), t)) {
            ended.push_back(change);
        }
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kind, FindingChange::Kind::ended);
    EXPECT_EQ(ended[0].finding.end, 60);
    EXPECT_EQ(engine.throttleState(), ThrottleAnalyzer::State::none);
}

TEST(EngineThrottling, ClusterReadingsCountUpTo30SecondsOld) {
    // Each thermal update sees a cluster reading exactly `age` seconds old
    // (the cluster reading itself comes too late for the analyzer to take).
    // Low Power Mode keeps the slowed cluster from being learned.
    struct Case {
        double age;
        ThrottleAnalyzer::State state;
    };
    // The age limit includes its end: a reading 30 s old still counts as a slowed cluster, while
    // at 31 s only the thermal pressure is left.
    for (const Case& c : {Case{30, ThrottleAnalyzer::State::throttling},
                          Case{31, ThrottleAnalyzer::State::thermalPressureOnly}}) {
        InsightsEngine engine = makeEngine();
        engine.ingest(SystemUpdate::lowPowerMode(true), 0);
        for (double t = 100; t <= 130; t += 10) {
            // From the second round on this reading is older than the last thermal update: with an
            // age of 30 it is stamped 80 after a thermal update at 100. It is still stored for the
            // next thermal update to use.
            engine.ingest(SystemUpdate::clusters({1000, 3000, 0.9}), t - c.age);
            engine.ingest(SystemUpdate::thermal(true), t);
        }
        // By 130 the thermal pressure has lasted 30 s, so the state has had time to settle.
        EXPECT_EQ(engine.throttleState(), c.state) << c.age;
    }
}

// --- Alerts --------------------------------------------------------------

TEST(EngineBatteryAlert, KeepsTheLowestChargeSeenAndEndsOnCharging) {
    InsightsEngine engine = makeEngine(AlertRule::defaults());
    // The default battery rule does not wait: the first low reading begins the finding, and its
    // start is that reading's time.
    const Changes began = engine.ingest(SystemUpdate::battery(0.09, true), 100);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0].finding.id.kind, FindingKind::batteryAlert);
    EXPECT_EQ(began[0].finding.severity, StatusLevel::high);
    EXPECT_EQ(began[0].finding.start, 100);
    EXPECT_TRUE(engine.ingest(SystemUpdate::battery(0.07, true), 110).empty());
    // The charge rises from 0.07 to 0.08, and the evidence has to keep 0.07. Storing the latest
    // value instead would pass the reading before but fail here.
    EXPECT_TRUE(engine.ingest(SystemUpdate::battery(0.08, true), 120).empty());
    const auto* alert =
        findActive(engine, FindingKind::batteryAlert)->evidence.as<FindingEvidence::Alert>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->value, 0.07);
    // The battery rule is the third of the defaults. Tests that change it by index rely on that
    // position.
    EXPECT_EQ(alert->rule, AlertRule::defaults()[2]);

    // Only the flag changes while the charge stays at 0.08, so the end comes from the flag. One
    // such reading is not enough; the finding ends 10 s later, at 140.
    EXPECT_TRUE(engine.ingest(SystemUpdate::battery(0.08, false), 130).empty());
    const Changes ended = engine.ingest(SystemUpdate::battery(0.08, false), 140);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].finding.end, 140);
    EXPECT_EQ(ended[0].finding.evidence, FindingEvidence::alert(AlertRule::defaults()[2], 0.07));
}

TEST(EngineCPUAlert, KeepsTheHighestLoadAndReportsAfterTheAnomalyChange) {
    // A rule is its kind, whether it is enabled, its threshold and its duration in seconds.
    InsightsEngine engine = makeEngine({AlertRule{AlertRule::Kind::cpuAbove, true, 0.5, 60}});
    warmUp(engine, [](double) { return SystemUpdate::cpu(0.1); });
    // The anomaly's sustain and the rule's duration are both 60 s: both begin
    // on the update at 370, the anomaly first.
    const Changes began = feed(engine, 310, 370, 10, [](double) { return SystemUpdate::cpu(0.8); });
    ASSERT_EQ(began.size(), 2u);
    EXPECT_EQ(began[0].finding.id.kind, FindingKind::cpuAnomaly);
    EXPECT_EQ(began[1].finding.id.kind, FindingKind::cpuAlert);
    EXPECT_EQ(began[1].finding.severity, StatusLevel::high);
    EXPECT_EQ(began[1].finding.start, 310);
    // A rise followed by a fall: the evidence keeps 0.95, where the battery alert keeps its lowest
    // value. Each alert holds the worst reading it has seen.
    engine.ingest(SystemUpdate::cpu(0.95), 380);
    engine.ingest(SystemUpdate::cpu(0.85), 390);
    EXPECT_EQ(
        findActive(engine, FindingKind::cpuAlert)->evidence.as<FindingEvidence::Alert>()->value,
        0.95);
}

TEST(EngineMemoryPressureAlert, SeverityComesFromTheRuleThreshold) {
    struct Case {
        double threshold;
        MemoryPressureLevel level;
        StatusLevel severity;
    };
    // Each case raises the level that its rule asks for. With a duration of 0 the alert begins on
    // the first update, so no run has to be built up.
    for (const Case& c : {Case{2, MemoryPressureLevel::critical, StatusLevel::critical},
                          Case{1, MemoryPressureLevel::warning, StatusLevel::high}}) {
        InsightsEngine engine =
            makeEngine({AlertRule{AlertRule::Kind::memoryPressure, true, c.threshold, 0}});
        const Changes began = engine.ingest(SystemUpdate::memory(memory(1e9, c.level)), 10);
        ASSERT_EQ(began.size(), 1u);
        EXPECT_EQ(began[0].finding.id.kind, FindingKind::memoryPressureAlert);
        EXPECT_EQ(began[0].finding.severity, c.severity);
        // The level is carried as its raw number, because alert evidence holds one numeric value
        // whatever the kind of rule.
        EXPECT_EQ(
            began[0].finding.evidence,
            FindingEvidence::alert(engine.rules()[0], static_cast<double>(rawValue(c.level))));
    }
}

TEST(EngineRules, LaterRuleOfAKindWinsAtConstruction) {
    InsightsEngine engine = makeEngine({AlertRule{AlertRule::Kind::batteryBelow, true, 0.5, 0},
                                        AlertRule{AlertRule::Kind::batteryBelow, true, 0.2, 0}});
    // A charge of 0.3 is below the first rule's 0.5 but not below the second's 0.2, so silence
    // shows that the first rule is not in force.
    EXPECT_TRUE(engine.ingest(SystemUpdate::battery(0.3, true), 10).empty());
    EXPECT_EQ(engine.ingest(SystemUpdate::battery(0.1, true), 20).size(), 1u);
    // The rule that lost is still in the list: the engine returns the rules as they were given,
    // although only the last of a kind is applied.
    EXPECT_EQ(engine.rules().size(), 2u);
}

TEST(EngineRules, AChangedRuleEndsItsFindingAndStartsOver) {
    InsightsEngine engine = makeEngine(AlertRule::defaults());
    ASSERT_EQ(engine.ingest(SystemUpdate::battery(0.05, true), 100).size(), 1u);

    // The same list again changes nothing.
    EXPECT_TRUE(engine.updateRules(AlertRule::defaults(), 105).empty());
    EXPECT_NE(findActive(engine, FindingKind::batteryAlert), nullptr);

    // Only the battery rule's duration changes: its finding ends at the time
    // of the change, and a new one needs the new duration.
    std::vector<AlertRule> rules = AlertRule::defaults();
    rules[2].duration = 30;
    // Changing the rules can itself end findings. The changes are returned here and by no later
    // update, so a caller has to handle them like those of ingest.
    const Changes ended = engine.updateRules(rules, 110);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kind, FindingChange::Kind::ended);
    EXPECT_EQ(ended[0].finding.id.kind, FindingKind::batteryAlert);
    EXPECT_EQ(ended[0].finding.end, 110);
    EXPECT_EQ(engine.rules(), rules);
    EXPECT_TRUE(feed(engine, 120, 140, 10, [](double) {
                    return SystemUpdate::battery(0.05, true);
                }).empty());
    const Changes again = engine.ingest(SystemUpdate::battery(0.05, true), 150);
    ASSERT_EQ(again.size(), 1u);
    // The new 30 s run from the first reading after the change, 120 + 30 = 150. Neither the old
    // start at 100 nor the change at 110 counts.
    EXPECT_EQ(again[0].finding.start, 120);
    EXPECT_EQ(again[0].finding.evidence.as<FindingEvidence::Alert>()->rule, rules[2]);
}

TEST(EngineRules, DisablingARuleEndsItsFindingAndSilencesIt) {
    InsightsEngine engine = makeEngine(AlertRule::defaults());
    ASSERT_EQ(engine.ingest(SystemUpdate::battery(0.05, true), 100).size(), 1u);
    std::vector<AlertRule> rules = AlertRule::defaults();
    rules[2].isEnabled = false;
    EXPECT_EQ(engine.updateRules(rules, 110).size(), 1u);
    // The charge is lower than before, so an enabled rule would have raised a finding at once.
    EXPECT_TRUE(engine.ingest(SystemUpdate::battery(0.01, true), 120).empty());
    EXPECT_TRUE(engine.findings().empty());
    // The reading is still taken in and moves the engine's time, even though no rule judges it.
    EXPECT_EQ(engine.latestTime(), 120);
}

// --- Process memory leaks --------------------------------------------------

// Eleven quiet processes of 1 to 11 GiB and one that grows by 20 MiB a
// minute from 2 GiB.
std::vector<ProcessObservation> withGrower(double growerFootprint) {
    std::vector<ProcessObservation> processes;
    for (int i = 1; i <= 11; ++i) {
        processes.push_back(process(100 + i, i * 1024 * MiB, "quiet"));
    }
    // The quotes, the line break and the %s would reveal any escaping or formatting of the name on
    // its way into the evidence. The grower has to stay the last entry, because tests edit it
    // through back().
    processes.push_back(process(42, growerFootprint, "leaky \"app\"\n%s"));
    return processes;
}

TEST(EngineProcessMemoryLeak, BeginsRefreshesAndEndsWhenTheProcessGoes) {
    InsightsEngine engine = makeEngine();
    const ProcessKey grower{42, 1000};
    // Starting at 6 GiB keeps the grower among the ten largest: at most the six quiet processes of
    // 6 to 11 GiB rank ahead of it.
    const auto footprint = [](double t) { return 6 * 1024 * MiB + 20 * MiB * t / 60; };
    std::vector<TimedChange> began;
    for (double t = 0; t <= 1200; t += 60) {
        for (auto& change : engine.ingestProcesses(processList(t, withGrower(footprint(t))))) {
            began.push_back({t, change});
        }
    }
    ASSERT_EQ(began.size(), 1u);
    // Process leaks need the same 1200 s of steady rise here as the growth of the whole system.
    EXPECT_EQ(began[0].time, 1200);
    const Finding& finding = began[0].change.finding;
    EXPECT_EQ(finding.id, (FindingID{FindingKind::processMemoryLeak, grower}));
    EXPECT_EQ(finding.severity, StatusLevel::elevated);
    EXPECT_EQ(finding.start, 0);
    const auto* leak = finding.evidence.as<FindingEvidence::Leak>();
    ASSERT_NE(leak, nullptr);
    // The name is carried as it was listed, untouched.
    EXPECT_EQ(leak->name, std::optional<std::string>("leaky \"app\"\n%s"));
    EXPECT_EQ(engine.processCadence(), InsightsEngine::ProcessCadence::baseline);

    // A renamed process: the evidence and the name follow without a change.
    auto renamed = withGrower(footprint(1260));
    renamed.back().name = "leaky-renamed";
    EXPECT_TRUE(engine.ingestProcesses(processList(1260, renamed)).empty());
    // Found by the same key in spite of the new name: a process is identified by pid and start
    // time, never by its name.
    const auto* refreshed = findActive(engine, FindingKind::processMemoryLeak, grower)
                                ->evidence.as<FindingEvidence::Leak>();
    EXPECT_EQ(refreshed->name, std::optional<std::string>("leaky-renamed"));
    EXPECT_EQ(refreshed->evidence.until, 1260);

    // The process exits; a new one gets its pid. The finding ends at the
    // reading's time and the newcomer gets a detector of its own.
    auto reused = withGrower(0);
    // The whole entry is replaced, so the 0 passed above has no effect. Same pid, but start 2000
    // instead of 1000 makes it a different process.
    reused.back() = process(42, 8 * 1024 * MiB, "newcomer", 2000);
    const Changes ended = engine.ingestProcesses(processList(1320, reused));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kind, FindingChange::Kind::ended);
    // The finding that ends still carries the old key, so a caller can tell it from the newcomer
    // that now holds pid 42.
    EXPECT_EQ(ended[0].finding.id.process, grower);
    EXPECT_EQ(ended[0].finding.end, 1320);
    EXPECT_TRUE(engine.findings().empty());
}

TEST(EngineProcessMemoryLeak, OnlyTheLargestFootprintsAreWatched) {
    // Twelve processes with ten places: the two smallest are not watched, so
    // a small process that grows steadily raises nothing until it is among
    // the ten largest.
    InsightsEngine engine = makeEngine();
    // Reaches 700 MiB at 1800, far below the 8 GiB processes that fill the ten places. The rise is
    // as steep as in the other leak tests and lasts longer than they need, so only the missing
    // place keeps it silent.
    const auto small = [](double t) { return 100 * MiB + 20 * MiB * t / 60; };
    Changes all;
    for (double t = 0; t <= 1800; t += 60) {
        std::vector<ProcessObservation> processes;
        for (int i = 1; i <= 10; ++i) {
            processes.push_back(process(100 + i, 8 * 1024 * MiB, "big"));
        }
        processes.push_back(process(7, small(t), "small"));
        processes.push_back(process(8, 1 * MiB, "tiny"));
        for (auto& change : engine.ingestProcesses(processList(t, processes))) {
            all.push_back(change);
        }
    }
    EXPECT_TRUE(all.empty());
}

TEST(EngineProcessMemoryLeak, TheLastWatchedPlaceGoesToTheRightProcess) {
    // Only a watched process can raise a leak, so the one leak that begins
    // tells who got the last place.
    struct Case {
        const char* name;
        // How many processes the engine watches, passed on as trackedFootprints. Small numbers
        // make a single place decide the result.
        int places;
        std::function<std::vector<ProcessObservation>(double)> list;
        std::int32_t leaking;
    };
    const Case cases[] = {
        {"equal footprints keep the list order", 2,
         [](double t) {
             // The constant 64 GiB process takes the first of the two places, which leaves one for
             // two processes that grow exactly alike.
             return std::vector{process(1, 64 * 1024 * MiB, "huge"),
                                process(2, leakingFootprint(t), "first"),
                                process(3, leakingFootprint(t), "second")};
         },
         2},
        {"an unknown footprint ranks last", 1,
         [](double t) {
             // Comparisons with NaN are false, so a plain sort by size cannot place such an entry
             // reliably. If it took the only place, the grower would go unwatched and no leak
             // would begin.
             return std::vector{process(1, std::nan(""), "unknown"),
                                process(2, leakingFootprint(t), "grower")};
         },
         2},
    };
    for (const Case& c : cases) {
        InsightsEngine::Configuration configuration;
        configuration.trackedFootprints = c.places;
        InsightsEngine engine(configuration, {});
        const Changes all = readEveryMinute(engine, 1200, c.list);
        // One change proves more than the right pid: in the first case a second watched grower
        // would have raised a leak as well.
        ASSERT_EQ(all.size(), 1u) << c.name;
        EXPECT_EQ(all[0].finding.id.process, (ProcessKey{c.leaking, 1000})) << c.name;
    }
}

TEST(EngineProcessMemoryLeak, AnActiveLeakKeepsItsDetectorOutsideTheTrackedSet) {
    InsightsEngine::Configuration configuration;
    configuration.trackedFootprints = 1;
    InsightsEngine engine(configuration, {});
    readEveryMinute(engine, 1200, [](double t) {
        return std::vector{process(5, leakingFootprint(t), "grower")};
    });
    // The rest of the test needs this leak to be active already, as that is what lets the grower
    // keep its detector.
    ASSERT_NE(findActive(engine, FindingKind::processMemoryLeak, ProcessKey{5, 1000}), nullptr);
    // A larger process takes the one place; the grower keeps its detector and
    // finding while listed, and its evidence still follows.
    EXPECT_TRUE(engine
                    .ingestProcesses(processList(1260, {process(6, 64 * 1024 * MiB, "huge"),
                                                        process(5, leakingFootprint(1260))}))
                    .empty());
    const Finding* active = findActive(engine, FindingKind::processMemoryLeak, ProcessKey{5, 1000});
    ASSERT_NE(active, nullptr);
    // Evidence up to 1260 shows that the detector received the reading, not merely that the
    // finding was left in place.
    EXPECT_EQ(active->evidence.as<FindingEvidence::Leak>()->evidence.until, 1260);
    // When it stops growing the finding ends on a later reading, and the
    // detector is dropped.
    Changes ended;
    // Stops at the first reading that ends something, with 4000 as a limit so that a leak that
    // never ends fails the size check instead of looping on. The footprint stays at its value for
    // 1260, 1444 MiB.
    for (double t = 1320; t <= 4000 && ended.empty(); t += 60) {
        ended = engine.ingestProcesses(processList(
            t, {process(6, 64 * 1024 * MiB, "huge"), process(5, leakingFootprint(1260))}));
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kind, FindingChange::Kind::ended);
}

TEST(EngineProcessMemoryLeak, AnEmptyListEndsEveryLeak) {
    InsightsEngine engine = makeEngine();
    // Pid 5 is listed before pid 3 in each reading, so that the order of the endings below cannot
    // simply be the list order.
    readEveryMinute(engine, 1200, [](double t) {
        return std::vector{process(5, leakingFootprint(t), "a", 1),
                           process(3, leakingFootprint(t) + MiB, "b", 1)};
    });
    ASSERT_EQ(engine.active().size(), 2u);
    // An empty list is a valid reading that says the processes are gone. It is not treated as a
    // failed reading that leaves the findings alone.
    const Changes ended = engine.ingestProcesses(processList(1260, {}));
    ASSERT_EQ(ended.size(), 2u);
    // Pruned detectors end their findings in pid order.
    EXPECT_EQ(ended[0].finding.id.process->pid, 3);
    EXPECT_EQ(ended[1].finding.id.process->pid, 5);
    EXPECT_EQ(ended[0].finding.end, 1260);
}

// --- Order, reset, cadence -------------------------------------------------

TEST(EngineFindings, OrderBySeverityThenStart) {
    InsightsEngine engine = makeEngine({AlertRule{AlertRule::Kind::batteryBelow, true, 0.05, 0}});
    // Throttling (high) from 10, a CPU anomaly (high) from 310, and a
    // critical battery alert from 400.
    for (double t = 0; t <= 40; t += 10) {
        throttledStep(engine, t);
    }
    // These times start again at 0 after the thermal updates reached 40, which the load detector
    // accepts because it has seen no reading yet. No thermal update follows, so the throttling
    // finding stays active.
    warmUp(engine, [](double) { return SystemUpdate::cpu(0.1); });
    feed(engine, 310, 370, 10, [](double) { return SystemUpdate::cpu(0.9); });
    engine.ingest(SystemUpdate::battery(0.04, true), 400);
    std::vector<FindingKind> kinds;
    for (const Finding& finding : engine.findings()) {
        kinds.push_back(finding.id.kind);
    }
    // The battery alert comes first although it started last, at 400: severity decides before
    // start. Between the two high findings the earlier start wins, 10 before 310.
    EXPECT_EQ(kinds, (std::vector<FindingKind>{FindingKind::batteryAlert, FindingKind::throttling,
                                               FindingKind::cpuAnomaly}));
}

TEST(EngineFindings, EqualSeverityAndStartOrderByKindThenProcess) {
    // Three process leaks that begin together: pid order, whatever the list
    // order.
    InsightsEngine engine = makeEngine();
    readEveryMinute(engine, 1200, [](double t) {
        // Equal footprints and times give the three leaks the same severity and start, so only the
        // process key is left to order them.
        return std::vector{process(30, leakingFootprint(t)), process(10, leakingFootprint(t)),
                           process(20, leakingFootprint(t))};
    });
    std::vector<std::int32_t> pids;
    for (const Finding& finding : engine.findings()) {
        pids.push_back(finding.id.process->pid);
    }
    EXPECT_EQ(pids, (std::vector<std::int32_t>{10, 20, 30}));
}

TEST(EngineReset, EndsEveryFindingAndStartsOver) {
    InsightsEngine engine = makeEngine(AlertRule::defaults());
    engine.ingest(SystemUpdate::battery(0.05, true), 5);
    warmUp(engine, [](double) { return SystemUpdate::cpu(0.1); });
    feed(engine, 310, 370, 10, [](double) { return SystemUpdate::cpu(0.9); });
    // The battery alert and the CPU anomaly. The default rules add no CPU alert for this load and
    // time, so two is the exact number that reset has to end.
    ASSERT_EQ(engine.active().size(), 2u);

    const Changes ended = engine.reset(500);
    ASSERT_EQ(ended.size(), 2u);
    for (const FindingChange& change : ended) {
        EXPECT_EQ(change.kind, FindingChange::Kind::ended);
        EXPECT_EQ(change.finding.end, 500);
    }
    // In the order of the findings list: both high, the earlier start first.
    EXPECT_EQ(ended[0].finding.id.kind, FindingKind::batteryAlert);
    EXPECT_TRUE(engine.active().empty());
    EXPECT_EQ(engine.latest(), InsightsEngine::Latest{});
    // Reset clears findings, readings and detectors but keeps the rules, so a caller need not pass
    // them again.
    EXPECT_EQ(engine.rules(), AlertRule::defaults());
    // Lower than any real time, so the first update after a reset moves it forward whatever its
    // time is.
    EXPECT_EQ(engine.latestTime(), -INFINITY);

    // The detectors start from warm-up again: an unusual load right away is
    // only learned.
    EXPECT_TRUE(feed(engine, 600, 900, 10, [](double) { return SystemUpdate::cpu(0.9); }).empty());
    // With nothing active, reset has nothing to report and returns an empty list.
    EXPECT_TRUE(engine.reset(1000).empty());
}

TEST(EngineProcessCadence, DetailWhileAFindingIsBuildingOrJustBegan) {
    InsightsEngine engine = makeEngine();
    EXPECT_EQ(engine.processCadence(), InsightsEngine::ProcessCadence::baseline);
    warmUp(engine, [](double) { return SystemUpdate::cpu(0.1); });
    EXPECT_EQ(engine.processCadence(), InsightsEngine::ProcessCadence::baseline);
    // A pending anomaly run asks for detail.
    engine.ingest(SystemUpdate::cpu(0.9), 940);
    // A single unusual reading is enough, long before there is a finding.
    EXPECT_EQ(engine.processCadence(), InsightsEngine::ProcessCadence::detail);
    // The run began with the reading at 940, so its 60 s are complete at 1000, the last update
    // here.
    feed(engine, 950, 1000, 10, [](double) { return SystemUpdate::cpu(0.9); });
    ASSERT_NE(findActive(engine, FindingKind::cpuAnomaly), nullptr);
    // Began at latestTime 1000: detail until 1120 (exclusive), whatever the
    // kind of update that moves the time.
    engine.ingest(SystemUpdate::lowPowerMode(false), 1119);
    EXPECT_EQ(engine.processCadence(), InsightsEngine::ProcessCadence::detail);
    engine.ingest(SystemUpdate::lowPowerMode(false), 1120);
    EXPECT_EQ(engine.processCadence(), InsightsEngine::ProcessCadence::baseline);
    // The finding is still active while the cadence is back to baseline: detail is asked for
    // because a finding is new, not because it exists.
    EXPECT_NE(findActive(engine, FindingKind::cpuAnomaly), nullptr);
}

TEST(EngineProcessCadence, PendingAlertAndThrottleRunsAskForDetail) {
    InsightsEngine engine = makeEngine(AlertRule::defaults());
    // The anomaly detector is still warming up and only learns, so the request for detail comes
    // from the pending alert run.
    engine.ingest(SystemUpdate::cpu(0.95), 10);
    EXPECT_EQ(engine.processCadence(), InsightsEngine::ProcessCadence::detail);

    InsightsEngine throttled = makeEngine();
    // An engine without rules, so no alert run can be the cause. One thermal update is enough,
    // even with no cluster known when it arrives.
    throttledStep(throttled, 10);
    EXPECT_EQ(throttled.processCadence(), InsightsEngine::ProcessCadence::detail);
}

// --- Explanation context ---------------------------------------------------

TEST(EngineExplanationContext, CulpritsCountFor180Seconds) {
    InsightsEngine engine = makeEngine();
    ProcessesObservation list =
        processList(100, {ProcessObservation{{9, 1}, "busy", 1.5, 2e9, 3.0},
                          ProcessObservation{{10, 1}, "idle", 0.0, 1e9, std::nullopt}});
    list.unreadableCPU = 0.7;
    list.endedPerMinute = 12;
    list.machineCPU = 2.4;
    list.hidesProcesses = true;
    engine.ingestProcesses(list);

    // Exactly 180 s after the list, the last moment at which it still counts.
    const ExplanationContext fresh = engine.explanationContext(280);
    ASSERT_EQ(fresh.topCPU.size(), 2u);
    EXPECT_EQ(fresh.topCPU[0].name, "busy");
    EXPECT_EQ(fresh.topCPU[0].busySince, 100);
    // Only the process with known watts is ranked here; the one without is left out rather than
    // counted as 0. It still appears in the lists for load and footprint.
    ASSERT_EQ(fresh.topWatts.size(), 1u);
    EXPECT_EQ(fresh.topWatts[0].watts, 3.0);
    ASSERT_EQ(fresh.topFootprint.size(), 2u);
    EXPECT_EQ(fresh.topFootprint[0].name, "busy");
    EXPECT_EQ(fresh.unreadableCPU, 0.7);
    EXPECT_EQ(fresh.endedPerMinute, 12);
    EXPECT_EQ(fresh.machineCPU, 2.4);
    EXPECT_TRUE(fresh.hidesProcesses);

    // One time just past the limit, 180.5 s after the list, and one before the list was read. Both
    // must leave the context as if no list had come, down to the flag for hidden processes.
    for (double now : {280.5, 99.0}) {
        const ExplanationContext stale = engine.explanationContext(now);
        EXPECT_TRUE(stale.topCPU.empty()) << now;
        EXPECT_TRUE(stale.topWatts.empty()) << now;
        EXPECT_TRUE(stale.topFootprint.empty()) << now;
        EXPECT_EQ(stale.unreadableCPU, 0) << now;
        EXPECT_EQ(stale.endedPerMinute, 0) << now;
        EXPECT_FALSE(stale.machineCPU) << now;
        EXPECT_FALSE(stale.unreadableBusySince) << now;
        EXPECT_FALSE(stale.hidesProcesses) << now;
    }
}

TEST(EngineExplanationContext, ReadingsCountUpToStaleAfterAndNeverFromTheFuture) {
    InsightsEngine engine = makeEngine();
    engine.ingest(SystemUpdate::cpu(0.4), 100);
    engine.ingest(SystemUpdate::memory(memory(3e9)), 100);
    engine.ingest(SystemUpdate::power({1, 2, 0, std::nullopt}), 100);
    engine.ingest(SystemUpdate::fans(2000), 100);
    engine.ingest(SystemUpdate::clusters({1000, 3000, 0.2}), 100);
    engine.ingest(SystemUpdate::lowPowerMode(true), 100);
    struct Case {
        double now;
        bool counts;
    };
    // Readings count from their own time up to 30 s later, both included: 130 passes, 130.5 is too
    // old, and 99 lies before the reading.
    for (const Case& c : {Case{100, true}, Case{130, true}, Case{130.5, false}, Case{99, false}}) {
        const ExplanationContext context = engine.explanationContext(c.now);
        EXPECT_EQ(context.now, c.now);
        EXPECT_EQ(context.cpuLoad.has_value(), c.counts) << c.now;
        EXPECT_EQ(context.memory.has_value(), c.counts) << c.now;
        EXPECT_EQ(context.power.has_value(), c.counts) << c.now;
        EXPECT_EQ(context.fanRPM.has_value(), c.counts) << c.now;
        EXPECT_EQ(context.clusters.has_value(), c.counts) << c.now;
        // Low Power Mode and the throttle state count whatever their age.
        EXPECT_TRUE(context.lowPowerMode);
        EXPECT_EQ(context.throttleState, ThrottleAnalyzer::State::none);
    }
}

TEST(EngineExplanation, UsesTheContextAtTheGivenTime) {
    InsightsEngine engine = makeEngine(AlertRule::defaults());
    const Changes began = engine.ingest(SystemUpdate::battery(0.05, true), 100);
    ASSERT_EQ(began.size(), 1u);
    const Explanation explanation = engine.explanation(began[0].finding, 100);
    EXPECT_EQ(explanation, Explainer::explain(began[0].finding, engine.explanationContext(100)));
    // Guards the comparison above, which two equally empty explanations would also pass.
    EXPECT_FALSE(explanation.headline.empty());
}

// --- Signposts and determinism ---------------------------------------------

TEST(EngineSignposts, EachIngestRunsInsideItsInterval) {
    // Has to exist before the first ingest, as it collects the records made during its lifetime.
    SignpostCapture capture;
    InsightsEngine engine = makeEngine();
    engine.ingest(SystemUpdate::cpu(0.2), 1);
    engine.ingestProcesses(processList(2, {process(1, 1e9)}));
    std::vector<std::string> names;
    for (const auto& record : capture.records()) {
        EXPECT_EQ(record.subsystem, "com.kestrova.quillmere.insights");
        EXPECT_EQ(record.category, "engine");
        names.push_back(record.name);
    }
    // Each call leaves two records, the opening and the closing of its interval. The pairs stand
    // side by side because the first interval closes before the second opens.
    EXPECT_EQ(names, (std::vector<std::string>{"ingest", "ingest", "ingest processes",
                                               "ingest processes"}));
}

TEST(EngineDeterminism, EqualInputsGiveEqualOutputs) {
    const auto run = [] {
        InsightsEngine engine = makeEngine(AlertRule::defaults());
        std::vector<FindingChange> all;
        const auto keep = [&](Changes changes) {
            for (auto& change : changes) {
                all.push_back(std::move(change));
            }
        };
        for (double t = 0; t <= 1500; t += 60) {
            std::vector<ProcessObservation> processes;
            for (int pid = 1; pid <= 40; ++pid) {
                // Many footprints are equal on purpose. Five pids share 6 GiB (6, 13, 20, 27, 34)
                // and six share 5 GiB, so with ten places the last five go to a group of six
                // equals. An order that depended on chance would show up here.
                processes.push_back(process(pid, (pid % 7) * 1024 * MiB + 30 * MiB * t / 60,
                                            "p" + std::to_string(pid), pid % 3));
            }
            keep(engine.ingestProcesses(processList(t, processes)));
            keep(engine.ingest(SystemUpdate::battery(0.04, true), t));
        }
        // Ends the leaks by way of the empty list, so that the order of those endings is part of
        // the comparison too.
        keep(engine.ingestProcesses(processList(1560, {})));
        keep(engine.reset(1600));
        return all;
    };
    const auto first = run();
    // Without this, two runs that both produced nothing would count as equal. The second run
    // builds an engine of its own, so no state passes between them.
    EXPECT_GT(first.size(), 2u);
    EXPECT_EQ(first, run());
}

}  // namespace
}  // namespace quillmere
