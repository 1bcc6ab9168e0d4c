/*
 * Feeds known readings through a ring buffer and checks which bar levels come out: how many bars,
 * how high, and which inputs draw none. The tests share one helper that fills the buffer, and they
 * compare its levels with short worked-out lists, so rounding, clamping and the count of bars are
 * all pinned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "App/Models/SparklineLevels.h"

namespace quillmere {
namespace {

// The stamps start at 1'000'000'000 and rise with each reading, so no two are equal. The capacity
// of 300 is what the full-buffer test fills exactly.
std::unique_ptr<MetricRingBuffer> bufferOf(const std::vector<float>& values) {
    auto buffer = std::make_unique<MetricRingBuffer>(300);
    std::uint64_t t = 0;
    for (float v : values) {
        buffer->append(t += 1'000'000'000, v);
    }
    return buffer;
}

TEST(SparklineLevelsTests, LevelsOfTheNewestReadings) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> values;
        float scale;
        std::vector<std::uint8_t> levels;
    };
    // The default top level is 28, so 50 on a scale of 200 gives 0.25 * 28 = 7.
    const Case cases[] = {
        {"no readings", {}, 1, {}},
        {"one reading draws nothing", {0.5f}, 1, {}},
        {"scale 0 draws nothing", {0.5f, 0.5f}, 0, {}},
        {"negative scale draws nothing", {0.5f, 0.5f}, -1, {}},
        {"scale not a number draws nothing", {0.5f, 0.5f}, nan, {}},
        {"clamped to the top and bottom", {-1, 0, 0.5f, 1, 7}, 1, {0, 0, 14, 28, 28}},
        {"scaled", {50, 100}, 200, {7, 14}},
        {"not finite is level 0", {nan, inf, -inf, 1}, 1, {0, 0, 0, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sparklineLevels(*bufferOf(c.values), c.scale), c.levels);
    }
}

TEST(SparklineLevelsTests, OnlyTheNewestFourteenOfAFullBufferAreDrawn) {
    std::vector<float> values(300, 0.0f);
    // Indexes 286 to 299 ramp from 0/13 to 13/13.
    for (int i = 286; i < 300; ++i) {
        values[i] = static_cast<float>(i - 286) / 13.0f;
    }
    const auto levels = sparklineLevels(*bufferOf(values), 1);
    ASSERT_EQ(levels.size(), 14u);
    EXPECT_EQ(levels.front(), 0);
    EXPECT_EQ(levels.back(), 28);
    EXPECT_EQ(levels[1], 2);  // round(28 / 13)
}

TEST(SparklineLevelsTests, TheTopLevelFollowsTheBarThickness) {
    EXPECT_EQ(sparklineLevels(*bufferOf({1, 1}), 1, 24), (std::vector<std::uint8_t>{32, 32}));
}

}  // namespace
}  // namespace quillmere
