/*
 * Feeds timed byte counts to a LeakTrendDetector and checks when it reports that growth began or
 * ended, and with what evidence. The fixture holds one estimator and builds detectors that share
 * it; the parameterized suite runs a table of scripted series through them, one update per sample
 * in time order. When such a series gives a transition, the detector's window is copied out and
 * fitted again by a reference, and the two results must agree. The other tests drive single series
 * to pin exact evidence, sliding, rejected samples, reset and sharing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "Insights/LeakTrendDetector.h"
#include "tests/Insights/TheilSenReference.h"

namespace quillmere {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LeakTrendDetector, outside the unnamed one below.
void PrintTo(const LeakTrendDetector::Transition& transition, std::ostream* out) {
    const auto& e = transition.evidence;
    *out << (transition.kind == LeakTrendDetector::Transition::Kind::began ? "began" : "ended")
         << "(slope " << e.slope << ", concordance " << e.concordance << ", from " << e.from
         << ", to " << e.to << ", since " << e.since << ", until " << e.until << ")";
}

namespace {

using Configuration = LeakTrendDetector::Configuration;
using Evidence = LeakTrendDetector::Evidence;
using Kind = LeakTrendDetector::Transition::Kind;

// A double, so that products such as 20 * MiB * 119, about 2.5e9, do not overflow int.
constexpr double MiB = 1048576;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The evidence a window's points give, from the sort-everything fit.
Evidence referenceEvidence(const std::vector<TrendPoint>& points, std::size_t capacity) {
    // Needs at least two points at rising times, or there is no fit to dereference. since and
    // until come from all the points, even when capacity lets the fit use only the first of them.
    const auto fit = reference::theilSen(points, capacity);
    const double since = points.front().time;
    const double until = points.back().time;
    return {fit->slope,
            fit->concordance,
            fit->intercept + fit->slope * since,
            fit->intercept + fit->slope * until,
            since,
            until};
}

// Slope and concordance must match exactly; from and to go through a product and a sum, so they
// may differ by the few last-place units that EXPECT_DOUBLE_EQ allows.
void expectEvidence(const Evidence& actual, const Evidence& expected) {
    EXPECT_EQ(actual.slope, expected.slope);
    EXPECT_EQ(actual.concordance, expected.concordance);
    EXPECT_DOUBLE_EQ(actual.from, expected.from);
    EXPECT_DOUBLE_EQ(actual.to, expected.to);
    EXPECT_EQ(actual.since, expected.since);
    EXPECT_EQ(actual.until, expected.until);
}

std::vector<TrendPoint> pointsOf(const TrendWindow& window) {
    std::vector<TrendPoint> points;
    for (int offset = 0; offset < window.count(); ++offset) {
        points.push_back(window.point(offset));
    }
    return points;
}

class LeakTrendDetectorTests : public ::testing::Test {
protected:
    // Room for 60 points matches the default window capacity, so a fit covers the whole window.
    // make() reads this member when called, so a test that wants another estimator must replace it
    // first.
    std::shared_ptr<TheilSenEstimator> estimator = std::make_shared<TheilSenEstimator>(60);

    LeakTrendDetector make(const Configuration& configuration = Configuration::process()) {
        return LeakTrendDetector(configuration, estimator);
    }

    // A process detector that began at 1200 s on 20 MiB a minute.
    LeakTrendDetector active() {
        LeakTrendDetector detector = make();
        // Stops on the very sample that starts the finding: 1200 s is the minimum window, and 400
        // MiB exceeds the minimum growth.
        for (int k = 0; k <= 20; ++k) {
            detector.update(20 * MiB * k, 60.0 * k);
        }
        return detector;
    }
};

TEST_F(LeakTrendDetectorTests, DefaultConfigurations) {
    const struct {
        Configuration configuration;
        double minimumSlope;
    } cases[] = {
        {Configuration::process(), 10 * MiB / 60},
        {Configuration::system(), 50 * MiB / 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimumSlope);
        const Configuration& k = c.configuration;
        EXPECT_EQ(k.spacing, 60);
        EXPECT_EQ(k.capacity, 60);
        EXPECT_EQ(k.minimumWindow, 1200);
        EXPECT_EQ(k.minimumPoints, 10);
        EXPECT_DOUBLE_EQ(k.minimumSlope, c.minimumSlope);
        EXPECT_EQ(k.minimumConcordance, 0.8);
        EXPECT_EQ(k.endConcordance, 0.6);
        EXPECT_EQ(k.minimumGrowth, 256 * MiB);
    }
    EXPECT_DOUBLE_EQ(Configuration::process().minimumSlope, 174762.66666666666);
    EXPECT_DOUBLE_EQ(Configuration::system().minimumSlope, 873813.3333333333);
}

// MARK: - Scripted series

struct Scenario {
    const char* name;
    Configuration configuration;
    int samples;
    // The k-th sample: its time and bytes.
    std::function<TrendPoint(int)> sample;
    // Every transition, by the time of the sample that gives it.
    std::vector<std::pair<double, Kind>> transitions;
};

Configuration withCapacity(int capacity) {
    Configuration configuration = Configuration::process();
    configuration.capacity = capacity;
    return configuration;
}

// A flat stretch has slope 0, which is not below a minimum of 0, and 1 MiB of growth is soon
// reached. That leaves the share of rising pairs to decide when a finding ends.
Configuration agreementOnly() {
    Configuration configuration = Configuration::process();
    configuration.minimumSlope = 0;
    configuration.minimumGrowth = MiB;
    return configuration;
}

TrendPoint perMinute(int k, double bytes) {
    return {60.0 * k, bytes};
}

// The first two rows differ only in configuration: 20 MiB a minute lies between the process
// minimum of 10 and the system minimum of 50. In the third, 23 minutes give 253 MiB and 24 give
// 264, hence 1440 s. The rise that flattens after k = 30 ends at 45 samples, when 105 of 990 pairs
// do not rise. The whole window still agrees to about 0.89 there, so it is the newer samples that
// end the finding.
const Scenario scenarios[] = {
    {"SteadyGrowthBeginsOnceTheWindowIsLongEnough",
     Configuration::process(),
     120,
     [](int k) { return perMinute(k, 20 * MiB * k); },
     {{1200, Kind::began}}},
    {"SteadyGrowthBelowTheSystemSlopeNeverBegins",
     Configuration::system(),
     120,
     [](int k) { return perMinute(k, 20 * MiB * k); },
     {}},
    {"GrowthMustReachTheMinimumOverTheWindow",
     // 11 MiB a minute is steep enough, but only 24 minutes give 256 MiB.
     Configuration::process(),
     60,
     [](int k) { return perMinute(k, 11 * MiB * k); },
     {{1440, Kind::began}}},
    {"SteepButSmallGrowthNeverBegins",
     // 25 samples span 24 minutes: 10.5 MiB a minute never adds 256 MiB.
     withCapacity(25),
     120,
     [](int k) { return perMinute(k, 10.5 * MiB * k); },
     {}},
    {"WindowNeedsItsMinimumPoints",
     // Spans 1200 s with 7 samples; begins with the 10th.
     Configuration::process(),
     30,
     [](int k) {
         // At 1200 s the window is long enough and shows 600 MiB of growth, but the tenth point
         // comes only at 9 * 200 = 1800 s.
         return TrendPoint{200.0 * k, 100 * MiB * k};
     },
     {{1800, Kind::began}}},
    {"RiseThenFlatEndsWhenTheNewestHalfFlattens",
     Configuration::process(),
     120,
     [](int k) { return perMinute(k, 20 * MiB * std::min(k, 30)); },
     {{1200, Kind::began}, {2640, Kind::ended}}},
    {"EndsWhenAgreementFallsBelowTheEndShare",
     agreementOnly(),
     80,
     [](int k) { return perMinute(k, 20 * MiB * std::min(k, 20)); },
     {{1200, Kind::began}, {3240, Kind::ended}}},
    {"NoisyGrowthWithoutEnoughAgreementNeverBegins",
     // About 70 % of the pairs rise.
     Configuration::process(),
     150,
     [](int k) {
         // Within 60 samples, one raised by 3 steps stays above each later one raised by 0: the
         // trend adds at most 59 * 20 = 1180 MiB, the lost steps take 1200. Such pairs keep the
         // agreement under 0.8.
         constexpr double zigzag[] = {0, 3, 1, 2};
         return perMinute(k, 20 * MiB * k + 400 * MiB * zigzag[k % 4]);
     },
     {}},
    {"SilenceKeepsOldSamplesInTheWindow",
     // Ten samples, a pause of 41 minutes, then the same line goes on: the
     // window still spans from its oldest sample.
     Configuration::process(),
     15,
     [](int k) {
         // Before the pause the window spans 540 s. The eleventh sample stretches it to 3000 s, so
         // growth begins at once, not after another 1200 s.
         const double time = k < 10 ? 60.0 * k : 3000 + 60.0 * (k - 10);
         return TrendPoint{time, 20 * MiB * time / 60};
     },
     {{3000, Kind::began}}},
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class LeakTrendDetectorScenarios : public LeakTrendDetectorTests,
                                   public ::testing::WithParamInterface<Scenario> {};

TEST_P(LeakTrendDetectorScenarios, Transitions) {
    const Scenario& scenario = GetParam();
    LeakTrendDetector detector = make(scenario.configuration);
    std::vector<std::pair<double, Kind>> transitions;
    for (int k = 0; k < scenario.samples; ++k) {
        const TrendPoint sample = scenario.sample(k);
        if (const auto transition = detector.update(sample.value, sample.time)) {
            transitions.emplace_back(sample.time, transition->kind);
            SCOPED_TRACE(sample.time);
            // Every decision carries the whole window's fit.
            expectEvidence(transition->evidence,
                           referenceEvidence(pointsOf(detector.window()), 60));
        }
        // current() has a value exactly while the detector is active, also right after the sample
        // that ends a finding.
        ASSERT_EQ(detector.current().has_value(), detector.isActive());
    }
    EXPECT_EQ(transitions, scenario.transitions);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, LeakTrendDetectorScenarios, ::testing::ValuesIn(scenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// MARK: - Evidence

TEST_F(LeakTrendDetectorTests, BeganEvidenceOfSteadyGrowth) {
    LeakTrendDetector detector = make();
    std::optional<LeakTrendDetector::Transition> transition;
    for (int k = 0; k <= 20; ++k) {
        transition = detector.update(20 * MiB * k, 60.0 * k);
        ASSERT_EQ(transition.has_value(), k == 20);
    }
    EXPECT_EQ(transition->kind, Kind::began);
    const Evidence& evidence = transition->evidence;
    // Each pair divides 20 MiB * d by 60 * d, the same quotient and so the same rounded double;
    // the median of equal values is exact.
    EXPECT_EQ(evidence.slope, 20 * MiB / 60);  // about 349525 bytes a second
    EXPECT_EQ(evidence.concordance, 1);
    EXPECT_EQ(evidence.since, 0);
    EXPECT_EQ(evidence.until, 1200);
    EXPECT_NEAR(evidence.from, 0, 1e-3);
    EXPECT_NEAR(evidence.to - evidence.from, 400 * MiB, 1e-3);
    EXPECT_EQ(detector.current(), evidence);
}

TEST_F(LeakTrendDetectorTests, ActiveEvidenceFollowsEverySample) {
    LeakTrendDetector detector = active();
    ASSERT_TRUE(detector.isActive());
    // Sample 59 fills the 60 places; at k = 60 the sample at 0 s drops out and since becomes 60.
    // The evidence is refreshed although update reports no transition.
    for (int k = 21; k < 90; ++k) {
        ASSERT_EQ(detector.update(20 * MiB * k, 60.0 * k), std::nullopt);
        ASSERT_TRUE(detector.current());
        // Once full, the window slides: the oldest sample moves on too.
        EXPECT_EQ(detector.current()->until, 60.0 * k);
        EXPECT_EQ(detector.current()->since, 60.0 * std::max(0, k - 59));
    }
}

TEST_F(LeakTrendDetectorTests, ConcordanceAtTheEndMatchesTheCountOfRisingPairs) {
    // 21 rising samples and then f flat ones: only the pairs among the last
    // f + 1 samples do not rise.
    LeakTrendDetector detector = make(agreementOnly());
    std::optional<LeakTrendDetector::Transition> ended;
    int k = 0;
    for (; !ended && k < 80; ++k) {
        const auto transition = detector.update(20 * MiB * std::min(k, 20), 60.0 * k);
        if (transition && transition->kind == Kind::ended) {
            ended = transition;
        }
    }
    ASSERT_TRUE(ended);
    // k was raised once more after the ending update, so it counts the samples: n = 55, 34 of them
    // flat. Of 1485 pairs, 35 * 34 / 2 = 595 do not rise, which leaves 0.5993. The formula holds
    // only while no sample has left the window, up to n = 60.
    const int n = k;
    const int flat = n - 21;
    const double pairs = n * (n - 1) / 2.0;
    const double notRising = (flat + 1) * flat / 2.0;
    EXPECT_DOUBLE_EQ(ended->evidence.concordance, 1 - notRising / pairs);
    EXPECT_LT(ended->evidence.concordance, 0.6);
    // One flat sample fewer still agrees enough.
    const double before = 1 - flat * (flat - 1) / 2.0 / ((n - 1) * (n - 2) / 2.0);
    // With 54 samples, 561 of 1431 pairs do not rise: about 0.608, still above the end share.
    EXPECT_GE(before, 0.6);
}

TEST_F(LeakTrendDetectorTests, SmallerEstimatorFitsTheOldestPoints) {
    // Must come before make(), which hands the current estimator to the detector. The window
    // itself still holds 60 points.
    estimator = std::make_shared<TheilSenEstimator>(30);
    LeakTrendDetector detector = make();
    // 20 MiB a minute for the first 30 samples, 60 MiB a minute after.
    const auto bytes = [](int k) {
        return k < 30 ? 20 * MiB * k : 20 * MiB * 29 + 60 * MiB * (k - 29);
    };
    for (int k = 0; k <= 50; ++k) {
        detector.update(bytes(k), 60.0 * k);
    }
    ASSERT_TRUE(detector.isActive());
    const Evidence& evidence = *detector.current();
    EXPECT_EQ(evidence.slope, 20 * MiB / 60);
    EXPECT_EQ(evidence.since, 0);
    // The fitted points end at 1740 s, but until is the newest sample's time. to is the line
    // carried on to 3000 s, about 1000 MiB, where the sample itself is 1840 MiB.
    EXPECT_EQ(evidence.until, 3000);
    const auto fit = reference::theilSen(pointsOf(detector.window()), 30);
    EXPECT_DOUBLE_EQ(evidence.to, fit->intercept + fit->slope * 3000);
}

// MARK: - Samples that are not taken

TEST_F(LeakTrendDetectorTests, OnlyOneSampleAMinuteEntersTheWindow) {
    LeakTrendDetector detector = make();
    // Multiples of 60 from 0 to 1800 are taken, 1800 / 60 + 1 = 31 points; the others come too
    // soon after the last taken one.
    for (int t = 0; t <= 1800; t += 10) {
        const auto transition = detector.update(MiB * t, t);
        if (t % 60 != 0) {
            ASSERT_EQ(transition, std::nullopt);
        }
    }
    EXPECT_EQ(detector.window().count(), 31);
    EXPECT_EQ(detector.window().last(), (TrendPoint{1800, MiB * 1800}));
}

TEST_F(LeakTrendDetectorTests, RejectedSamplesLeaveAnActiveFindingAlone) {
    LeakTrendDetector detector = active();
    ASSERT_TRUE(detector.isActive());
    // Copies, to keep the state before the calls. The last sample was at 1200 s, so 1230 is too
    // close, 1200 repeats it and 600 goes back; the other cases are not finite.
    const Evidence evidence = *detector.current();
    const TrendWindow window = detector.window();
    const struct {
        double bytes;
        double time;
    } cases[] = {{0, 1230},    {0, 1200}, {0, 600}, {nan, 1300}, {inf, 1300},
                 {-inf, 1300}, {0, nan},  {0, inf}, {0, -inf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " at " << c.time);
        EXPECT_EQ(detector.update(c.bytes, c.time), std::nullopt);
        EXPECT_TRUE(detector.isActive());
        EXPECT_EQ(detector.current(), evidence);
        EXPECT_EQ(detector.window(), window);
    }
}

TEST_F(LeakTrendDetectorTests, ResetEmptiesTheWindowAndEndsNothing) {
    LeakTrendDetector detector = active();
    ASSERT_TRUE(detector.isActive());
    detector.reset();
    EXPECT_FALSE(detector.isActive());
    EXPECT_EQ(detector.current(), std::nullopt);
    EXPECT_TRUE(detector.window().isEmpty());
    EXPECT_EQ(detector.configuration(), Configuration::process());
    // The window fills again from scratch, from any time.
    std::optional<LeakTrendDetector::Transition> transition;
    for (int k = 0; k <= 20; ++k) {
        // These times lie before the old samples. An emptied window has no last time to compare
        // with, so they are taken, and growth begins at -3800 s.
        transition = detector.update(20 * MiB * k, 60.0 * k - 5000);
        ASSERT_EQ(transition.has_value(), k == 20);
    }
    EXPECT_EQ(transition->kind, Kind::began);
}

TEST_F(LeakTrendDetectorTests, DetectorsShareOneEstimator) {
    // Fits on one detector must not disturb another's decisions.
    LeakTrendDetector growing = make();
    LeakTrendDetector flat = make();
    // The flat detector's transitions would enter as negative times, so the single entry 1200
    // shows that only the growing one reported.
    std::vector<double> began;
    for (int k = 0; k < 60; ++k) {
        if (flat.update(500 * MiB, 60.0 * k)) {
            began.push_back(-60.0 * k);
        }
        if (growing.update(20 * MiB * k, 60.0 * k)) {
            began.push_back(60.0 * k);
        }
    }
    EXPECT_EQ(began, std::vector<double>{1200});
    // The fixture holds one reference and each of the two detectors another.
    EXPECT_EQ(estimator.use_count(), 3);
}

}  // namespace
}  // namespace quillmere
