/*
 * Feeds hand-built events to EventExplainer::explain and compares the headline and the optional
 * detail with expected sentences, word for word. Rows of Case go through check, which also passes
 * in a recording time formatter, so a row with the right text still fails if a foreign time was
 * rendered. The expected wording turns on whether the event has ended, whether recording still
 * runs, which neighbouring events the context holds, and which readings and processes are known.
 * The last two tests bypass check: one joins headline and detail into one text, the other builds
 * the process lists from a window summary.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Insights/EventExplainer.h"

namespace quillmere {
namespace {

using Context = EventExplainer::Context;
using Readings = EventExplainer::Readings;
using Processes = EventExplainer::Processes;
using Summary = EventExplainer::SeriesSummary;

// Times in these tests are seconds after 10:00.
constexpr double ten = 36000;

// Renders a time as "HH:MM" and remembers which times it was asked for.
struct TimeTexts {
    // Keeps the raw seconds unrounded and in call order, so check can compare them with the
    // doubles stored in the events.
    std::vector<double> asked;
    // The returned callable holds a pointer to this object, so the TimeTexts has to outlive its
    // last call. In check it is a local that lives past the call of explain.
    EventExplainer::TimeText function() {
        return [this](double t) {
            asked.push_back(t);
            // The cast drops fractions and the divisions drop leftover seconds, so 36030 and
            // 36059.5 both give 600 minutes and "10:00". Two different times can therefore read
            // alike, which one throttling row relies on.
            const long minutes = static_cast<long>(t) / 60;
            char text[16];
            std::snprintf(text, sizeof text, "%02ld:%02ld", (minutes / 60) % 24, minutes % 60);
            return std::string(text);
        };
    }
};

// Start and end are offsets in seconds that get shifted by ten. Leaving out the end makes an open
// event, which moves the expected wording from "From 10:00 to" towards "Since 10:00".
HistoryEvent event(EventKind kind, double start, std::optional<double> end = {},
                   std::optional<EventPayload> payload = {}) {
    HistoryEvent e;
    e.kind = kind;
    e.start = ten + start;
    // Tests for presence, not for a nonzero value, so an end at offset 0 would still close the
    // event.
    if (end) {
        e.end = ten + *end;
    }
    e.payload = std::move(payload);
    return e;
}

// Findings share one event kind and differ by tag. The values are named figures, and rows leave
// some out to get the wording that has to do without them.
HistoryEvent anomaly(const char* tag, EventPayload::Values values, double start,
                     std::optional<double> end = {}) {
    return event(EventKind::anomaly, start, end, EventPayload::make(tag, std::move(values)));
}

// Watts and footprint default to zero, so an entry given just a CPU share has no energy or memory
// worth telling.
ProcessHistoryEntry entry(const char* name, double cpu, double watts = 0,
                          std::uint64_t footprint = 0) {
    return {name, cpu, watts, footprint, 1};
}

// The three rankings are independent lists and are stored in the order given. Nothing here sorts
// them, so a row has to put the largest user first itself.
Processes processes(std::vector<ProcessHistoryEntry> cpu, std::vector<ProcessHistoryEntry> energy = {},
                    std::vector<ProcessHistoryEntry> memory = {}) {
    Processes p;
    p.byCPU = std::move(cpu);
    p.byEnergy = std::move(energy);
    p.byMemory = std::move(memory);
    return p;
}

// One row of a table: the input, and the exact texts expected. A detail of nullopt demands that
// there is no detail, which is not the same as an empty string.
struct Case {
    const char* name;
    HistoryEvent event;
    Context context;
    std::string headline;
    std::optional<std::string> detail;
};

// Runs each row with its name in the trace, so a failed expectation tells which row it came from
// although the rows share these lines.
void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each row, so the times asked for by one row can't count against the
        // next.
        TimeTexts times;
        const auto explanation = EventExplainer::explain(c.event, c.context, times.function());
        EXPECT_EQ(explanation.headline, c.headline);
        EXPECT_EQ(explanation.detail, c.detail);
        // Only the event's own times and paired starts are ever rendered.
        std::set<double> allowed = {c.event.start};
        if (c.event.end) {
            allowed.insert(*c.event.end);
        }
        // Neighbours add their starts but not their ends: "back on at 10:30" uses the start of the
        // resume event, while a rendered end of a neighbouring throttle would fail the row.
        for (const auto& other : c.context.events) {
            allowed.insert(other.start);
        }
        for (double t : times.asked) {
            // Looking up doubles exactly works as long as the explainer hands times on unchanged.
            // A time that was rounded or computed on the way is not in the set.
            EXPECT_TRUE(allowed.contains(t)) << "asked for the time " << t;
        }
    }
}

// Something to tell in each ranking. Xorg sits exactly on the 50% limit and is still named, so
// that limit is inclusive; 1.52 reads as 152% because one full core counts as 100%.
const Processes busy = processes({entry("ffmpeg", 1.52), entry("Xorg", 0.5)},
                                 {entry("ffmpeg", 1.52, 8.0)},
                                 {entry("firefox", 0.1, 0, 3ull << 30)});
// Just below each limit: 0.49 of a core is under one half, 0.4 W is under 0.5 W, and a footprint
// of 0 gives no memory sentence.
const Processes quiet = processes({entry("bash", 0.49)}, {entry("bash", 0.49, 0.4)},
                                  {entry("bash", 0.49, 0.4, 0)});

// Uses one event kind throughout, so differences between the headlines come from the times, the
// recording flag and the thermal reading.
TEST(EventExplainerTests, TimePhrasesAndTensesOfThrottling) {
    Readings hot;
    hot.thermalPressure = "Heavy";
    // An open event reads "Since" while recording runs and "until recording stopped" otherwise. A
    // closed one is judged by its length, not by its rendered minutes: 30 to 90 lasts exactly 60
    // seconds and reads "From 10:00 to 10:01", while 0 to 59.5 stays "less than a minute", which
    // avoids "From 10:00 to 10:00".
    check({
        {"open while recording", event(EventKind::thermalThrottle, 0), {{}, hot, busy, true},
         "Since 10:00, the chip has been throttling to stay cool, with thermal pressure up to Heavy.",
         "ffmpeg used 152% CPU on average, and Xorg 50%."},
        {"open after recording stopped", event(EventKind::thermalThrottle, 0), {{}, {}, busy, false},
         "From 10:00 until recording stopped, the chip was throttling to stay cool.",
         "ffmpeg used 152% CPU on average, and Xorg 50%."},
        {"59 seconds", event(EventKind::thermalThrottle, 0, 59), {{}, {}, {}, true},
         "For less than a minute at 10:00, the chip was throttling to stay cool.", std::nullopt},
        {"exactly 60 seconds across a minute boundary", event(EventKind::thermalThrottle, 30, 90),
         {{}, {}, {}, true},
         "From 10:00 to 10:01, the chip was throttling to stay cool.", std::nullopt},
        {"start and end render alike", event(EventKind::thermalThrottle, 0, 59.5), {{}, {}, {}, true},
         "For less than a minute at 10:00, the chip was throttling to stay cool.", std::nullopt},
        {"long", event(EventKind::thermalThrottle, 0, 3720), {{}, {}, {}, true},
         "From 10:00 to 11:02, the chip was throttling to stay cool.", std::nullopt},
    });
}

// With no process list at all the detail turns to the CPU reading. A list that is present but has
// nobody at the limit gets its own sentence instead, even when a CPU reading exists, as the last
// row shows.
TEST(EventExplainerTests, ThrottleDetailFallsBackToTheCPUSentence) {
    Readings cpu;
    cpu.cpu = Summary{0.42, 0.97};
    Readings flat;
    // Both figures round to 42%, so the peak is left out instead of repeating the mean.
    flat.cpu = Summary{0.421, 0.424};
    const auto e = event(EventKind::thermalThrottle, 0, 600);
    const std::string headline = "From 10:00 to 10:10, the chip was throttling to stay cool.";
    check({
        {"no processes", e, {{}, cpu, std::nullopt, true}, headline,
         "CPU averaged 42%, peaking at 97%."},
        {"mean and peak read the same", e, {{}, flat, std::nullopt, true}, headline,
         "CPU averaged 42%."},
        {"no processes and no CPU", e, {{}, {}, std::nullopt, true}, headline, std::nullopt},
        {"no process at 50 %", e, {{}, cpu, quiet, true}, headline,
         "No recorded process used more than 50% CPU on average."},
    });
}

// A sleep looks forward for its wake and a wake looks back for its sleep. Without a partner the
// sentence keeps just its own time.
TEST(EventExplainerTests, SleepAndWakePairWithTheirNeighbours) {
    const auto sleep = event(EventKind::sleep, 0);
    // 5400 seconds are 90 minutes, told as "1 hour 30 minutes" between 10:00 and 11:30.
    const auto wake = event(EventKind::wake, 5400);
    // Starts between the sleep and the wake but is listed last in the context. The pairing is
    // still refused, so it has to go by start times and not by list position.
    const auto laterSleep = event(EventKind::sleep, 60);
    check({
        {"sleep then wake", sleep, {{sleep, wake}, {}, busy, true},
         "Your computer went to sleep at 10:00 and woke at 11:30, 1 hour 30 minutes later.",
         "Around then, ffmpeg used 152% CPU on average, and Xorg 50%."},
        {"another sleep comes first", sleep, {{sleep, wake, laterSleep}, {}, quiet, true},
         "Your computer went to sleep at 10:00.", std::nullopt},
        {"wake after sleep", wake, {{wake, sleep}, {}, std::nullopt, true},
         "Your computer woke at 11:30 after sleeping for 1 hour 30 minutes.", std::nullopt},
        {"wake without a sleep before", wake, {{wake}, {}, std::nullopt, true},
         "Your computer woke at 11:30.", std::nullopt},
    });
}

// These events are moments, so the process sentence opens with "Around then". It names one energy
// user at most, and the battery clause drops out when there is no battery reading.
TEST(EventExplainerTests, PowerEventsTellTheBatteryAndTheTopEnergyUser) {
    Readings battery;
    // The mean of 0.634 is what gets told, as 63%; the second figure, 0.7, appears in none of the
    // sentences.
    battery.battery = Summary{0.634, 0.7};
    // Exactly on the half-watt limit, which counts as enough. The CPU list is empty, so the
    // sentence can't come from there.
    const Processes halfWatt = processes({}, {entry("pipewire", 0.1, 0.5)});
    check({
        {"plugged", event(EventKind::chargerPlugged, 0), {{}, battery, busy, true},
         "The charger was connected at 10:00, with the battery at 63%.",
         "Around then, ffmpeg used the most energy, 8.0 W on average."},
        {"unplugged without readings", event(EventKind::chargerUnplugged, 0),
         {{}, {}, std::nullopt, true}, "The charger was disconnected at 10:00.", std::nullopt},
        {"low power on, an energy user at exactly 0.5 W", event(EventKind::lowPowerOn, 0),
         {{}, {}, halfWatt, true}, "Low Power Mode was turned on at 10:00.",
         "Around then, pipewire used the most energy, 0.5 W on average."},
        {"low power off, nobody above 0.5 W", event(EventKind::lowPowerOff, 0),
         {{}, battery, quiet, true}, "Low Power Mode was turned off at 10:00, with the battery at 63%.",
         std::nullopt},
    });
}

// Pairs like sleep and wake, 1800 seconds apart, but tells no processes: rows that pass the busy
// lists still expect no detail.
TEST(EventExplainerTests, RecordingPausesPairWithResumes) {
    const auto paused = event(EventKind::recordingPaused, 0);
    const auto resumed = event(EventKind::recordingResumed, 1800);
    check({
        {"paused then resumed", paused, {{paused, resumed}, {}, busy, false},
         "Recording was turned off at 10:00 and back on at 10:30, so nothing was recorded for "
         "30 minutes.",
         std::nullopt},
        {"resumed after a pause", resumed, {{resumed, paused}, {}, busy, true},
         "Recording started again at 10:30 after 30 minutes off.", std::nullopt},
        {"paused, never resumed", paused, {{paused}, {}, {}, false},
         "Recording was turned off at 10:00.", std::nullopt},
        {"resumed, no pause seen", resumed, {{resumed}, {}, {}, true},
         "Recording started again at 10:30.", std::nullopt},
    });
}

// Covers sudden rises and user-set alerts. Power and battery rows name the top energy user; when
// nobody used energy, the power row falls back to the CPU users.
TEST(EventExplainerTests, CPUPowerAndAlertAnomalies) {
    Readings cpu;
    // The second figure feeds "up to 93%"; the mean of 0.6 appears in no headline here.
    cpu.cpu = Summary{0.6, 0.93};
    Readings power;
    power.power = Summary{20, 45.5};
    // The reading's peak goes before the value in the payload: the alert row carries 0.85 but says
    // "up to 93%". With no reading the payload value is used, and it is left out when it equals
    // the threshold, as with 0.8 and 0.8, since "above 80%, up to 80%" would tell nothing.
    check({
        {"cpu anomaly with a baseline", anomaly("cpu-anomaly", {{"baseline", 0.2}}, 0, 600),
         {{}, cpu, busy, true}, "From 10:00 to 10:10, CPU was well above its usual 20%, up to 93%.",
         "ffmpeg used 152% CPU on average, and Xorg 50%."},
        {"cpu anomaly ongoing without a baseline or processes", anomaly("cpu-anomaly", {}, 0),
         {{}, cpu, std::nullopt, true}, "Since 10:00, CPU has been unusually high, up to 93%.",
         std::nullopt},
        {"power anomaly", anomaly("power-anomaly", {{"baseline", 12}}, 0, 600),
         {{}, power, busy, true},
         "From 10:00 to 10:10, your computer drew far more power than its usual 12.0 W, up to "
         "45.5 W.",
         "ffmpeg used the most energy, 8.0 W on average."},
        {"power anomaly, nobody used energy: the CPU users", anomaly("power-anomaly", {}, 0),
         {{}, power, processes({entry("make", 0.8)}), true},
         "Since 10:00, your computer has drawn unusually much power, up to 45.5 W.",
         "make used 80% CPU on average."},
        {"cpu alert", anomaly("cpu-alert", {{"threshold", 0.8}, {"value", 0.85}}, 0, 600),
         {{}, cpu, busy, true}, "From 10:00 to 10:10, CPU stayed above 80%, up to 93%.",
         "ffmpeg used 152% CPU on average, and Xorg 50%."},
        {"cpu alert whose peak equals the threshold", anomaly("cpu-alert", {{"threshold", 0.8}, {"value", 0.8}}, 0, 600),
         {{}, {}, quiet, true}, "From 10:00 to 10:10, CPU stayed above 80%.",
         "No recorded process used more than 50% CPU on average."},
        {"battery alert", anomaly("battery-alert", {{"threshold", 0.2}, {"value", 0.12}}, 0),
         {{}, {}, busy, true}, "Since 10:00, the battery has been below 20%, down to 12%.",
         "ffmpeg used the most energy, 8.0 W on average."},
        {"battery alert at the threshold", anomaly("battery-alert", {{"threshold", 0.2}, {"value", 0.2}}, 0, 600),
         {{}, {}, {}, true}, "From 10:00 to 10:10, the battery was below 20%.", std::nullopt},
        {"battery alert without values", anomaly("battery-alert", {}, 0, 600), {{}, {}, {}, true},
         "From 10:00 to 10:10, the battery was low.", std::nullopt},
    });
}

TEST(EventExplainerTests, MemoryAnomalies) {
    const auto memory = processes({}, {}, {entry("firefox", 0.1, 0, 3ull << 30)});
    // A largest process with a footprint of 0 has nothing to tell, so no memory sentence may
    // follow.
    const auto empty = processes({}, {}, {entry("firefox", 0.1, 0, 0)});
    // The slope is in bytes per second: 1 << 20 is 1 MB a second, told as 60.0 MB per minute.
    // Range and rate both need the "to" figure, so without it the headline stops early. A negative
    // start is shown as 0 B. Pressure is high from level 2, so 1.9 is still elevated.
    check({
        {"leak with range and rate",
         anomaly("process-memory-leak", {{"from", 1 << 30}, {"to", 3ull << 30}, {"slope", 1 << 20}}, 0, 600),
         {{}, {}, memory, true},
         "From 10:00 to 10:10, one process kept using more memory: from 1.00 GB to 3.00 GB, about "
         "60.0 MB per minute.",
         "firefox used the most memory, up to 3.00 GB."},
        {"leak with a slope but no end figure", anomaly("process-memory-leak", {{"from", 1}, {"slope", 1 << 20}}, 0),
         {{}, {}, empty, true}, "Since 10:00, one process has kept using more memory.", std::nullopt},
        {"growth from a negative figure", anomaly("system-memory-growth", {{"from", -5}, {"to", 2048}}, 0, 600),
         {{}, {}, {}, true}, "From 10:00 to 10:10, memory use kept growing: from 0 B to 2.00 KB.",
         std::nullopt},
        {"pressure level 2", anomaly("memory-pressure", {{"level", 2}}, 0), {{}, {}, {}, true},
         "Since 10:00, memory pressure has been high.", std::nullopt},
        {"pressure level 1.9", anomaly("memory-pressure", {{"level", 1.9}}, 0, 600), {{}, {}, {}, true},
         "From 10:00 to 10:10, memory pressure was elevated.", std::nullopt},
        {"pressure alert reads its value", anomaly("memory-pressure-alert", {{"value", 2}}, 0, 600),
         {{}, {}, {}, true}, "From 10:00 to 10:10, memory pressure was high.", std::nullopt},
        {"pressure without figures", anomaly("memory-pressure", {}, 0, 600), {{}, {}, {}, true},
         "From 10:00 to 10:10, memory pressure was elevated.", std::nullopt},
    });
}

// The fan headline gains a clause about throttling that depends on how much of the fan event the
// throttling covers.
TEST(EventExplainerTests, FanSpinUpsTellTheThrottlingAlongside) {
    // By default 4012 is told as 4010 rpm, to the nearest ten. Rows replace the whole set of
    // values to drop or lower a figure.
    const auto fan = [](std::optional<double> end, EventPayload::Values values = {{"value", 4012}, {"baseline", 1800}}) {
        return anomaly("fan-spin-up", std::move(values), 0, end);
    };
    // Overlaps a fan event of 0 to 600 from 300 to 600, so half of it is covered: "for part of
    // that time".
    const auto halfThrottle = event(EventKind::thermalThrottle, 300, 900);
    // Covers 0 to 560 of the 600 seconds, about 93%, which is enough to say "while" although the
    // last 40 seconds are free of throttling.
    const auto coverThrottle = event(EventKind::thermalThrottle, -60, 560);
    // Begins 100 seconds after the fans and has no end, so for an ongoing fan event both are told
    // in the present.
    const auto openThrottle = event(EventKind::thermalThrottle, 100);
    // The row of half a second overlaps its second throttle for just 0.2 seconds and still reads
    // "while", not "for part of that time". A usual speed of 90 rpm is dropped from the sentence
    // where 1800 is kept.
    check({
        {"half covered", fan(600), {{halfThrottle}, {}, busy, true},
         "From 10:00 to 10:10, fans ran at 4010 rpm, up from a usual 1800 rpm, and the chip was "
         "throttling for part of that time.",
         "ffmpeg used 152% CPU on average, and Xorg 50%."},
        {"covered 90 %", fan(600), {{coverThrottle}, {}, quiet, true},
         "From 10:00 to 10:10, fans ran at 4010 rpm, up from a usual 1800 rpm, while the chip was "
         "throttling.",
         "No recorded process used more than 50% CPU on average."},
        {"ongoing with an open throttle, no usual speed", fan(std::nullopt, {{"value", 3000}}),
         {{openThrottle}, {}, {}, true},
         "Since 10:00, fans have been running at 3000 rpm while the chip is throttling.", std::nullopt},
        {"no speed, after recording stopped", fan(std::nullopt, {}), {{openThrottle}, {}, {}, false},
         "From 10:00 until recording stopped, fans ran faster than usual.", std::nullopt},
        {"an instant inside a throttle", fan(0.5), {{halfThrottle, event(EventKind::thermalThrottle, -10, 0.2)}, {}, {}, true},
         "For less than a minute at 10:00, fans ran at 4010 rpm, up from a usual 1800 rpm, while the "
         "chip was throttling.",
         std::nullopt},
        {"a low usual speed is not told", fan(600, {{"value", 2000}, {"baseline", 90}}), {{}, {}, {}, true},
         "From 10:00 to 10:10, fans ran at 2000 rpm.", std::nullopt},
    });
}

// A tag the explainer doesn't know and a missing payload end in the same general sentence, without
// a detail even when busy processes are at hand. The tag "throttling" is known and reads like a
// throttle event.
TEST(EventExplainerTests, AnomaliesOfUnknownKindSaySomethingUnusual) {
    HistoryEvent bare = event(EventKind::anomaly, 0, 600);
    check({
        {"unknown tag", anomaly("gpu-anomaly", {{"value", 1}}, 0, 600), {{}, {}, busy, true},
         "From 10:00 to 10:10, Insights noticed something unusual.", std::nullopt},
        {"no payload, ongoing", event(EventKind::anomaly, 0), {{}, {}, busy, true},
         "Since 10:00, Insights has noticed something unusual.", std::nullopt},
        {"no payload", bare, {{}, {}, {}, true},
         "From 10:00 to 10:10, Insights noticed something unusual.", std::nullopt},
        {"throttling finding", anomaly("throttling", {}, 0, 600), {{}, {}, std::nullopt, true},
         "From 10:00 to 10:10, the chip was throttling to stay cool.", std::nullopt},
    });
}

// One space joins the two sentences; without a detail no trailing space may be left.
TEST(EventExplainerTests, TextJoinsHeadlineAndDetail) {
    EXPECT_EQ((EventExplanation{"A.", "B."}.text()), "A. B.");
    EXPECT_EQ((EventExplanation{"A.", std::nullopt}.text()), "A.");
}

// The CPU list is expected to keep two processes, the energy and memory lists just their leader.
// The size assertions stop the test before an index could run past the end of a list.
TEST(EventExplainerTests, ProcessesComeFromTheWindowSummaryTops) {
    ProcessWindowSummary summary;
    // The CPU and energy tallies below are sums over these 6 samples, so 6 * 0.9 stands for an
    // average of 0.9.
    summary.samples = 6;
    summary.minutes = 1;
    summary.tallies["a"] = {6 * 0.9, 6 * 1.0, 100, 1};
    // Second by CPU but first by energy and memory, so a list sorted by the wrong figure would
    // show up.
    summary.tallies["b"] = {6 * 0.7, 6 * 4.0, 300, 1};
    summary.tallies["c"] = {6 * 0.1, 0, 200, 1};
    const Processes p(summary);
    ASSERT_EQ(p.byCPU.size(), 2u);
    EXPECT_EQ(p.byCPU[0].name, "a");
    EXPECT_EQ(p.byCPU[1].name, "b");
    ASSERT_EQ(p.byEnergy.size(), 1u);
    EXPECT_EQ(p.byEnergy[0].name, "b");
    ASSERT_EQ(p.byMemory.size(), 1u);
    EXPECT_EQ(p.byMemory[0].name, "b");
}

}  // namespace
}  // namespace quillmere
