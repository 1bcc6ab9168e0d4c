/*
 * Pins the texts shown for readings: fractions as whole percents, byte counts and rates with
 * scaled units, and an en dash where there is nothing sensible to show. Tables put not-a-number,
 * infinite, huge and absent values beside ordinary ones.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Core/ValueTexts.h"

namespace quillmere {
namespace {

const std::string dash = "\xE2\x80\x93";

// Shares pass the whole: a process's CPU over several cores.
TEST(ValueTextsTests, SharesAreWholePercentsWithoutClamping) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::optional<float> fraction;
        std::string text;
    };
    // 0.426 is 42.6 percent and rounds to 43; 0.005 is half a percent and rounds up to 1. 1e30 is
    // finite, yet gives the dash as well.
    const Case cases[] = {
        {0.426f, "43%"},      {0.423f, "42%"}, {0, "0%"},   {1.5f, "150%"}, {2.5f, "250%"},
        {0.005f, "1%"},       {-0.2f, "-20%"}, {nan, dash}, {inf, dash},    {1e30f, dash},
        {std::nullopt, dash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValueTexts::share(c.fraction), c.text);
        // The bare number is the share's text less its percent sign. The dash has no sign to drop,
        // and it is three bytes long, so cutting one would leave broken UTF-8.
        const std::string number = c.text == dash ? dash : c.text.substr(0, c.text.size() - 1);
        EXPECT_EQ(ValueTexts::shareNumber(c.fraction), number);
    }
}

// Thresholds and recorded means, in double precision.
TEST(ValueTextsTests, RoundedPercentsRoundHalvesAwayFromZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double fraction;
        const char* text;
    };
    // 0.125 is exact in binary, so 12.5 is a true half: it goes to 13, and its negative to -13.
    const std::vector<Case> cases = {
        {0.9, "90%"},
        {0.1, "10%"},
        {0.125, "13%"},
        {-0.125, "-13%"},
        {0.005, "1%"},
        {0.084, "8%"},
        {0, "0%"},
        {1, "100%"},
        {12.345, "1235%"},
        // Not a fraction any reading gives: the placeholder, never garbage.
        {nan, "\xE2\x80\x93"},
        {inf, "\xE2\x80\x93"},
        {-inf, "\xE2\x80\x93"},
        {1e300, "\xE2\x80\x93"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(ValueTexts::roundedPercent(c.fraction), c.text);
    }
}

TEST(ValueTextsTests, PercentsBytesAndRatesAreDisplayValueTexts) {
    EXPECT_EQ(ValueTexts::percent(0.426f), "43%");
    // Clamped at the whole, where share gives 150% for the same input.
    EXPECT_EQ(ValueTexts::percent(1.5f), "100%");
    EXPECT_EQ(ValueTexts::percent(std::nullopt), dash);
    EXPECT_EQ(ValueTexts::bytes(1536, ByteScale::binary), "1.50 KB");
    EXPECT_EQ(ValueTexts::bytes(1500, ByteScale::decimal), "1.50 KB");
    EXPECT_EQ(ValueTexts::bytes(std::nullopt, ByteScale::binary), dash);
    EXPECT_EQ(ValueTexts::rate(1200000, ByteScale::decimal), "1.20 MB/s");
    EXPECT_EQ(ValueTexts::rate(std::nullopt, ByteScale::decimal), dash);
}

}  // namespace
}  // namespace quillmere
