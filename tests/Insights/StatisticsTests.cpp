/*
 * Checks a time-decayed mean and variance, a bounded window of timed points, and a line fitted
 * through the median of pair slopes. Small cases have results worked out by hand; larger ones are
 * compared with a simple model: a deque for the window, std::nth_element and sorting for
 * selection, a sort-everything fit for the line. Tests of rejected input keep a copy of the object
 * and compare it afterwards, so a partial change shows too. Random data comes from fixed seeds, so
 * a failing case can be run again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <vector>

#include "Insights/EWMAStatistics.h"
#include "Insights/TheilSenEstimator.h"
#include "Insights/TrendWindow.h"
#include "tests/Insights/TheilSenReference.h"

namespace quillmere {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// MARK: - EWMAStatistics

TEST(EWMAStatisticsTests, HalfLifeIsAtLeastOneSecond) {
    // NaN must become 1 as well. Comparisons with NaN are false, so whether a clamp catches it
    // depends on how the comparison is written.
    const struct {
        double given;
        double kept;
    } cases[] = {{0.5, 1}, {1, 1}, {0, 1}, {-30, 1}, {nan, 1}, {1.5, 1.5}, {600, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(EWMAStatistics(c.given).halfLife(), c.kept);
    }
}

TEST(EWMAStatisticsTests, WeightsDecayWithElapsedTime) {
    EWMAStatistics statistics(600);
    EXPECT_TRUE(statistics.isEmpty());

    // The first sample sets the mean outright and has nothing to decay from: no spread, and no
    // time observed yet.
    statistics.update(10, 0);
    EXPECT_FALSE(statistics.isEmpty());
    EXPECT_EQ(statistics.mean(), 10);
    EXPECT_EQ(statistics.variance(), 0);
    EXPECT_EQ(statistics.observedDuration(), 0);
    EXPECT_EQ(statistics.lastTime(), 0);

    // One half-life later the old mean counts half.
    statistics.update(20, 600);
    // Old state and new sample weigh 0.5 each: the mean is 0.5 * 10 + 0.5 * 20 = 15, and both
    // values lie 5 away from it, so the variance is 25.
    EXPECT_DOUBLE_EQ(statistics.mean(), 15);
    EXPECT_DOUBLE_EQ(statistics.variance(), 25);
    EXPECT_DOUBLE_EQ(statistics.standardDeviation(), 5);
    EXPECT_EQ(statistics.observedDuration(), 600);

    // Two half-lives later the old state counts a quarter, however many
    // samples came before.
    statistics.update(15, 1800);
    // The sample equals the mean, so it adds no spread and only the decay shows: 1200 s are two
    // half-lives, and 0.25 * 25 = 6.25 is left.
    EXPECT_DOUBLE_EQ(statistics.mean(), 15);
    EXPECT_DOUBLE_EQ(statistics.variance(), 0.25 * 25);
    EXPECT_EQ(statistics.observedDuration(), 1800);
    EXPECT_EQ(statistics.lastTime(), 1800);
}

TEST(EWMAStatisticsTests, IgnoresBadSamplesWithoutChange) {
    EWMAStatistics statistics(600);
    statistics.update(10, 100);
    statistics.update(20, 700);
    // The last time is 700, so 700 itself counts as too late to learn, like the earlier times. A
    // NaN or infinity that got in would stay in the mean through later updates.
    const EWMAStatistics before = statistics;

    const struct {
        double value;
        double time;
    } cases[] = {{30, 700},   {30, 650}, {30, -1e9}, {nan, 800}, {inf, 800},
                 {-inf, 800}, {30, nan}, {30, inf},  {30, -inf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.time);
        statistics.update(c.value, c.time);
        EXPECT_EQ(statistics, before);
    }
}

TEST(EWMAStatisticsTests, NonFiniteFirstSampleLeavesItEmpty) {
    EWMAStatistics statistics(60);
    statistics.update(nan, 0);
    // A bad time must not be stored even when the value is good: after an infinite last time, no
    // finite one could count as later.
    statistics.update(1, nan);
    statistics.update(1, inf);
    EXPECT_TRUE(statistics.isEmpty());
    statistics.update(4, 10);
    EXPECT_EQ(statistics.mean(), 4);
    EXPECT_EQ(statistics.lastTime(), 10);
}

TEST(EWMAStatisticsTests, AdvanceSkipsTimeWithoutDecayOrObservation) {
    EWMAStatistics statistics(100);
    // Without a sample there is no clock to move. The update at 0 below is still taken as the
    // first, though 0 lies before 50.
    statistics.advance(50);
    EXPECT_TRUE(statistics.isEmpty());

    statistics.update(10, 0);
    statistics.advance(1000);
    EXPECT_EQ(statistics.lastTime(), 1000);
    EXPECT_EQ(statistics.mean(), 10);
    EXPECT_EQ(statistics.observedDuration(), 0);

    // Decays by one half-life (1000 to 1100), not by eleven.
    statistics.update(20, 1100);
    // The weight is 0.5, giving 15. Counted from 0, eleven half-lives would leave the old mean a
    // weight of 1/2048 and the result close to 20.
    EXPECT_DOUBLE_EQ(statistics.mean(), 15);
    EXPECT_EQ(statistics.observedDuration(), 100);

    // An update at the advanced time itself is not learned.
    statistics.advance(1200);
    statistics.update(99, 1200);
    EXPECT_DOUBLE_EQ(statistics.mean(), 15);
}

TEST(EWMAStatisticsTests, AdvanceNeverMovesTheClockBack) {
    EWMAStatistics statistics(100);
    statistics.update(10, 0);
    statistics.update(20, 100);
    // The clock stands at 100: 50 would move it back, 100 changes nothing, and the other times are
    // not finite.
    const EWMAStatistics before = statistics;
    for (const double time : {50.0, 100.0, nan, inf, -inf}) {
        SCOPED_TRACE(time);
        statistics.advance(time);
        EXPECT_EQ(statistics, before);
    }
    // The next update decays and is observed from 100 only.
    statistics.update(20, 200);
    // 100 s from before the loop and 100 s from this update; a clock moved back to 50 would have
    // given 250.
    EXPECT_EQ(statistics.observedDuration(), 200);
}

TEST(EWMAStatisticsTests, ResetKeepsHalfLife) {
    EWMAStatistics statistics(300);
    statistics.update(5, 0);
    statistics.update(9, 30);
    statistics.reset();
    // Equality with a fresh object of the same half-life covers the mean, the variance and the
    // times in one check.
    EXPECT_EQ(statistics, EWMAStatistics(300));
    EXPECT_TRUE(statistics.isEmpty());
    // A time earlier than before the reset is a first sample again.
    statistics.update(7, -10);
    EXPECT_EQ(statistics.mean(), 7);
    EXPECT_EQ(statistics.observedDuration(), 0);
}

// MARK: - TrendWindow

std::vector<TrendPoint> pointsOf(const TrendWindow& window) {
    std::vector<TrendPoint> points;
    // Offset 0 is the oldest point, so the copy is in time order even after old points have been
    // replaced.
    for (int offset = 0; offset < window.count(); ++offset) {
        points.push_back(window.point(offset));
    }
    return points;
}

TEST(TrendWindowTests, CapacityIsAtLeastTwo) {
    for (const int capacity : {1, 0, -4}) {
        SCOPED_TRACE(capacity);
        TrendWindow window(capacity, 1);
        EXPECT_EQ(window.capacity(), 2);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(window.append(i * 10, i));
        }
        // append takes the value first, while TrendPoint starts with the time: append(10, 1) is
        // stored as {1, 10}. Of the three points, the first was dropped.
        EXPECT_EQ(pointsOf(window), (std::vector<TrendPoint>{{1, 10}, {2, 20}}));
    }
}

TEST(TrendWindowTests, SpacingDecidesWhatIsTaken) {
    // Each case offers one point after a first one at 100. It is taken when time - 100 is at least
    // the spacing: 160 just passes with 60, and 100 itself passes with 0. A negative spacing is
    // used as given, so with -5 a time of 96 is taken (-4) and 94 is not (-6).
    const struct {
        double spacing;
        double time;
        bool accepted;
    } cases[] = {
        {60, 159, false}, {60, 160, true},  {60, 1e9, true},  {60, 90, false}, {60, 100, false},
        {0, 100, true},   {0, 99.9, false}, {0, 100.5, true}, {-5, 96, true},  {-5, 94, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "spacing " << c.spacing << ", time " << c.time);
        TrendWindow window(4, c.spacing);
        ASSERT_TRUE(window.append(1, 100));
        EXPECT_EQ(window.append(2, c.time), c.accepted);
        EXPECT_EQ(window.count(), c.accepted ? 2 : 1);
        EXPECT_EQ(window.last(), (c.accepted ? TrendPoint{c.time, 2} : TrendPoint{100, 1}));
    }
}

TEST(TrendWindowTests, RejectsNonFiniteWithoutChange) {
    TrendWindow window(3, 60);
    ASSERT_TRUE(window.append(5, 0));
    const TrendWindow before = window;
    // An infinite time needs a check of its own: its distance from 0 is more than 60, so the
    // spacing rule alone would take it, and no finite time could follow.
    const struct {
        double value;
        double time;
    } cases[] = {{nan, 120}, {inf, 120}, {-inf, 120}, {5, nan}, {5, inf}, {5, -inf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.time);
        EXPECT_FALSE(window.append(c.value, c.time));
        EXPECT_EQ(window, before);
    }
    // A rejected infinite time must not block later points.
    EXPECT_TRUE(window.append(6, 60));
}

TEST(TrendWindowTests, FullWindowReplacesTheOldest) {
    TrendWindow window(3, 60);
    EXPECT_TRUE(window.isEmpty());
    EXPECT_EQ(window.last(), std::nullopt);
    EXPECT_EQ(window.duration(), 0);

    window.append(1, 0);
    EXPECT_EQ(window.duration(), 0);
    window.append(2, 60);
    window.append(3, 180);
    EXPECT_EQ(window.duration(), 180);
    window.append(4, 240);

    EXPECT_EQ(window.count(), 3);
    EXPECT_EQ(window.point(0), (TrendPoint{60, 2}));
    EXPECT_EQ(pointsOf(window), (std::vector<TrendPoint>{{60, 2}, {180, 3}, {240, 4}}));
    EXPECT_EQ(window.last(), (TrendPoint{240, 4}));
    // Again 180, but now from 60 to 240: the duration follows the oldest point that is left.
    EXPECT_EQ(window.duration(), 180);
}

TEST(TrendWindowTests, MatchesAQueueOverManyAppends) {
    std::mt19937 random(7);
    for (const int capacity : {2, 3, 7, 60}) {
        SCOPED_TRACE(capacity);
        TrendWindow window(capacity, 10);
        std::deque<TrendPoint> model;
        double time = 0;
        for (int step = 0; step < 500; ++step) {
            // Steps of 0 to 29 s: about a third fall short of the spacing.
            time += static_cast<double>(random() % 30);
            const double value = static_cast<double>(random() % 1000);
            // Measured from the last accepted point, not from the last step, so short steps add
            // up: after 4, 4 and 4 s the third is taken at 12 s.
            const bool expected = model.empty() || time - model.back().time >= 10;
            ASSERT_EQ(window.append(value, time), expected);
            if (expected) {
                model.push_back({time, value});
                // The model drops its oldest point only after a new one was accepted; a rejected
                // point must not push anything out.
                if (static_cast<int>(model.size()) > capacity) {
                    model.pop_front();
                }
            }
            ASSERT_EQ(pointsOf(window), std::vector<TrendPoint>(model.begin(), model.end()));
            ASSERT_EQ(window.duration(),
                      model.size() < 2 ? 0 : model.back().time - model.front().time);
        }
    }
}

TEST(TrendWindowTests, ResetEmptiesAndAcceptsAnyTimeAgain) {
    // Five points in a window of three, so points have already been replaced before the reset. The
    // order must come out right from the first new point on.
    TrendWindow window(3, 60);
    for (int i = 0; i < 5; ++i) {
        window.append(i, i * 60.0);
    }
    window.reset();
    EXPECT_TRUE(window.isEmpty());
    EXPECT_EQ(window.count(), 0);
    EXPECT_EQ(window.last(), std::nullopt);
    EXPECT_EQ(window.duration(), 0);
    EXPECT_TRUE(window.append(9, 10));
    EXPECT_TRUE(window.append(8, 70));
    EXPECT_EQ(pointsOf(window), (std::vector<TrendPoint>{{10, 9}, {70, 8}}));
}

// MARK: - Median and selection

TEST(TheilSenSelectionTests, MedianOfSmallBuffers) {
    // An even count gives the mean of the two middle values: 1, 2, 3, 4 gives 2.5, and -1, -1, 5,
    // 5 gives 2.
    const struct {
        std::vector<double> values;
        double median;
    } cases[] = {
        {{4, 1, 3, 2}, 2.5}, {{5, 1, 3}, 3},          {{7}, 7},
        {{2, 1}, 1.5},       {{3, 3, 3, 3}, 3},       {{1, 9, 9, 9, 1}, 9},
        {{-1, -1, 5, 5}, 2}, {{0, 1e300, -1e300}, 0},
    };
    // Copied from the const table, so that median gets a buffer of its own to work in.
    for (auto c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.values));
        EXPECT_EQ(TheilSenEstimator::median(c.values), c.median);
    }
}

// Buffers of every size up to 64, drawn from a narrow range (many duplicates),
// a wide one, and in sorted, reversed and constant orders.
std::vector<std::vector<double>> selectionBuffers() {
    // Five buffers for each of 64 sizes, 320 in all. The raw generator gives the same numbers on
    // each platform, but the real distribution is up to the standard library, so the wide values
    // can differ between them.
    std::mt19937 random(42);
    std::vector<std::vector<double>> buffers;
    for (std::size_t size = 1; size <= 64; ++size) {
        std::vector<double> narrow(size);
        std::vector<double> wide(size);
        for (std::size_t i = 0; i < size; ++i) {
            // Only the values 0 to 3, so from size 5 on a buffer must contain duplicates.
            narrow[i] = static_cast<double>(random() % 4);
            wide[i] = std::uniform_real_distribution<double>(-1e6, 1e6)(random);
        }
        std::vector<double> sorted = wide;
        std::sort(sorted.begin(), sorted.end());
        std::vector<double> reversed(sorted.rbegin(), sorted.rend());
        buffers.push_back(narrow);
        buffers.push_back(wide);
        buffers.push_back(sorted);
        buffers.push_back(reversed);
        buffers.push_back(std::vector<double>(size, 2.5));
    }
    return buffers;
}

TEST(TheilSenSelectionTests, SelectAgreesWithNthElement) {
    for (const auto& original : selectionBuffers()) {
        // Tries each rank of each buffer, first and last included: 5 * (1 + ... + 64) = 10400
        // selections.
        for (std::size_t rank = 0; rank < original.size(); ++rank) {
            SCOPED_TRACE(testing::Message()
                         << testing::PrintToString(original) << " rank " << rank);
            std::vector<double> expected = original;
            std::nth_element(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(rank),
                             expected.end());
            std::vector<double> buffer = original;
            const double selected = TheilSenEstimator::select(buffer, rank);
            ASSERT_EQ(selected, expected[rank]);
            ASSERT_EQ(buffer[rank], selected);
            // select must also partition the buffer around the rank, as std::nth_element does.
            // Equal values may lie on either side, so the comparisons are not strict.
            for (std::size_t i = 0; i < rank; ++i) {
                ASSERT_LE(buffer[i], selected) << "at " << i;
            }
            for (std::size_t i = rank + 1; i < buffer.size(); ++i) {
                ASSERT_GE(buffer[i], selected) << "at " << i;
            }
            // Only reordered.
            std::sort(buffer.begin(), buffer.end());
            // std::nth_element leaves its own order, so both sides are sorted before they are
            // compared. This catches a value that was lost or written twice.
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(buffer, expected);
        }
    }
}

TEST(TheilSenSelectionTests, MedianAgreesWithSorting) {
    for (const auto& original : selectionBuffers()) {
        SCOPED_TRACE(testing::PrintToString(original));
        std::vector<double> buffer = original;
        ASSERT_EQ(TheilSenEstimator::median(buffer), reference::sortedMedian(original));
    }
}

// MARK: - Theil-Sen fit

std::optional<TheilSenEstimator::Estimate> fit(TheilSenEstimator& estimator,
                                               const std::vector<TrendPoint>& points) {
    // The estimator pulls points by index through the callback instead of taking a container.
    // Passing more points than its capacity is fine; the rest are left out.
    return estimator.estimate(static_cast<int>(points.size()),
                              [&](int i) { return points[static_cast<std::size_t>(i)]; });
}

TEST(TheilSenEstimatorTests, SmallFits) {
    using Estimate = TheilSenEstimator::Estimate;
    // Estimates list slope, intercept, concordance and count. With the outlier, six of the ten
    // pairs have slope 1, two are far above and two far below, so the median stays 1; eight pairs
    // rise, hence 0.8. With two points at time 0, only the pairs with the last point count, slopes
    // 1 and -9: their median is -4, and the residuals 0, 100 and 50 give intercept 50. A pair
    // whose time does not increase gives no slope, and without slopes there is no estimate.
    const struct {
        const char* name;
        std::vector<TrendPoint> points;
        std::optional<Estimate> estimate;
    } cases[] = {
        {"rising line", {{0, 0}, {60, 60}, {120, 120}}, Estimate{1, 0, 1, 3}},
        {"flat", {{0, 5}, {60, 5}, {120, 5}}, Estimate{0, 5, 0, 3}},
        {"falling", {{10, 8}, {20, 6}, {30, 4}}, Estimate{-0.2, 10, 0, 3}},
        {"one outlier does not move the line",
         {{0, 1}, {1, 2}, {2, 1000}, {3, 4}, {4, 5}},
         Estimate{1, 1, 0.8, 5}},
        {"pairs at one time are skipped", {{0, 0}, {0, 100}, {10, 10}}, Estimate{-4, 50, 0.5, 3}},
        {"all at one time", {{5, 1}, {5, 2}, {5, 3}}, std::nullopt},
        {"out of order only", {{10, 1}, {5, 2}}, std::nullopt},
        {"one point", {{0, 1}}, std::nullopt},
        {"no points", {}, std::nullopt},
    };
    // One estimator serves all cases, so a fit must not depend on the one before it.
    TheilSenEstimator estimator(60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto estimate = fit(estimator, c.points);
        ASSERT_EQ(estimate.has_value(), c.estimate.has_value());
        if (estimate) {
            EXPECT_DOUBLE_EQ(estimate->slope, c.estimate->slope);
            EXPECT_DOUBLE_EQ(estimate->intercept, c.estimate->intercept);
            EXPECT_DOUBLE_EQ(estimate->concordance, c.estimate->concordance);
            EXPECT_EQ(estimate->count, c.estimate->count);
        }
    }
}

TEST(TheilSenEstimatorTests, FitsOnlyTheFirstCapacityPoints) {
    for (const int capacity : {1, 2, 5}) {
        SCOPED_TRACE(capacity);
        TheilSenEstimator estimator(capacity);
        // Tracks the furthest point asked for, which must be capacity - 1: points beyond the
        // capacity are not even read.
        int highestIndex = -1;
        // Rising for the points that fit, then falling steeply.
        const auto estimate = estimator.estimate(40, [&](int i) {
            highestIndex = std::max(highestIndex, i);
            const double time = i * 10.0;
            return TrendPoint{time, i < estimator.capacity() ? time : -1e6 * time};
        });
        ASSERT_TRUE(estimate);
        // A capacity of 1 is raised to 2, the fewest points that give a slope.
        EXPECT_EQ(estimator.capacity(), std::max(capacity, 2));
        EXPECT_EQ(estimate->count, estimator.capacity());
        // Exact, because each pair divides two equal differences. A single point from the falling
        // part would put steep negative slopes among the pairs.
        EXPECT_EQ(estimate->slope, 1);
        EXPECT_EQ(highestIndex, estimator.capacity() - 1);
    }
}

// Random point sets against the sort-everything fit, on one estimator that
// is reused with every size, so that leftovers in the scratch buffers would
// show. Times repeat and go backwards; values carry outliers and ties.
TEST(TheilSenEstimatorTests, AgreesWithBruteForceOnRandomPoints) {
    constexpr int capacity = 60;
    TheilSenEstimator estimator(capacity);
    std::mt19937 random(2024);
    std::normal_distribution<double> noise(0, 50);
    for (int trial = 0; trial < 2000; ++trial) {
        // Sizes run from 0 to 74: the smallest give no estimate, and those above 60 must be cut to
        // the first 60 points in both fits.
        const auto size = static_cast<std::size_t>(random() % 75);
        // About two trials in three are ordered, with times 0, 1, 3, 4, 6 and so on from i * 3 /
        // 2, which do not repeat. The others draw times from 0 to 19, so some pairs share a time
        // and some go backwards.
        const bool ordered = random() % 3 != 0;
        // Values of 0, 1 or 2 give many ties, which have slope 0 and must not count as rising.
        const bool coarseValues = random() % 4 == 0;
        const double trend = std::uniform_real_distribution<double>(-20, 20)(random);
        std::vector<TrendPoint> points(size);
        for (std::size_t i = 0; i < size; ++i) {
            // Coarse times: many pairs share a time.
            const double time = static_cast<double>(ordered ? i * 3 / 2 : random() % 20);
            double value =
                coarseValues ? static_cast<double>(random() % 3) : trend * time + noise(random);
            // About one point in ten is thrown 1e7 up or down, far beyond the trend and the noise.
            if (random() % 10 == 0) {
                value += (random() % 2 == 0 ? 1 : -1) * 1e7;
            }
            points[i] = {time, value};
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << size << " points");
        const auto expected = reference::theilSen(points, capacity);
        const auto estimate = fit(estimator, points);
        ASSERT_EQ(estimate.has_value(), expected.has_value());
        if (expected) {
            // Slope and concordance must be equal to the last bit; only the intercept may differ
            // by a few units in the last place.
            EXPECT_EQ(estimate->slope, expected->slope);
            EXPECT_DOUBLE_EQ(estimate->intercept, expected->intercept);
            EXPECT_EQ(estimate->concordance, expected->concordance);
            EXPECT_EQ(estimate->count, expected->count);
        }
    }
}

}  // namespace
}  // namespace quillmere
