/*
 * Covers thermal state from the bottom up: the level and pressure values, the rule for what counts
 * as limited, the detector that turns limited time into throttling, the provider that joins a
 * source to that detector, and the Linux source that derives a level from /sys files. Time is
 * passed in as nanoseconds or through an injected clock, so no test waits. The detector and the
 * Linux source both remember earlier calls, so within a test the order of updates, file writes and
 * reads is part of what is checked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Platform/RecordingSinks.h"
#include "Platform/SystemRoot.h"
#include "Providers/LinuxThermalSource.h"
#include "Providers/ThermalProvider.h"
#include "Providers/ThrottleDetector.h"
#include "TempTree.h"

namespace quillmere {
namespace {

static_assert(MetricProvider<ThermalProvider>);

// Takes a double so that cases can be written in plain seconds, and gives the nanoseconds that the
// detector and the clock use.
constexpr std::uint64_t seconds(double s) {
    return static_cast<std::uint64_t>(s * 1e9);
}

using Level = ThermalLevel;
using Pressure = ThermalPressure;

TEST(ThermalLevelTests, TitlesClampingAndPressures) {
    const char* levels[] = {"Nominal", "Fair", "Serious", "Critical"};
    // The position in allCases must equal the raw value, so reordering the list or inserting a
    // level breaks this loop.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(title(ThermalLevels::allCases[i]), levels[i]);
        EXPECT_EQ(rawValue(ThermalLevels::allCases[i]), static_cast<int>(i));
    }
    const char* pressures[] = {"Nominal", "Moderate", "Heavy", "Trapping", "Sleeping"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(title(ThermalPressures::allCases[i]), pressures[i]);
        EXPECT_EQ(thermalPressure(i), ThermalPressures::allCases[i]);
    }
    // An unknown pressure number has no value, whereas an unknown level number is pulled to the
    // nearest end: 7 becomes critical and -3 becomes nominal.
    EXPECT_FALSE(thermalPressure(5).has_value());
    EXPECT_EQ(thermalLevelClamping(7), Level::critical);
    EXPECT_EQ(thermalLevelClamping(2), Level::serious);
    EXPECT_EQ(thermalLevelClamping(-3), Level::nominal);
    EXPECT_LT(Level::fair, Level::serious);
}

TEST(ThermalStatusTests, WhatCountsAsLimited) {
    struct Case {
        Level level;
        std::optional<Pressure> pressure;
        bool limited;
    };
    // Serious and critical are limited whatever the pressure says, and any pressure above nominal
    // is limited whatever the level says. A missing pressure adds nothing, so fair without one is
    // not limited.
    const Case cases[] = {
        {Level::nominal, Pressure::moderate, true}, {Level::fair, Pressure::nominal, false},
        {Level::serious, std::nullopt, true},       {Level::critical, Pressure::nominal, true},
        {Level::fair, std::nullopt, false},         {Level::nominal, Pressure::sleeping, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << rawValue(c.level) << " " << (c.pressure ? rawValue(*c.pressure) : -1));
        EXPECT_EQ(ThrottleDetector::isLimited(c.level, c.pressure), c.limited);
        // The status must give the same answer as the detector's static function, or the display
        // and the throttling time would disagree.
        EXPECT_EQ((ThermalStatus{c.level, c.pressure, false, std::nullopt}.isLimited()), c.limited);
    }
}

// One observation and what the detector answers after it.
struct Step {
    double at;  // seconds
    bool limited;
    // Length of the current limited stretch, 0 on the update that starts it and nullopt on an
    // update that is not limited.
    std::optional<double> limitedSeconds;
    bool throttling;
};

void run(const char* name, const std::vector<Step>& steps) {
    SCOPED_TRACE(name);
    // One detector serves all steps of a run, so each step builds on the ones before it, while
    // separate runs share nothing.
    ThrottleDetector detector;
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "at " << step.at << " s");
        EXPECT_EQ(detector.update(step.limited, seconds(step.at)), step.limitedSeconds);
        EXPECT_EQ(detector.isThrottling, step.throttling);
    }
}

TEST(ThrottleDetectorTests, ThirtySecondsOnTenSecondsOff) {
    run("turns on at 30 s, not 29 s",
        {{0, true, 0.0, false}, {29, true, 29.0, false}, {30, true, 30.0, true}});
    // The clear stretch starts at 31, not at the last limited update at 30. At 40 it has lasted 9
    // s and throttling stays on; at 41 it reaches 10 s and throttling ends.
    run("clear for 10 s turns it off", {{0, true, 0.0, false},
                                        {30, true, 30.0, true},
                                        {31, false, std::nullopt, true},
                                        {40, false, std::nullopt, true},
                                        {41, false, std::nullopt, false}});
    // The limited update at 35 starts a new stretch at 0 s but leaves throttling on, and it
    // discards the clear time since 31. The ten seconds count again from 36, so throttling ends at
    // 46 and not at 41.
    run("a limited update forgets the clear stretch", {{0, true, 0.0, false},
                                                       {30, true, 30.0, true},
                                                       {31, false, std::nullopt, true},
                                                       {35, true, 0.0, true},
                                                       {36, false, std::nullopt, true},
                                                       {45, false, std::nullopt, true},
                                                       {46, false, std::nullopt, false}});
    run("clear while not throttling starts no clear stretch",
        {{0, false, std::nullopt, false}, {5, true, 0.0, false}, {6, false, std::nullopt, false}});
}

TEST(ThrottleDetectorTests, AGapOfMoreThanThreeMinutesStartsAfresh) {
    // A gap of exactly 180 s still joins both updates into one stretch, which is long enough to
    // turn throttling on at once. One second more and the later update counts as the first of a
    // new stretch.
    run("180 s apart keep the stretch", {{0, true, 0.0, false}, {180, true, 180.0, true}});
    run("181 s apart start over", {{0, true, 0.0, false}, {181, true, 0.0, false}});
    run("a gap ends throttling too", {{0, true, 0.0, false},
                                      {30, true, 30.0, true},
                                      {31, false, std::nullopt, true},
                                      {300, false, std::nullopt, false}});
}

TEST(ThrottleDetectorTests, ATimeBeforeTheStretchGivesZeroNotCenturies) {
    ThrottleDetector detector;
    detector.update(true, seconds(100));
    // An earlier time neither wraps to ~584 years nor turns throttling on.
    EXPECT_EQ(detector.update(true, seconds(40)), 0.0);
    EXPECT_FALSE(detector.isThrottling);
    // The earlier time did not move the start of the stretch, so the update at 131 measures 31 s
    // from 100 and passes the 30 s mark.
    EXPECT_EQ(detector.limitedSince, seconds(100));
    EXPECT_EQ(detector.update(true, seconds(131)), 31.0);
    EXPECT_TRUE(detector.isThrottling);

    detector.update(false, seconds(140));
    EXPECT_EQ(detector.clearSince, seconds(140));
    // Measured from 140, the time 120 counts as 0 s clear and not as a huge wrapped value, which
    // would have ended throttling at once.
    detector.update(false, seconds(120));  // earlier than the clear stretch's start
    EXPECT_TRUE(detector.isThrottling);
    EXPECT_EQ(ThrottleDetector::elapsedSeconds(seconds(5), 0), 0.0);
}

class FakeThermalSource final : public ThermalSource {
public:
    // The vector stays with the test and is only borrowed, so it must outlive the provider that
    // owns this source.
    explicit FakeThermalSource(std::vector<Reading>* readings) : readings_(readings) {}
    Reading read() override {
        if (readings_->empty()) {
            throw MetricError::unavailable("gone");
        }
        const Reading next = readings_->front();
        // Each read uses up one entry; once the vector is empty, every further read throws.
        readings_->erase(readings_->begin());
        return next;
    }

private:
    std::vector<Reading>* readings_;
};

TEST(ThermalProviderTests, SamplesTheSourceThroughTheDetectorOnInjectedTime) {
    std::vector<ThermalSource::Reading> readings = {
        {Level::serious, std::nullopt},
        {Level::fair, Pressure::moderate},
        {Level::nominal, Pressure::nominal},
    };
    std::uint64_t now = seconds(1000);
    // The clock captures now by reference, so adding to the variable is what moves time forward
    // for the provider.
    ThermalProvider provider(std::make_unique<FakeThermalSource>(&readings), [&] { return now; });
    SignpostCapture signposts;

    EXPECT_EQ(provider.sample(), (ThermalStatus{Level::serious, std::nullopt, false, 0.0}));
    now += seconds(30);
    // The level fell to fair, but moderate pressure still counts as limited, so the stretch that
    // began at serious goes on and reaches 30 s.
    EXPECT_EQ(provider.sample(), (ThermalStatus{Level::fair, Pressure::moderate, true, 30.0}));
    now += seconds(1);
    // Nothing limits any more, yet only this first clear update has been seen, so throttling is
    // still reported, now without a limited time.
    EXPECT_EQ(provider.sample(),
              (ThermalStatus{Level::nominal, Pressure::nominal, true, std::nullopt}));
    // A failing source passes its error on and leaves the detector alone.
    const ThrottleDetector before = provider.detector();
    EXPECT_THROW(provider.sample(), MetricError);
    EXPECT_EQ(provider.detector(), before);
    // Four begin marks for three good samples and one that threw: the interval is opened even when
    // the source then fails.
    EXPECT_EQ(signposts.names(SignpostKind::intervalBegin, "thermal"),
              (std::vector<std::string>(4, "thermal.sample")));
}

std::string fixture(const char* machine) {
    return std::string(QUILLMERE_SYSTEM_FIXTURES "/") + machine;
}

TEST(LinuxThermalSourceTests, MachinesWithoutThermalFilesAreUnavailable) {
    for (const char* machine : {"container", "amd-desktop", "asahi-m1"}) {
        SCOPED_TRACE(machine);
        LinuxThermalSource source{SystemRoot(fixture(machine))};
        try {
            source.read();
            ADD_FAILURE() << "read a level";
        } catch (const MetricError& error) {
            EXPECT_EQ(error,
                      MetricError::unavailable("Thermal state is not available on this computer"));
        }
    }
}

TEST(LinuxThermalSourceTests, TheLaptopAtRestIsNominalWithoutPressure) {
    LinuxThermalSource source{SystemRoot(fixture("laptop"))};
    // Disabled trips at 0, a fan that runs and a powerclamp reading -1 are no limit.
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(source.read(), (ThermalSource::Reading{Level::nominal, std::nullopt}));
    }
}

TEST(LinuxThermalSourceTests, TripsCoolingDevicesAndCountersRaiseTheLevel) {
    const std::string zone = "/sys/devices/virtual/thermal/thermal_zone2/temp";
    const std::string cooling = "/sys/devices/virtual/thermal/cooling_device";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> writes;
        Level level;
    };
    // Temperatures are in thousandths of a degree, so 85050 is 85.05 °C, and reaching a trip
    // exactly counts. An active trip gives fair, a passive one serious, and a hot or critical one
    // critical. The processor cooling devices listed here give serious once their state is above
    // 0. In the last case two trips lose their type and are ignored, so even 120 °C only reaches
    // serious through the passive trip.
    const Case cases[] = {
        {"at an active trip", {{zone, "85050\n"}}, Level::fair},
        {"just below it", {{zone, "85049\n"}}, Level::nominal},
        {"at a passive trip", {{zone, "95050\n"}}, Level::serious},
        {"at a hot trip", {{zone, "105050\n"}}, Level::critical},
        {"past the critical trip", {{zone, "120000\n"}}, Level::critical},
        {"Processor cooling engaged", {{cooling + "0/cur_state", "2\n"}}, Level::serious},
        {"TCC Offset set", {{cooling + "2/cur_state", "5\n"}}, Level::serious},
        {"a cpufreq cooling device",
         {{cooling + "2/type", "cpufreq-cpu0\n"}, {cooling + "2/cur_state", "1\n"}},
         Level::serious},
        {"an unreadable zone temperature", {{zone, "hot\n"}}, Level::nominal},
        {"a garbage trip type",
         {{zone, "120000\n"},
          {"/sys/devices/virtual/thermal/thermal_zone2/trip_point_0_type", "x\n"},
          {"/sys/devices/virtual/thermal/thermal_zone2/trip_point_1_type", "x\n"}},
         Level::serious},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's writes out of the next. The source reads it
        // only once, so throttle counters have nothing to compare with and cannot affect the
        // level.
        testing::TempTree tree(fixture("laptop"));
        for (const auto& [path, text] : c.writes) {
            tree.write(path, text);
        }
        LinuxThermalSource source{SystemRoot(tree.root())};
        EXPECT_EQ(source.read().level, c.level);
    }
}

TEST(LinuxThermalSourceTests, AFileThatFailsToReadIsNoValue) {
    testing::TempTree tree(fixture("laptop"));
    const std::filesystem::path zone =
        std::filesystem::path(tree.root()) / "sys/devices/virtual/thermal/thermal_zone2";
    // The hot zone's temperature cannot be read (a directory gives EISDIR, as
    // a sensor that is down gives ENODATA): that zone says nothing, the
    // others still count.
    std::filesystem::remove(zone / "temp");
    std::filesystem::create_directory(zone / "temp");
    tree.write("/sys/devices/virtual/thermal/thermal_zone0/temp", "119000\n");
    LinuxThermalSource source{SystemRoot(tree.root())};
    EXPECT_EQ(source.read().level, Level::critical);
    tree.write("/sys/devices/virtual/thermal/thermal_zone0/temp", "40000\n");
    // Once zone 0 has cooled, nothing is left to raise the level, and the unreadable zone causes
    // neither an error nor a higher level.
    EXPECT_EQ(source.read().level, Level::nominal);
}

TEST(LinuxThermalSourceTests, AThrottleCounterThatRoseIsSeriousForOneRead) {
    testing::TempTree tree(fixture("laptop"));
    // The same source must serve all the reads below, because it holds the counts from the
    // previous read; a new one would only learn them again.
    LinuxThermalSource source{SystemRoot(tree.root())};
    const std::string counter = "/sys/devices/system/cpu/cpu3/thermal_throttle/core_throttle_count";
    EXPECT_EQ(source.read().level, Level::nominal);  // the first read only learns the counts
    tree.write(counter, "10\n");
    EXPECT_EQ(source.read().level, Level::serious);
    EXPECT_EQ(source.read().level, Level::nominal);  // no new throttling since
    tree.write(counter, "garbage\n");
    // The unreadable text also drops the remembered count. Had 10 been kept, the 12 written next
    // would look like a rise and give serious.
    EXPECT_EQ(source.read().level, Level::nominal);
    tree.write(counter, "12\n");  // unread last time: nothing to compare with
    EXPECT_EQ(source.read().level, Level::nominal);
    // 3 is lower than the 12 from the last read, and only an increase counts as throttling.
    tree.write(counter, "3\n");  // reset (a CPU came back): no rise
    EXPECT_EQ(source.read().level, Level::nominal);
}

TEST(LinuxThermalSourceTests, CountersAloneAreEnoughToKnowTheLevel) {
    testing::TempTree tree;
    tree.write("/sys/devices/system/cpu/cpu0/thermal_throttle/package_throttle_count", "4\n");
    tree.directory("/sys/class/thermal");
    LinuxThermalSource source{SystemRoot(tree.root())};
    // A counter could show a limit later, so the first read answers nominal and not unavailable,
    // although there are no zones. The step from 4 to 5 then gives serious.
    EXPECT_EQ(source.read().level, Level::nominal);
    tree.write("/sys/devices/system/cpu/cpu0/thermal_throttle/package_throttle_count", "5\n");
    EXPECT_EQ(source.read().level, Level::serious);

    // A zone without trip points and a fan cannot show a limit: still unavailable.
    testing::TempTree bare;
    bare.write("/sys/class/thermal/thermal_zone0/temp", "40000\n");
    bare.write("/sys/class/thermal/cooling_device0/type", "Fan\n");
    bare.write("/sys/class/thermal/cooling_device0/cur_state", "3\n");
    // The fan's state of 3 does not count as a limit, unlike the processor cooling states above,
    // and a temperature without trips has nothing to be measured against.
    EXPECT_THROW(LinuxThermalSource{SystemRoot(bare.root())}.read(), MetricError);
}

}  // namespace
}  // namespace quillmere
