/*
 * Checks the arithmetic that turns state names and residencies into an average frequency and an
 * active fraction, and the cache that spares rebuilding a layout. State names are first mapped to
 * meanings with a frequency table, then the meanings are paired by position with residencies. The
 * two steps are tested apart, so the residency tests build their meanings by hand. Odd input is
 * expected to give an unknown frequency, a skipped entry or an empty optional, not an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Providers/IOReportLayoutCache.h"
#include "Providers/IOReportMath.h"

namespace quillmere {
namespace {

using Meaning = IOReportMath::StateMeaning;

// The number in a name is a zero-based index into the table, so P1 means 972 and P2 means 1284. In
// V1P3 the 1 decides and the 3 is ignored, though it would be past the table. A name that yields
// no index still counts as active, only at an unknown frequency: treating it as idle would
// understate the load.
TEST(IOReportMathTests, StateNamesMeanIdleOrActiveAtATableFrequency) {
    const std::vector<double> table = {600, 972, 1284};
    struct Case {
        const char* name;
        std::string state;
        Meaning meaning;
    };
    const Case cases[] = {
        {"idle", "IDLE", Meaning::idle()},
        {"powered down", "DOWN", Meaning::idle()},
        {"off", "OFF", Meaning::idle()},
        {"idle in lower case is no idle word", "idle", Meaning::active(std::nullopt)},
        {"the number between V and P", "V1P3", Meaning::active(972)},
        {"the number after P", "P2", Meaning::active(1284)},
        {"P0", "P0", Meaning::active(600)},
        {"a plus sign", "P+1", Meaning::active(972)},
        {"past the table", "P7", Meaning::active(std::nullopt)},
        {"nothing between V and P", "VP2", Meaning::active(std::nullopt)},
        {"V without P reads no number", "V2", Meaning::active(std::nullopt)},
        {"another shape", "ON", Meaning::active(std::nullopt)},
        {"P alone", "P", Meaning::active(std::nullopt)},
        {"negative", "P-1", Meaning::active(std::nullopt)},
        {"two signs", "P+-1", Meaning::active(std::nullopt)},
        {"trailing text", "P1a", Meaning::active(std::nullopt)},
        {"inner space", "P 1", Meaning::active(std::nullopt)},
        {"beyond 64 bits", "P99999999999999999999", Meaning::active(std::nullopt)},
        {"digits of another script", "P\xD9\xA1", Meaning::active(std::nullopt)},
        {"full-width digit", "P\xEF\xBC\x91", Meaning::active(std::nullopt)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> states = {c.state};
        EXPECT_EQ(IOReportMath::meanings(states, table), std::vector<Meaning>{c.meaning});
    }
}

// Zero, negative and NaN entries give no frequency but keep their place in the table. P3 therefore
// still finds 800 at index 3; dropping the bad entries first would shift every later state.
TEST(IOReportMathTests, OnlyPositiveTableEntriesAreFrequencies) {
    const std::vector<double> table = {0, -400, std::nan(""), 800};
    const std::vector<std::string> states = {"P0", "P1", "P2", "P3", "IDLE"};
    EXPECT_EQ(IOReportMath::meanings(states, table),
              (std::vector<Meaning>{Meaning::active(std::nullopt), Meaning::active(std::nullopt),
                                    Meaning::active(std::nullopt), Meaning::active(800),
                                    Meaning::idle()}));
    // Without a table, every state that is not idle is active at an unknown frequency.
    std::vector<Meaning> unknown(4, Meaning::active(std::nullopt));
    unknown.push_back(Meaning::idle());
    EXPECT_EQ(IOReportMath::meanings(states, {}), unknown);
}

// In the first case 50 of 100 units are active, giving 0.5, and the average is (600 × 20 + 1200 ×
// 20) / 40 = 900. The 10 units at an unknown frequency count towards the active share but not
// towards the average's divisor. When no time falls on a known frequency the average is empty, and
// when there is no time at all the fraction is 0 rather than a division by zero.
TEST(IOReportMathTests, ResidencyWeighsKnownFrequenciesAndCountsEveryActiveState) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::vector<Meaning> four = {Meaning::idle(), Meaning::active(600), Meaning::active(1200),
                                       Meaning::active(std::nullopt)};
    struct Case {
        const char* name;
        std::vector<Meaning> meanings;
        std::vector<std::int64_t> residencies;
        IOReportMath::Residency expected;
    };
    const Case cases[] = {
        {"an unknown frequency is active but not averaged", four, {50, 20, 20, 10}, {900, 0.5}},
        {"zero and negative residencies are skipped", four, {0, -5, 0, -1}, {std::nullopt, 0}},
        {"extra residencies are ignored", {Meaning::active(1000)}, {10, 90}, {1000, 1.0}},
        {"extra meanings are ignored", four, {30, 10}, {600, 0.25}},
        {"all idle", {Meaning::idle(), Meaning::idle()}, {5, 5}, {std::nullopt, 0}},
        {"only unknown frequencies", {Meaning::active(std::nullopt)}, {5}, {std::nullopt, 1.0}},
        {"sums past 64 bits neither wrap nor lose their shares",
         {Meaning::active(100), Meaning::active(300)},
         {max, max},
         {200, 1.0}},
        {"nothing", {}, {}, {std::nullopt, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = IOReportMath::residency(c.meanings, c.residencies);
        // Presence is compared first and the values only when both exist, so a mismatch is
        // reported as a failure instead of reading an empty optional.
        EXPECT_EQ(result.averageMHz.has_value(), c.expected.averageMHz.has_value());
        if (result.averageMHz && c.expected.averageMHz) {
            EXPECT_DOUBLE_EQ(*result.averageMHz, *c.expected.averageMHz);
        }
        EXPECT_DOUBLE_EQ(result.activeFraction, c.expected.activeFraction);
    }
}

// Two maximal values would still fit an unsigned 64-bit sum, but three do not, so the total needs
// a wider type or floating point. Idle time is part of the total as well, which makes the active
// share two thirds.
TEST(IOReportMathTests, ResidenciesPastSixtyFourBitsKeepTheirShares) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::vector<Meaning> meanings = {Meaning::idle(), Meaning::active(100),
                                           Meaning::active(100)};
    const std::vector<std::int64_t> residencies = {max, max, max};
    const auto result = IOReportMath::residency(meanings, residencies);
    EXPECT_DOUBLE_EQ(result.activeFraction, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(*result.averageMHz, 100);
}

// Positions are signed, and one outside the run, below zero or just past the end, gives an empty
// optional instead of reading out of bounds.
TEST(IOReportMathTests, ValueByPosition) {
    const std::vector<std::int64_t> run = {4, 5, 6};
    EXPECT_EQ(IOReportMath::value(0, run), 4);
    EXPECT_EQ(IOReportMath::value(2, run), 6);
    EXPECT_EQ(IOReportMath::value(3, run), std::nullopt);
    EXPECT_EQ(IOReportMath::value(-1, run), std::nullopt);
}

// The cache calls the builder only when the channel list differs from the one it holds, and
// otherwise returns the stored layout. The builder counts its calls, so the tests can see a
// rebuild that the returned value alone would not reveal.
TEST(IOReportMathTests, TheLayoutCacheRebuildsWhenAnyChannelDiffers) {
    using Format = IOReportChannel::Format;
    const std::vector<IOReportChannel> base = {
        {"GPU Stats", "GPU Performance States", "GPUPH", "", Format::state, {"IDLE", "P1"}},
        {"Energy Model", "", "GPU Energy", "nJ", Format::simple, {}},
    };
    IOReportLayoutCache<std::size_t> cache;
    int builds = 0;
    const auto build = [&builds](const std::vector<IOReportChannel>& channels) {
        ++builds;
        return channels.size();
    };
    EXPECT_EQ(cache.layout(base, build), 2u);
    EXPECT_EQ(cache.layout(base, build), 2u);
    EXPECT_EQ(builds, 1);

    struct Case {
        const char* name;
        std::function<void(std::vector<IOReportChannel>&)> change;
    };
    // Each case alters one property of the base list. The shortened list matches the base in every
    // channel it still has, so the comparison must also take the length into account.
    const Case cases[] = {
        {"name", [](auto& c) { c[1].name = "CPU Energy"; }},
        {"unit", [](auto& c) { c[1].unit = "mJ"; }},
        {"format", [](auto& c) { c[1].format = Format::other; }},
        {"states", [](auto& c) { c[0].states[1] = "P2"; }},
        {"one channel fewer", [](auto& c) { c.pop_back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the base again, so changes do not pile up. The cache still holds the
        // previous case's list, which differs from this one, so exactly one build is due.
        std::vector<IOReportChannel> changed = base;
        c.change(changed);
        const int before = builds;
        (void)cache.layout(changed, build);
        EXPECT_EQ(builds, before + 1);
        (void)cache.layout(changed, build);
        EXPECT_EQ(builds, before + 1);
    }
}

}  // namespace
}  // namespace quillmere
