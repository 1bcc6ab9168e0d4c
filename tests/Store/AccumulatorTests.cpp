/*
 * Feeds hand-picked readings into the bucket and minute accumulators and checks what gets closed,
 * dropped or kept open. A value lands in its series' open ten-second bucket, a process reading in
 * the one open minute; a later time, an expiry call or an explicit close moves the open one to the
 * public `closed` list. ProcessActivity::make cleans the readings first, the minutes then tally
 * them by name, and ProcessWindowSummary turns a closed minute back into sums that can be merged
 * and ranked. Times are plain seconds passed in by the tests, so no clock is involved and the
 * order of calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Store/BucketAccumulator.h"
#include "Store/ProcessActivity.h"
#include "Store/ProcessMinuteAccumulator.h"
#include "Store/ProcessWindowSummary.h"

namespace quillmere {
namespace {

// --- Ten-second buckets ---

TEST(BucketAccumulatorTests, ValuesRollIntoTenSecondBuckets) {
    BucketAccumulator buckets(1, 0);
    buckets.add(0, 1.0f, 100.0);
    buckets.add(0, 3.0f, 104.9);
    buckets.add(0, 2.0f, 109.99);
    EXPECT_TRUE(buckets.closed.empty());
    // 109.99 still floors to 100, but 110.0 is the first time outside that bucket, so this add
    // closes it as a side effect.
    buckets.add(0, 5.0f, 110.0);
    ASSERT_EQ(buckets.closed.size(), 1u);
    // After series and start come minimum, maximum, sum and count: 1, 3 and 2 give 1, 3, 6 and 3.
    EXPECT_EQ(buckets.closed[0], (ClosedBucket{0, 100, 1.0f, 3.0f, 6.0, 3}));
    EXPECT_EQ(buckets.openBucket(0), (ClosedBucket{0, 110, 5.0f, 5.0f, 5.0, 1}));
}

TEST(BucketAccumulatorTests, NegativeTimesFloor) {
    BucketAccumulator buckets(1, 0);
    // -0.5 / 10 floors to -1, which gives the start -10. Truncating towards zero would put the
    // value in bucket 0 and make that one twenty seconds wide.
    buckets.add(0, 1.0f, -0.5);
    EXPECT_EQ(buckets.openBucket(0)->start, -10);
}

TEST(BucketAccumulatorTests, LateValuesAreDropped) {
    BucketAccumulator buckets(1, 0);
    buckets.add(0, 1.0f, 100);
    buckets.add(0, 2.0f, 110);  // closes 100
    buckets.add(0, 9.0f, 105);  // late for the closed bucket
    buckets.add(0, 9.0f, 95);   // earlier than the open one
    EXPECT_EQ(buckets.closed.size(), 1u);
    EXPECT_EQ(buckets.openBucket(0)->count, 1);
    EXPECT_EQ(buckets.openBucket(0)->sum, 2.0);
}

TEST(BucketAccumulatorTests, BucketsExpireTwentySecondsAfterTheirStart) {
    BucketAccumulator buckets(2, 0);
    buckets.add(0, 1.0f, 100);
    buckets.add(1, 1.0f, 105);
    // The limit is the bucket's start plus 20, not the time of the last value: 100 and 105 both
    // sit in bucket 100, so both series close at 120.0 and neither at 119.9.
    buckets.closeExpired(119.9);
    EXPECT_TRUE(buckets.closed.empty());
    // NaN compares false with any limit, so the expiry test has to be written in a way that leaves
    // the buckets open.
    buckets.closeExpired(std::nan(""));
    EXPECT_TRUE(buckets.closed.empty());
    buckets.closeExpired(120.0);
    ASSERT_EQ(buckets.closed.size(), 2u);
    // Once closed, a value for that bucket is late.
    buckets.add(0, 1.0f, 101);
    EXPECT_FALSE(buckets.openBucket(0));
}

TEST(BucketAccumulatorTests, CloseAllGoesSeriesBySeries) {
    // Series 2 comes first and has the earlier start, so the order of the result shows that
    // closeAll goes by series index and not by arrival or time. Series 1 got no value and leaves
    // nothing.
    BucketAccumulator buckets(3, 8);
    buckets.add(2, 1.0f, 100);
    buckets.add(0, 1.0f, 130);
    buckets.closeAll();
    ASSERT_EQ(buckets.closed.size(), 2u);
    EXPECT_EQ(buckets.closed[0].series, 0);
    EXPECT_EQ(buckets.closed[1].series, 2);
}

TEST(BucketAccumulatorTests, DropOldestIsBounded) {
    BucketAccumulator buckets(1, 0);
    // Adds at 0, 10, 20 and 30 close the buckets 0, 10 and 20 and leave 30 open.
    for (int t = 0; t < 40; t += 10) {
        buckets.add(0, 1.0f, t);
    }
    ASSERT_EQ(buckets.closed.size(), 3u);
    buckets.dropOldest(0);
    EXPECT_EQ(buckets.closed.size(), 3u);
    buckets.dropOldest(1);
    EXPECT_EQ(buckets.closed.front().start, 10);
    // Two buckets are left, so a request for five has to stop at the end of the list.
    buckets.dropOldest(5);
    EXPECT_TRUE(buckets.closed.empty());
}

TEST(BucketAccumulatorTests, UnrepresentableTimesAreDropped) {
    BucketAccumulator buckets(1, 0);
    buckets.add(0, 1.0f, std::nan(""));
    // Finite, but far beyond a 64-bit integer. Converting such a double to an integer is undefined
    // in C++, so the value has to go before a bucket start is computed.
    buckets.add(0, 1.0f, 1e300);
    buckets.add(0, 1.0f, -INFINITY);
    EXPECT_FALSE(buckets.openBucket(0));
    EXPECT_TRUE(buckets.closed.empty());
}

// --- Process activity ---

TEST(ProcessActivityTests, NamesAreNormalised) {
    // What counts is the part after the last slash, with white space stripped from both ends; if
    // nothing is left, there is no activity. Two bad bytes give two replacement characters, not
    // one.
    const struct {
        std::string in;
        std::optional<std::string> out;
    } cases[] = {
        {"/Applications/Mail.app/Contents/MacOS/Mail", "Mail"},
        {"  Safari\n", "Safari"},
        {"kworker/", std::nullopt},
        {" \t\n ", std::nullopt},
        {"", std::nullopt},
        {std::string(70, 'a'), std::string(64, 'a')},
        {"\xc2\xa0name\xe3\x80\x80", "name"},
        {"bad\xff\xfe", "bad\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        const auto activity = ProcessActivity::make(c.in, 1, 1, 1);
        EXPECT_EQ(activity ? std::optional(activity->name) : std::nullopt, c.out) << c.in;
    }
}

// The limit counts characters as a reader sees them, not bytes or code points. The ZWJ family
// takes 18 bytes but fills one place, so 64 of them keep 1152 bytes.
TEST(ProcessActivityTests, LongNamesKeepTheirFirst64WholeCharacters) {
    // Each name is one character repeated 70 times; the first 64 stay whole.
    const struct {
        const char* label;
        std::string character;
        std::string kept;  // what one character becomes, when not itself
    } cases[] = {
        {"ASCII", "a", ""},
        {"two-byte letter", "\xce\xb1", ""},
        {"e and a combining acute", "e\xcc\x81", ""},
        {"a and two combining marks", "a\xcc\x88\xcc\xa3", ""},
        {"Devanagari consonant and vowel sign", "\xe0\xa4\x95\xe0\xa4\xbf", ""},
        {"Thai consonant and sara am", "\xe0\xb8\x81\xe0\xb8\xb3", ""},
        {"Hangul jamo syllable", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", ""},
        {"flag of two regional indicators", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", ""},
        {"keycap", "1\xef\xb8\x8f\xe2\x83\xa3", ""},
        {"emoji ZWJ family",
         "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", ""},
        {"emoji with skin tone and ZWJ",
         "\xf0\x9f\x91\xa9\xf0\x9f\x8f\xbd\xe2\x80\x8d\xf0\x9f\x92\xbb", ""},
        {"invalid byte", "\xff", "\xef\xbf\xbd"},
        {"cut-off sequence", "\xe0\xa4", "\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name;
        std::string expected;
        for (int i = 0; i < 70; ++i) {
            name += c.character;
            if (i < 64) {
                // An empty `kept` means the character survives unchanged. The cut-off sequence is
                // two bytes but becomes one replacement character, so it also fills one place.
                expected += c.kept.empty() ? c.character : c.kept;
            }
        }
        const auto activity = ProcessActivity::make(name, 0, 0, 0);
        ASSERT_TRUE(activity);
        EXPECT_EQ(activity->name, expected);
    }
    // 63 letters, then an e with a combining accent: the accent is not cut off.
    const std::string accented = std::string(63, 'a') + "e\xcc\x81" + "zzz";
    // The 64th character is three bytes long, so the kept name has 66 bytes. A cut after 64 bytes
    // or 64 code points would leave a bare e.
    EXPECT_EQ(ProcessActivity::make(accented, 0, 0, 0)->name, std::string(63, 'a') + "e\xcc\x81");
}

TEST(ProcessActivityTests, UsageIsNeverNegativeOrNotANumber) {
    // A bad rate becomes 0 while the activity and its footprint are kept. A NaN let through would
    // turn any sum it is added to into NaN.
    for (const float bad : {-3.0f, NAN, INFINITY, -INFINITY}) {
        const auto activity = ProcessActivity::make("p", bad, bad, 7);
        EXPECT_EQ(activity->cpu, 0);
        EXPECT_EQ(activity->watts, 0);
        EXPECT_EQ(activity->footprint, 7u);
    }
    EXPECT_EQ(ProcessActivity::make("p", 0.5f, 2.0f, 0)->cpu, 0.5f);
}

// --- Process minutes ---

ProcessActivity process(const std::string& name, float cpu, float watts = 0,
                        std::uint64_t footprint = 0) {
    // The optional is dereferenced without a check, so callers must pass a name that survives
    // normalising.
    return *ProcessActivity::make(name, cpu, watts, footprint);
}

TEST(ProcessMinuteTests, FootprintsAddWithinAReadingAndPeakAcrossReadings) {
    ProcessMinuteAccumulator minutes;
    // Two entries with one name in one call belong to the same reading: CPU adds to 1.0 and
    // footprint to 150. The next reading has 120, so the peak stays at 150.
    minutes.add({process("a", 0.5f, 0, 100), process("a", 0.5f, 0, 50)}, 120);
    minutes.add({process("a", 0.1f, 0, 120)}, 150);
    minutes.closeCurrent();
    ASSERT_EQ(minutes.closed.size(), 1u);
    const auto& minute = minutes.closed[0];
    EXPECT_EQ(minute.start, 120);
    EXPECT_EQ(minute.samples, 2);
    ASSERT_EQ(minute.entries.size(), 1u);
    EXPECT_EQ(minute.entries[0].footprint, 150u);
    // The divisor is the two readings, not the three entries. 0.1f stays a float so that the
    // expected value carries the same rounding.
    EXPECT_DOUBLE_EQ(minute.entries[0].cpu, (1.0 + 0.1f) / 2);
}

TEST(ProcessMinuteTests, MinutesCloseOnTheNextMinuteOrAfterTheirGrace) {
    ProcessMinuteAccumulator minutes;
    for (const double t : {120.0, 150.0, 179.9}) {
        minutes.add({process("a", 1)}, t);
    }
    EXPECT_TRUE(minutes.closed.empty());
    // The minute ends at 180 and has fifteen seconds of grace, so 194.9 leaves it open and 195.0
    // closes it.
    minutes.closeExpired(194.9);
    EXPECT_TRUE(minutes.closed.empty());
    minutes.closeExpired(195.0);
    ASSERT_EQ(minutes.closed.size(), 1u);
    EXPECT_EQ(minutes.closed[0].samples, 3);

    minutes.add({process("a", 1)}, 121);  // late for the closed minute
    EXPECT_FALSE(minutes.start());
    minutes.add({process("a", 1)}, 180);
    minutes.add({process("a", 1)}, 60);  // earlier than the open minute
    EXPECT_EQ(minutes.samples(), 1);
    minutes.add({process("a", 1)}, 240);
    EXPECT_EQ(minutes.closed.size(), 2u);
}

TEST(ProcessMinuteTests, AMinuteWithoutReadingsLeavesNoTrace) {
    ProcessMinuteAccumulator minutes;
    minutes.closeCurrent();
    EXPECT_TRUE(minutes.closed.empty());
    EXPECT_FALSE(minutes.currentMinute());
}

TEST(ProcessMinuteTests, KeepsTheTopFiveByCPUPlusTheTopThreeByEnergyAndMemory) {
    ProcessMinuteAccumulator::Tallies tallies;
    for (int i = 0; i < 8; ++i) {
        // CPU runs from 0.1 for p0 to 0.8 for p7, so the five highest are p7 down to p3.
        tallies["p" + std::to_string(i)] = {0.1 * (i + 1), 0, 0};
    }
    tallies["p0"].watts = 5;           // low CPU, top energy
    tallies["quiet"] = {0, 0.005, 0};  // below both thresholds, no footprint
    tallies["big"] = {0, 0, 1 << 30};  // only memory
    const auto entries = ProcessMinuteAccumulator::entries(tallies, 1);
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.name);
    }
    // p0 gets in by energy and big by memory. p1 and p2 miss the CPU cut and have neither energy
    // nor memory to bring them back.
    EXPECT_EQ(names, (std::vector<std::string>{"p7", "p6", "p5", "p4", "p3", "p0", "big"}));
    // The sample count is the divisor of the averages, so 0 gives an empty list instead of a
    // division by zero.
    EXPECT_TRUE(ProcessMinuteAccumulator::entries(tallies, 0).empty());
}

TEST(ProcessMinuteTests, TiesGoByName) {
    ProcessMinuteAccumulator::Tallies tallies{{"b", {0.5, 0, 0}}, {"a", {0.5, 0, 0}}};
    const auto entries = ProcessMinuteAccumulator::entries(tallies, 1);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a");
}

// --- Window summaries and rankings ---

TEST(ProcessWindowSummaryTests, MinutesTurnBackIntoSumsAndMerge) {
    // A minute holds averages, so fromMinute multiplies by its 4 samples: 0.5 becomes 2.0 and 1.0
    // becomes 4.0. The footprint stays a peak, and the tally's last number counts the minutes in
    // which the name appeared.
    ProcessMinute minute{60, 4, {{"a", 0.5, 1.0, 100}, {"b", 0.25, 0, 300}}};
    auto summary = ProcessWindowSummary::fromMinute(minute);
    EXPECT_EQ(summary.samples, 4);
    EXPECT_EQ(summary.minutes, 1);
    EXPECT_EQ(summary.tallies["a"], (ProcessWindowSummary::Tally{2.0, 4.0, 100, 1}));

    // Adds 1.0 * 2 to the CPU sum, giving 4.0, while the footprint keeps the larger of 100 and 50.
    summary.merge(ProcessWindowSummary::fromMinute({120, 2, {{"a", 1.0, 0, 50}}}));
    EXPECT_EQ(summary.samples, 6);
    EXPECT_EQ(summary.minutes, 2);
    EXPECT_EQ(summary.tallies["a"], (ProcessWindowSummary::Tally{4.0, 4.0, 100, 2}));
    const auto before = summary;
    summary.merge(ProcessWindowSummary::empty());
    EXPECT_EQ(summary, before);
}

TEST(ProcessWindowSummaryTests, TopRanksByTheChosenValue) {
    ProcessWindowSummary summary;
    summary.samples = 2;
    summary.minutes = 1;
    summary.tallies = {{"b", {1.0, 0, 10, 1}}, {"a", {1.0, 4.0, 30, 1}}, {"c", {0.5, 2.0, 20, 1}}};
    const auto top = [&](ProcessRanking ranking, std::int64_t limit) {
        std::vector<std::string> names;
        for (const auto& entry : summary.top(ranking, limit)) {
            names.push_back(entry.name);
        }
        return names;
    };
    EXPECT_EQ(top(ProcessRanking::cpu, 5), (std::vector<std::string>{"a", "b", "c"}));
    // b has no energy at all and is left out instead of being listed with 0.
    EXPECT_EQ(top(ProcessRanking::energy, 5), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(top(ProcessRanking::memory, 2), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(top(ProcessRanking::cpu, 0).empty());
    // A negative limit must not reach an unsigned size, where it would become a huge number.
    EXPECT_TRUE(top(ProcessRanking::cpu, -1).empty());
    // Entries hold averages again: 1.0 / 2 samples is 0.5 and 4.0 / 2 is 2.0. The name decides the
    // CPU tie between a and b.
    EXPECT_EQ(summary.top(ProcessRanking::cpu, 1)[0], (ProcessHistoryEntry{"a", 0.5, 2.0, 30, 1}));
    EXPECT_TRUE(ProcessWindowSummary::empty().top(ProcessRanking::cpu, 5).empty());
    EXPECT_TRUE(ProcessWindowSummary::empty().isEmpty());
}

TEST(ProcessRankingTests, RawValuesRoundTrip) {
    for (const auto ranking : allProcessRankings) {
        EXPECT_EQ(processRanking(rawValue(ranking)), ranking);
    }
    EXPECT_EQ(rawValue(ProcessRanking::energy), "energy");
    EXPECT_EQ(processRanking("power"), std::nullopt);
}

}  // namespace
}  // namespace quillmere
