/*
 * Checks how raw samples become byte levels from 0 to 255 against a scale, and how those levels
 * turn back into fractions. A table drives WidgetTrendSeries::make through the choice of scale,
 * clamping and rounding. Separate tests cover too few samples, too many samples and the empty
 * state of the group that holds the series.
 */
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Integration/WidgetTrendSeries.h"
#include "Integration/WidgetTrends.h"

namespace quillmere {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The scale expected when the largest finite sample or the given maximum is not above zero. It
// keeps the scale positive, which the parameterised test asserts for each case.
constexpr double smallest = std::numeric_limits<double>::denorm_min();

using Levels = std::vector<std::uint8_t>;

struct SeriesCase {
    const char* name;
    std::vector<double> values;
    std::optional<double> maximum;
    Levels levels;
    double scale;
};

class TrendSeries : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(TrendSeries, LevelsAndScale) {
    const auto& c = GetParam();
    auto series = WidgetTrendSeries::make(c.values, c.maximum);
    ASSERT_TRUE(series.has_value());
    EXPECT_EQ(series->levels, c.levels);
    EXPECT_EQ(series->maximum, c.scale);
    EXPECT_GT(series->maximum, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrendSeries,
    ::testing::Values(
        SeriesCase{"FractionsOfTheMaximum", {0, 0.5, 1, 2}, 1.0, {0, 128, 255, 255}, 1.0},
        SeriesCase{"NegativeNaNAndInfinity", {-1, nan, inf}, 1.0, {0, 0, 255}, 1.0},
        SeriesCase{"NaNMaximumMeansNone", {2, 4}, nan, {128, 255}, 4.0},
        SeriesCase{"InfiniteMaximumMeansNone", {2, 4}, inf, {128, 255}, 4.0},
        SeriesCase{
            "NoMaximumUsesLargestFinite", {2, 4, inf, nan}, std::nullopt, {128, 255, 255, 0}, 4.0},
        SeriesCase{"AllZero", {0, 0, 0}, std::nullopt, {0, 0, 0}, smallest},
        SeriesCase{"NoFiniteSample", {nan, nan}, std::nullopt, {0, 0}, smallest},
        SeriesCase{"NegativeMaximum", {1, 0, -1}, -5.0, {255, 0, 0}, smallest},
        SeriesCase{"HalfRoundsUp", {0.5, 1.5 / 255}, 1.0, {128, 2}, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrendSeries, TooFewSamplesGiveNothing) {
    EXPECT_FALSE(WidgetTrendSeries::make(std::vector<double>{}, std::nullopt).has_value());
    EXPECT_FALSE(WidgetTrendSeries::make(std::vector<double>{0.5}, 1.0).has_value());
}

// With a maximum of 255 each level equals its sample, so a 1 in front proves the 0 was dropped.
TEST(TrendSeries, KeepsTheNewestSixty) {
    std::vector<double> values;
    for (int i = 0; i <= 60; ++i) {
        values.push_back(i);  // 61 samples, the oldest is 0
    }
    auto series = WidgetTrendSeries::make(values, 255.0);
    ASSERT_TRUE(series.has_value());
    ASSERT_EQ(series->levels.size(), WidgetTrends::capacity);
    EXPECT_EQ(series->levels.front(), 1);
    EXPECT_EQ(series->levels.back(), 60);
}

TEST(TrendSeries, Fractions) {
    // 51 / 255 = 0.2.
    WidgetTrendSeries series{{0, 51, 255}, 1};
    EXPECT_EQ(series.fractions(), (std::vector<double>{0, 0.2, 1}));
    EXPECT_TRUE(WidgetTrendSeries{}.fractions().empty());
}

TEST(Trends, EmptyWhenAllFourAreAbsent) {
    WidgetTrends trends;
    EXPECT_TRUE(trends.isEmpty());
    trends.power = WidgetTrendSeries{{1, 2}, 3};
    EXPECT_FALSE(trends.isEmpty());
}

}  // namespace
}  // namespace quillmere
