/*
 * Pins down the catalogue of recorded metrics: which series exist, in what order, and how a sample
 * turns into their values. The key tests compare the catalogue with a literal table, the extractor
 * tests feed hand-made samples through each entry's extractors, and the transition tests replay
 * sequences of conditions. A missing value is an empty optional that keeps its place, so positions
 * in a result always match the entry's series. No scheduler or recorder takes part; the functions
 * are called directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Recording/RecordedMetric.h"
#include "App/Recording/RecordedMetricCatalog.h"
#include "App/Recording/RecordedSeries.h"

namespace quillmere {

// GoogleTest finds this by argument-dependent lookup and uses it to print keys when a comparison
// fails. It therefore has to stand in the namespace itself and not in the unnamed one below, where
// that lookup would not find it.
void PrintTo(const SeriesKey& key, std::ostream* os) {
    *os << key.metric << "/" << key.field << "/" << key.label << " (" << key.unit << ", "
        << key.scale << ")";
}

namespace {

using C = RecordedMetricCatalog;

// The stored history and every reader of it rely on these exact keys, in
// this order: a key's position is its handle in the recorder.
const std::vector<SeriesKey> expectedKeys = {
    {"cpu", "total", "", "fraction", 0.0001},
    {"cpu", "user", "", "fraction", 0.0001},
    {"cpu", "system", "", "fraction", 0.0001},
    {"cpu-clusters", "active", "performance", "fraction", 0.0001},
    {"cpu-clusters", "active", "efficiency", "fraction", 0.0001},
    {"memory", "used", "", "bytes", 1.0},
    {"memory", "compressed", "", "bytes", 1.0},
    {"memory", "pressure", "", "level", 1.0},
    {"network", "in", "", "bytes/s", 1.0},
    {"network", "out", "", "bytes/s", 1.0},
    {"power", "cpu", "", "watts", 0.001},
    {"power", "gpu", "", "watts", 0.001},
    {"power", "system", "", "watts", 0.001},
    {"thermal", "pressure", "", "level", 1.0},
    {"gpu", "active", "", "fraction", 0.0001},
    {"disk", "read", "", "bytes/s", 1.0},
    {"disk", "write", "", "bytes/s", 1.0},
    {"disk", "free", "startup", "bytes", 1.0},
    {"battery", "charge", "", "fraction", 0.0001},
};

// Runs the catalogue with and without a battery against the same table. The battery row is the
// last one, so the shorter list is simply the first 18 of the 19 rows, and no other key changes
// its position between the two kinds of machine.
TEST(RecordedMetricCatalogTests, JoinedKeysFollowTheTableRowByRow) {
    for (bool hasBattery : {false, true}) {
        SCOPED_TRACE(hasBattery ? "with a battery" : "without a battery");
        const auto metrics = RecordedMetric::catalog(hasBattery);
        EXPECT_EQ(metrics.size(), hasBattery ? 9u : 8u);
        const auto keys = RecordedMetric::joinedKeys(metrics);
        const std::size_t expectedCount = hasBattery ? 19 : 18;
        // Has to stop the test on a mismatch, since the loop below indexes keys up to the expected
        // count.
        ASSERT_EQ(keys.size(), expectedCount);
        for (std::size_t i = 0; i < expectedCount; ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            EXPECT_EQ(keys[i], expectedKeys[i]);
        }
    }
}

// Checks how the flat table is divided among the entries, which the joined list cannot show:
// moving a series from one entry to its neighbour would leave that list unchanged.
TEST(RecordedMetricCatalogTests, EntriesKeepTheirSeriesInTableOrder) {
    const auto metrics = RecordedMetric::catalog(true);
    // Number of series in each entry, in catalogue order; they add up to the 19 rows of the table.
    const std::vector<std::size_t> seriesPerEntry = {3, 2, 3, 2, 3, 1, 1, 3, 1};
    // Runs on across the entries and does not restart, so entry 2, for example, begins at row 3.
    std::size_t row = 0;
    for (std::size_t entry = 0; entry < metrics.size(); ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry + 1));
        ASSERT_EQ(metrics[entry].keys.size(), seriesPerEntry[entry]);
        for (const SeriesKey& key : metrics[entry].keys) {
            EXPECT_EQ(key, expectedKeys[row++]);
        }
        // An entry must carry a callable start function, or there would be no way to run its loop.
        EXPECT_TRUE(metrics[entry].start);
    }
}

// Runs every extractor of an entry over one sample: key → value.
template <class Sample>
std::vector<std::optional<float>> extract(const std::vector<SeriesExtractor<Sample>>& extractors,
                                          const Sample& sample) {
    // Results come in extractor order, and a missing value is kept as an empty optional instead of
    // being left out, so that a gap cannot shift later values onto the wrong series.
    std::vector<std::optional<float>> values;
    for (const auto& extractor : extractors) {
        values.push_back(extractor.value(sample));
    }
    return values;
}

using Values = std::vector<std::optional<float>>;
constexpr std::nullopt_t none = std::nullopt;

CPUCluster cluster(CoreKind kind, double residency) {
    CPUCluster c;
    c.kind = kind;
    c.activeResidency = residency;
    return c;
}

// Super and performance clusters both feed the performance series: 1.0 and 0.5 give 0.75. Two
// efficiency clusters at 0.2 and 0.4 give 0.3. Unknown clusters are left out of both means, so the
// one at 1.0 does not raise the 0.1 beside it. A kind with no cluster gives no value, which
// differs from a value of zero.
TEST(RecordedMetricCatalogTests, ClusterSeriesAreMeansPerClusterOfTheirKinds) {
    struct Case {
        const char* name;
        std::vector<CPUCluster> clusters;
        // In the order of the two series of the entry, not in the order of the clusters.
        Values expected;  // performance, efficiency
    } cases[] = {
        {"a super and a performance cluster average; no efficiency cluster gives nothing",
         {cluster(CoreKind::superCore, 1.0), cluster(CoreKind::performance, 0.5)},
         {0.75f, none}},
        {"each cluster counts once, unknown clusters for neither",
         {cluster(CoreKind::efficiency, 0.2), cluster(CoreKind::efficiency, 0.4),
          cluster(CoreKind::unknown, 1.0), cluster(CoreKind::performance, 0.1)},
         {0.1f, 0.3f}},
        {"only unknown clusters", {cluster(CoreKind::unknown, 0.9)}, {none, none}},
        {"no clusters", {}, {none, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPUClusterSample sample;
        sample.clusters = c.clusters;
        EXPECT_EQ(extract(C::clusters(), sample), c.expected);
    }
}

// Stored levels are plain numbers counted from 0 in rising severity, so reordering the cases would
// change the meaning of history already written. An unknown or absent pressure must give no value,
// because 0 already stands for normal or nominal.
TEST(RecordedMetricCatalogTests, LevelsAreCaseIndexesAndUnknownGivesNoValue) {
    struct MemoryCase {
        MemoryPressure pressure;
        std::optional<float> level;
    } memoryCases[] = {
        {MemoryPressure::normal, 0.0f},
        {MemoryPressure::warning, 1.0f},
        {MemoryPressure::critical, 2.0f},
        {MemoryPressure::unknown, none},
    };
    for (const auto& c : memoryCases) {
        SCOPED_TRACE(static_cast<int>(c.pressure));
        MemoryUsage usage;
        usage.used = 1000;
        usage.compressed = 20;
        usage.pressure = c.pressure;
        // used and compressed are recorded whatever the pressure
        EXPECT_EQ(extract(C::memory(), usage), (Values{1000.0f, 20.0f, c.level}));
    }

    struct ThermalCase {
        std::optional<ThermalPressure> pressure;
        std::optional<float> level;
    } thermalCases[] = {
        {ThermalPressure::nominal, 0.0f},  {ThermalPressure::moderate, 1.0f},
        {ThermalPressure::heavy, 2.0f},    {ThermalPressure::trapping, 3.0f},
        {ThermalPressure::sleeping, 4.0f}, {std::nullopt, none},
    };
    for (const auto& c : thermalCases) {
        // An absent pressure has no raw value, so -1 marks that case in the failure output.
        SCOPED_TRACE(c.pressure ? rawValue(*c.pressure) : -1);
        ThermalStatus status;
        status.pressure = c.pressure;
        EXPECT_EQ(extract(C::thermal(), status), (Values{c.level}));
    }
}

// An absent field must leave its own place empty and not affect its neighbours: power without a
// cpu reading still gives 1.5 and 12.25 in the second and third places.
TEST(RecordedMetricCatalogTests, OptionalFieldsGiveNoValueWhenAbsent) {
    {
        SCOPED_TRACE("power without cpu");
        PowerSample power;
        power.gpu = 1.5;
        power.system = 12.25;
        EXPECT_EQ(extract(C::power(), power), (Values{none, 1.5f, 12.25f}));
    }
    {
        SCOPED_TRACE("gpu without residency");
        EXPECT_EQ(extract(C::gpu(), GPUSample{}), (Values{none}));
    }
    // The data volume has a different free size, 5, and is listed first below, so the result 4096
    // shows that the volume is chosen by its startup flag and not by its position.
    Volume data;
    data.isStartup = false;
    data.availableBytes = 5;
    Volume startup;
    startup.isStartup = true;
    startup.availableBytes = 4096;
    {
        SCOPED_TRACE("disk with a startup volume but no rates gives only free");
        DiskSample disk;
        disk.volumes = {data, startup};
        EXPECT_EQ(extract(C::disk(), disk), (Values{none, none, 4096.0f}));
    }
    {
        SCOPED_TRACE("disk with rates but no startup volume gives only read and write");
        DiskSample disk;
        // The rates are optional, so they need a value before their fields can be set. In the case
        // above they stay absent, which empties both read and write.
        disk.io = DiskIORates{};
        disk.io->readPerSecond = 100;
        disk.io->writePerSecond = 200;
        disk.volumes = {data};
        EXPECT_EQ(extract(C::disk(), disk), (Values{100.0f, 200.0f, none}));
    }
}

TEST(RecordedMetricCatalogTests, PlainFieldsPassThroughAsFloats) {
    CPULoad load;
    load.total = 0.5f;
    load.user = 0.3f;
    load.system = 0.2f;
    EXPECT_EQ(extract(C::cpu(), load), (Values{0.5f, 0.3f, 0.2f}));

    NetworkRates rates;
    // Floats near 1e9 are 64 apart, so the extra 1 is lost and the result is exactly 1.0e9f.
    rates.receivedPerSecond = 1.0e9 + 1;  // a double, rounded to the nearest float
    // A rate of zero is a reading like any other and must come out as 0, not as a missing value.
    rates.sentPerSecond = 0;
    EXPECT_EQ(extract(C::network(), rates), (Values{1.0e9f, 0.0f}));

    MemoryUsage usage;
    // At 2^40 neighbouring floats are 2^17 = 131072 apart, so the added 3 vanishes.
    usage.used = (1ull << 40) + 3;  // beyond 2^24 the low bits go
    usage.pressure = MemoryPressure::normal;
    EXPECT_EQ(extract(C::memory(), usage)[0], static_cast<float>(1ull << 40));

    BatteryStatus battery;
    battery.charge = 0.42f;
    EXPECT_EQ(extract(C::battery(), battery), (Values{0.42f}));
}

// Runs a condition sequence through a transition as a loop does: the
// previous condition is that of the last reading.
std::vector<std::optional<HistoryTransition>> run(
    std::optional<HistoryTransition> (*transition)(std::optional<bool>, bool),
    const std::vector<bool>& conditions) {
    std::vector<std::optional<HistoryTransition>> result;
    // Empty for the first condition, which is how a transition can tell the start of a loop from a
    // change.
    std::optional<bool> previous;
    for (bool c : conditions) {
        result.push_back(transition(previous, c));
        // Updated after the call, so that the transition compares the new condition with the one
        // before it.
        previous = c;
    }
    return result;
}

// Throttling that is already under way at the first reading opens an event, as its absence would
// hide a real state. For true, true, false, false, true the results are begin, nothing, end,
// nothing, begin: a repeated condition adds nothing. Not throttling at the first reading gives
// nothing, since there is no event to end.
TEST(RecordedMetricCatalogTests, ThrottlingOpensOnTheFirstReadingAndClosesWhenItStops) {
    const auto begin = HistoryTransition::begin(EventKind::thermalThrottle, 2);
    const auto end = HistoryTransition::end(EventKind::thermalThrottle);
    struct Case {
        const char* name;
        std::vector<bool> conditions;
        std::vector<std::optional<HistoryTransition>> expected;
    } cases[] = {
        {"throttling from the start", {true, true, false, false, true},
         {begin, none, end, none, begin}},
        {"not throttling at the start", {false, true, false}, {none, begin, end}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(C::throttlingTransition, c.conditions), c.expected);
    }

    ThermalStatus status;
    status.isThrottling = true;
    EXPECT_EQ(C::throttling(status), true);
}

// Unlike throttling, a charger event marks a change, so a first reading never gives one. Charging,
// charged and acNotCharging all count as external power and only discharging does not; the
// conditions are true, true, false, true, which yields one unplugged and then one plugged event.
// Going from charging to charged is no event.
TEST(RecordedMetricCatalogTests, ChargerEventsFollowChangesOfExternalPowerOnly) {
    const auto plugged = HistoryTransition::record(EventKind::chargerPlugged, 0);
    const auto unplugged = HistoryTransition::record(EventKind::chargerUnplugged, 0);
    std::vector<bool> conditions;
    for (BatteryState state : {BatteryState::charging, BatteryState::charged,
                               BatteryState::discharging, BatteryState::acNotCharging}) {
        BatteryStatus status;
        status.state = state;
        // Dereferenced without a check because each of these four states has to give a definite
        // condition.
        conditions.push_back(*C::onExternalPower(status));
    }
    EXPECT_EQ(run(C::chargerTransition, conditions),
              (std::vector<std::optional<HistoryTransition>>{none, none, unplugged, plugged}));
    // A loop that starts on battery records nothing for its first reading.
    EXPECT_EQ(run(C::chargerTransition, {false, false}),
              (std::vector<std::optional<HistoryTransition>>{none, none}));
}

}  // namespace
}  // namespace quillmere
