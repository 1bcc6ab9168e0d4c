/*
 * Checks a fixed-capacity history of float values stamped in nanoseconds. Timestamps are kept as
 * whole milliseconds counted from a base, so the tests follow the base as closely as the values:
 * the first append sets it, eviction can move it, and an entry too far away makes the buffer start
 * over. Appends feed the buffer, and entry, statistics and forEach read it back with the oldest
 * entry at index 0. Misuse ends the process instead of returning an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "Core/MetricRingBuffer.h"

namespace quillmere {
namespace {

constexpr std::uint64_t ms = 1'000'000;
constexpr std::uint64_t s = 1'000 * ms;
// The first distance from the base that no longer fits: 2^32 ms, expressed in nanoseconds like the
// other constants.
constexpr std::uint64_t span = (std::uint64_t{1} << 32) * ms;

TEST(MetricRingBufferTests, KeepsTheNewestEntriesOldestFirst) {
    MetricRingBuffer buffer(3);
    for (int i = 1; i <= 4; ++i) {
        buffer.append(i * s, static_cast<float>(i));
    }
    // Four appends into three slots push out the value 1, so index 0 now means the second append.
    // An index names a position by age, not a fixed slot.
    ASSERT_EQ(buffer.count(), 3);
    EXPECT_EQ(buffer.entry(0), (MetricRingBuffer::Entry{2.0f, 2 * s}));
    EXPECT_EQ(buffer.entry(2), (MetricRingBuffer::Entry{4.0f, 4 * s}));
    EXPECT_EQ(buffer.last(), (MetricRingBuffer::Entry{4.0f, 4 * s}));
}

TEST(MetricRingBufferTests, CapacityOneHoldsOnlyTheNewest) {
    MetricRingBuffer buffer(1);
    buffer.append(5 * s, 1);
    buffer.append(6 * s, 2);
    ASSERT_EQ(buffer.count(), 1);
    EXPECT_EQ(buffer.entry(0), (MetricRingBuffer::Entry{2.0f, 6 * s}));
}

TEST(MetricRingBufferTests, TimestampsTruncateToMillisecondsFromBase) {
    MetricRingBuffer buffer(4);
    buffer.append(10 * s, 1);
    // One nanosecond short of 2 ms after the base. Truncation gives 1 ms, where rounding would
    // give 2 ms.
    buffer.append(10 * s + 1'999'999, 2);
    EXPECT_EQ(buffer.entry(1).timestamp, 10 * s + ms);
}

TEST(MetricRingBufferTests, TimestampBeforeBaseIsStoredAtBase) {
    MetricRingBuffer buffer(4);
    buffer.append(10 * s, 1);
    // One second before the base would be a negative offset. Storing it at the base keeps
    // timestamps from running backwards, at the cost of the entry's real time.
    buffer.append(9 * s, 2);
    EXPECT_EQ(buffer.entry(1).timestamp, 10 * s);
}

TEST(MetricRingBufferTests, AppendBeyondTheOffsetSpanEmptiesTheBuffer) {
    MetricRingBuffer buffer(3);
    buffer.append(1 * s, 1);
    buffer.append(2 * s, 2);
    // Exactly 2^32 ms after the newest entry, so it is out of reach even from there, and neither
    // stored entry can serve as the base.
    const std::uint64_t far = 2 * s + span;
    buffer.append(far, 3);
    ASSERT_EQ(buffer.count(), 1);
    EXPECT_EQ(buffer.base(), far);
    EXPECT_EQ(buffer.entry(0), (MetricRingBuffer::Entry{3.0f, far}));
}

TEST(MetricRingBufferTests, RebaseKeepsEntriesWithinTheSpan) {
    // Entries a day apart: the third append is beyond 2^32 ms from the base,
    // but within it from the oldest entry that survives, which becomes the base.
    MetricRingBuffer buffer(2);
    const std::uint64_t day = 86'400 * s;
    buffer.append(0, 1);
    buffer.append(40 * day, 2);
    buffer.append(80 * day, 3);
    ASSERT_EQ(buffer.count(), 2);
    EXPECT_EQ(buffer.entry(0), (MetricRingBuffer::Entry{2.0f, 40 * day}));
    EXPECT_EQ(buffer.entry(1), (MetricRingBuffer::Entry{3.0f, 80 * day}));
    // Moving the base must not shift what is read back: the surviving entry still reads as day 40
    // although its distance from the base went from 40 days to zero.
    EXPECT_EQ(buffer.base(), 40 * day);
}

TEST(MetricRingBufferTests, PartlyFilledBufferBeyondTheSpanFromItsOldestEntryStartsOver) {
    // Not full, so the oldest entry is kept and stays the base; the new entry
    // is still too far from it and the buffer starts over.
    MetricRingBuffer buffer(4);
    const std::uint64_t day = 86'400 * s;
    buffer.append(0, 1);
    buffer.append(10 * day, 2);
    buffer.append(20 * day, 3);
    buffer.append(50 * day, 4);  // 50 days > 2^32 ms (about 49.7 days)
    // Days 10 and 20 are within reach of day 50, yet they are dropped too: no later entry is tried
    // as the base once the oldest one is too far away.
    ASSERT_EQ(buffer.count(), 1);
    EXPECT_EQ(buffer.entry(0), (MetricRingBuffer::Entry{4.0f, 50 * day}));
}

TEST(MetricRingBufferTests, RemoveAllLetsTheNextAppendSetTheBase) {
    MetricRingBuffer buffer(3);
    buffer.append(100 * s, 1);
    buffer.removeAll();
    EXPECT_TRUE(buffer.isEmpty());
    // Earlier than the old base on purpose. Had the base of 100 s survived removeAll, this entry
    // would have been stored at 100 s.
    buffer.append(5 * s, 2);
    EXPECT_EQ(buffer.base(), 5 * s);
    EXPECT_EQ(buffer.entry(0).timestamp, 5 * s);
}

TEST(MetricRingBufferTests, StatisticsCoverEntriesSinceAGivenTime) {
    MetricRingBuffer buffer(5);
    for (int i = 1; i <= 5; ++i) {
        buffer.append(i * s, static_cast<float>(i));
    }
    // The fields are min, max, mean and count: 15 / 5 = 3 over five entries.
    EXPECT_EQ(buffer.statistics(0), (MetricRingBuffer::Statistics{1, 5, 3, 5}));
    EXPECT_EQ(buffer.statistics(4 * s), (MetricRingBuffer::Statistics{4, 5, 4.5f, 2}));
    // The bound is inclusive, so 4 * s above still counts the entry at 4 s, and one nanosecond
    // more leaves it out.
    EXPECT_EQ(buffer.statistics(4 * s + 1), (MetricRingBuffer::Statistics{5, 5, 5, 1}));
    // With no entry to cover there is no result at all, rather than zeros; the same holds for a
    // buffer that was never filled.
    EXPECT_FALSE(buffer.statistics(6 * s).has_value());
    EXPECT_FALSE(MetricRingBuffer(2).statistics(0).has_value());
}

TEST(MetricRingBufferTests, NaNCountsButIsNeverMinOrMax) {
    MetricRingBuffer buffer(3);
    buffer.append(1 * s, 2);
    // The NaN sits between two numbers, so min and max must skip it whether it comes after or
    // before a real value. It still enters the sum, which makes the mean NaN.
    buffer.append(2 * s, std::nanf(""));
    buffer.append(3 * s, 4);
    const auto stats = buffer.statistics(0);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->count, 3);
    EXPECT_EQ(stats->min, 2);
    EXPECT_EQ(stats->max, 4);
    EXPECT_TRUE(std::isnan(stats->mean));
}

TEST(MetricRingBufferTests, ForEachWalksOldestFirstAndStopsOnThrow) {
    MetricRingBuffer buffer(3);
    for (int i = 1; i <= 3; ++i) {
        buffer.append(i * s, static_cast<float>(i));
    }
    std::vector<float> seen;
    // The exception passes through forEach to the caller, and the entry after the throwing one is
    // not visited.
    EXPECT_THROW(buffer.forEach([&](std::uint64_t, float v) {
        seen.push_back(v);
        if (v == 2) {
            throw std::runtime_error("stop");
        }
    }),
                 std::runtime_error);
    EXPECT_EQ(seen, (std::vector<float>{1, 2}));
}

using MetricRingBufferDeathTests = ::testing::Test;

// The second case asks for index 1 with one entry in a buffer of capacity 2: the limit is the
// number of entries held, not the capacity.
TEST_F(MetricRingBufferDeathTests, ProgrammingErrorsStopTheProcess) {
    EXPECT_DEATH(MetricRingBuffer(0), "capacity must be greater than 0");
    EXPECT_DEATH(
        {
            MetricRingBuffer buffer(2);
            buffer.append(1, 1);
            (void)buffer.entry(1);
        },
        "index out of range");
}

}  // namespace
}  // namespace quillmere
