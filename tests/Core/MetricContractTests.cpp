/*
 * Pins down the small types that metric code relies on: errors, identifiers, readings, providers
 * and the clock. A provider either returns a sample or throws an error, and a reading carries one
 * of the two onward, with a timestamp only beside a sample. Two tiny providers cover both ways of
 * rebaselining, and static assertions check the provider concept while this compiles.
 */
#include <gtest/gtest.h>

#include <thread>
#include <unordered_set>

#include "Core/MetricID.h"
#include "Core/MetricProvider.h"
#include "Core/MetricReading.h"
#include "Core/MonotonicClock.h"

namespace quillmere {
namespace {

// Both parts count: the same kind with another reason differs, and so does another kind.
TEST(MetricErrorTests, EqualityComparesKindAndReason) {
    const auto a = MetricError::unavailable("No sensors on this computer.");
    EXPECT_EQ(a, MetricError::unavailable("No sensors on this computer."));
    EXPECT_NE(a, MetricError::unavailable("Something else."));
    EXPECT_NE(a, MetricError::notReady());
    EXPECT_EQ(MetricError::notReady(), MetricError::notReady());
    EXPECT_NE(MetricError::unavailable(""), MetricError::notReady());
}

TEST(MetricIDTests, IdentifiersFromTheSameNameAreEqualAndHashAlike) {
    // Assembled at run time, so its characters do not share storage with the constant. Comparing
    // or hashing the address instead of the characters would fail here.
    const std::string built = std::string("cp") + "u";
    const MetricID runtime(built);
    EXPECT_EQ(runtime, MetricID::cpu);
    // Hashed containers need equal keys to have equal hashes; otherwise a lookup with a run-time
    // identifier would miss the entry stored under the constant.
    EXPECT_EQ(std::hash<MetricID>{}(runtime), std::hash<MetricID>{}(MetricID::cpu));
    EXPECT_EQ(MetricID::diskAvailable.description(), "disk-available");
    EXPECT_NE(MetricID::disk, MetricID::diskAvailable);
}

TEST(MetricIDTests, TheThirteenConstantsHaveDistinctNames) {
    // Listed by hand, so a new constant is covered only once it is added here.
    const MetricID all[] = {MetricID::cpu,          MetricID::selfUsage, MetricID::memory,
                            MetricID::network,      MetricID::battery,   MetricID::processes,
                            MetricID::cpuClusters,  MetricID::gpu,       MetricID::power,
                            MetricID::thermal,      MetricID::sensors,   MetricID::disk,
                            MetricID::diskAvailable};
    // The set drops equal identifiers, so two constants sharing a name would leave it smaller than
    // the array.
    std::unordered_set<MetricID> unique(std::begin(all), std::end(all));
    EXPECT_EQ(unique.size(), std::size(all));
}

// The transform turns an int into a double, so the mapped reading has a different sample type
// while its timestamp is carried over unchanged.
TEST(MetricReadingTests, MapKeepsTimestampOfValues) {
    const auto reading = MetricReading<int>::value(21, 1234);
    const auto mapped = reading.map([](const int& v) { return v * 2.0; });
    ASSERT_NE(mapped.sample(), nullptr);
    EXPECT_EQ(*mapped.sample(), 42.0);
    EXPECT_EQ(mapped.timestamp(), 1234u);
}

TEST(MetricReadingTests, MapPassesUnavailableThroughWithoutCallingTransform) {
    const auto error = MetricError::unavailable("Memory statistics are not available.");
    const auto reading = MetricReading<int>::unavailable(error);
    bool called = false;
    const auto mapped = reading.map([&](const int& v) {
        called = true;
        return v;
    });
    EXPECT_FALSE(called);
    // Asserted before the dereference below; a failure must end the test rather than read through
    // null.
    ASSERT_NE(mapped.error(), nullptr);
    EXPECT_EQ(*mapped.error(), error);
    EXPECT_EQ(mapped.sample(), nullptr);
    EXPECT_FALSE(mapped.timestamp().has_value());
}

// Has no rebaseline of its own, which sends rebaselineProvider to its default.
struct FailingProvider {
    using Sample = int;
    static constexpr MetricID id = MetricID::thermal;
    int calls = 0;
    int sample() {
        // Counted before the throw, so failed attempts are visible to the test.
        ++calls;
        throw MetricError::unavailable("Thermal state is not available.");
    }
};

// Separate counters tell whether its own rebaseline ran or the default took a sample instead.
struct SelfRebaselining {
    using Sample = int;
    static constexpr MetricID id = MetricID::network;
    int samples = 0;
    int rebaselines = 0;
    int sample() { return ++samples; }
    void rebaseline() { ++rebaselines; }
};

// The first line shows that rebaseline is optional for a provider, the last that an unrelated type
// makes the concept false instead of breaking the build.
static_assert(MetricProvider<FailingProvider>);
static_assert(MetricProvider<SelfRebaselining>);
static_assert(!MetricProvider<int>);

// The default takes one sample and discards the outcome. Were the error to escape, the exception
// would fail this test before the count is checked.
TEST(MetricProviderTests, DefaultRebaselineSamplesOnceAndSwallowsTheError) {
    FailingProvider provider;
    rebaselineProvider(provider);
    EXPECT_EQ(provider.calls, 1);
}

TEST(MetricProviderTests, OwnRebaselineReplacesTheDefault) {
    SelfRebaselining provider;
    rebaselineProvider(provider);
    EXPECT_EQ(provider.rebaselines, 1);
    EXPECT_EQ(provider.samples, 0);
}

TEST(MonotonicClockTests, NeverDecreases) {
    std::uint64_t previous = MonotonicClock::now();
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t now = MonotonicClock::now();
        // Equal readings are allowed, since two calls may fall within one step of the clock.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

}  // namespace
}  // namespace quillmere
