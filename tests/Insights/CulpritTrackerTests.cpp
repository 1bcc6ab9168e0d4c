/*
 * Feeds made-up process readings to a tracker and checks which processes it keeps, how it smooths
 * their figures and how it ranks them. A test builds readings with process() and reading(), passes
 * them to ingest() in rising time order, then looks at the tracked entries or at the ranked lists.
 * A reading updates or adds entries first, and afterwards drops those it did not list and prunes
 * the rest to the tracker's room. Processes are told apart by pid and start together. Expected
 * means follow from exponential smoothing, in which a first value counts in full.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Insights/CulpritTracker.h"

namespace quillmere {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double GB = 1024.0 * 1024 * 1024;

// The default start of 1 is why tests look entries up as {pid, 1}. Giving another start makes a
// different process with the same pid.
ProcessObservation process(std::int32_t pid, double cpu, double footprint = 0,
                           std::optional<double> watts = std::nullopt, std::uint64_t start = 1) {
    return {{pid, start}, "p" + std::to_string(pid), cpu, footprint, watts};
}

ProcessesObservation reading(double time, std::vector<ProcessObservation> processes,
                             double unreadable = 0) {
    // The two figures filled in here are the one read back through ended(), set to 0, and the
    // machine's, left absent. MachineFiguresAreSmoothed sets them itself.
    return {time, std::move(processes), unreadable, 0, std::nullopt};
}

std::vector<std::int32_t> pids(const std::vector<Culprit>& culprits) {
    std::vector<std::int32_t> result;
    for (const auto& culprit : culprits) {
        result.push_back(culprit.key.pid);
    }
    return result;
}

std::vector<std::int32_t> trackedPids(const CulpritTracker& tracker) {
    std::vector<std::int32_t> result;
    for (const auto& item : tracker.entries()) {
        result.push_back(item.first.pid);
    }
    // Sorted so that the comparisons do not depend on the order in which the tracker stores its
    // entries.
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<std::int32_t> range(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> result;
    for (auto pid = first; pid <= last; ++pid) {
        result.push_back(pid);
    }
    return result;
}

// Ranks by the smoothed CPU share, not by the latest reading.
std::vector<Culprit> topCPU(const CulpritTracker& tracker, int count) {
    return tracker.top(count, [](const CulpritTracker::Entry& entry) { return entry.cpu.mean(); });
}

// --- Taking processes on and letting them go ---

TEST(CulpritTrackerTests, ABusyNewcomerIsBusyAtOnce) {
    CulpritTracker tracker(64);
    tracker.ingest(reading(5, {process(1, 2.0, 10, 3.0)}));
    ASSERT_EQ(tracker.entries().size(), 1u);
    const auto& entry = tracker.entries().at({1, 1});
    EXPECT_EQ(entry.cpu.mean(), 2.0);
    EXPECT_EQ(entry.busySince, 5.0);
    // Culprit lists the watts before the footprint, the other way round from process(), so 3.0 and
    // 10 change places here.
    EXPECT_EQ(topCPU(tracker, 3), (std::vector<Culprit>{{{1, 1}, "p1", 2.0, 3.0, 10, 5.0}}));
}

TEST(CulpritTrackerTests, QuietProcessesFillOnlyTheFreeRoom) {
    std::vector<ProcessObservation> quiet;
    for (std::int32_t pid = 1; pid <= 70; ++pid) {
        quiet.push_back(process(pid, 0.01));
    }
    CulpritTracker tracker(64);
    tracker.ingest(reading(0, quiet));
    // A share of 0.01 is too small to earn a place, so the first 64 in the reading's order fill
    // the room and the last six are left out.
    EXPECT_EQ(trackedPids(tracker), range(1, 64));
}

TEST(CulpritTrackerTests, ActiveProcessesAreTakenOnThenPrunedBySmoothedCPU) {
    std::vector<ProcessObservation> active;
    for (std::int32_t pid = 1; pid <= 70; ++pid) {
        // Later pids are busier, so pruning must look past the list's order.
        active.push_back(process(pid, 0.1 + pid * 0.001));
    }
    CulpritTracker tracker(64);
    tracker.ingest(reading(0, active));
    // Each of the 70 is active enough to be taken on, so the room is exceeded for a moment and
    // pruning then drops the six smallest shares, from 0.101 for pid 1 to 0.106 for pid 6.
    EXPECT_EQ(trackedPids(tracker), range(7, 70));
}

TEST(CulpritTrackerTests, PruningKeepsLowerPidsThenEarlierStartsAmongEquals) {
    std::vector<ProcessObservation> equal;
    // Listed from the highest pid down and with the later start first, so keeping the reading's
    // own order would give the wrong three.
    for (std::int32_t pid = 10; pid >= 1; --pid) {
        equal.push_back(process(pid, 0.2, 0, std::nullopt, 2));
        equal.push_back(process(pid, 0.2, 0, std::nullopt, 1));
    }
    CulpritTracker tracker(3);
    tracker.ingest(reading(0, equal));
    std::vector<ProcessKey> kept;
    for (const auto& item : tracker.entries()) {
        kept.push_back(item.first);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<ProcessKey>{{1, 1}, {1, 2}, {2, 1}}));
}

TEST(CulpritTrackerTests, ActivityEarnsAPlaceWhenTheRoomIsFull) {
    CulpritTracker tracker(2);
    tracker.ingest(reading(0, {process(1, 0.01), process(2, 0.01)}));
    // The two old entries still fill the room while this reading is taken;
    // they go only after it, as they are not listed any more.
    tracker.ingest(reading(10, {process(3, 0.01, 0, 0.5), process(4, 0.01, 0, 0.49),
                                process(5, 0.05), process(6, 0.049), process(7, nan, 0, nan)}));
    // With no free room, 0.5 W or a share of 0.05 earns a place, and either is enough alone. Pids
    // 4 and 6 lie just below these limits, and figures that are not numbers, as for pid 7, earn
    // nothing.
    EXPECT_EQ(trackedPids(tracker), (std::vector<std::int32_t>{3, 5}));
}

TEST(CulpritTrackerTests, AProcessMissingFromAReadingStartsAfresh) {
    CulpritTracker tracker(64);
    tracker.ingest(reading(0, {process(1, 0.8), process(2, 0.3)}));
    tracker.ingest(reading(10, {process(2, 0.3)}));
    EXPECT_EQ(trackedPids(tracker), (std::vector<std::int32_t>{2}));
    tracker.ingest(reading(20, {process(1, 0.1), process(2, 0.3)}));
    // Exactly 0.1, so nothing of the old mean of 0.8 was carried over the reading in which the
    // process was missing.
    EXPECT_EQ(tracker.entries().at({1, 1}).cpu.mean(), 0.1);

    // A new process with the same pid is a different process.
    tracker.ingest(reading(30, {process(1, 0.6, 0, std::nullopt, 99), process(2, 0.3)}));
    EXPECT_FALSE(tracker.entries().count({1, 1}));
    EXPECT_EQ(tracker.entries().at({1, 99}).cpu.mean(), 0.6);
}

TEST(CulpritTrackerTests, ReadingsThatDoNotAdvanceChangeNothing) {
    CulpritTracker tracker(64);
    tracker.ingest(reading(10, {process(1, 0.5, 3 * GB)}, 0.4));
    const auto entries = tracker.entries().size();
    // `const auto` makes a copy, so the list can be compared with its state before the rejected
    // readings.
    const auto largest = tracker.largest();
    const double mean = tracker.entries().at({1, 1}).cpu.mean();

    // The same time, an earlier one and two that are not finite. Infinity matters most: once
    // stored as the last time, no later reading could ever advance past it.
    for (double time : {10.0, 5.0, nan, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(time);
        // A new process, a larger footprint and a higher unreadable share, so that taking in any
        // part of the reading would show below.
        tracker.ingest(reading(time, {process(2, 3.0, 9 * GB)}, 5));
        EXPECT_EQ(tracker.lastTime(), 10.0);
        EXPECT_EQ(tracker.entries().size(), entries);
        EXPECT_EQ(tracker.entries().at({1, 1}).cpu.mean(), mean);
        EXPECT_EQ(tracker.largest(), largest);
        EXPECT_EQ(tracker.unreadable().mean(), 0.4);
    }
}

// --- Busy marks ---

TEST(CulpritTrackerTests, BusyMarksHaveHysteresis) {
    CulpritTracker tracker(64);
    // Looks the entry up on each call and returns a copy, so that each check sees the state after
    // the latest reading.
    auto busySince = [&tracker] { return tracker.entries().at({1, 1}).busySince; };
    auto mean = [&tracker] { return tracker.entries().at({1, 1}).cpu.mean(); };

    tracker.ingest(reading(0, {process(1, 1.2)}));
    EXPECT_EQ(busySince(), 0.0);
    // A mark starts at a mean of 1 and is kept down to 0.5. The steps of 150 s stay under the 180
    // s that would clear it, and are five half-lives of 30 s, so the old mean weighs only 1/32:
    // here 0.6 + 0.6 / 32, about 0.62, which keeps the mark.
    tracker.ingest(reading(150, {process(1, 0.6)}));
    ASSERT_LT(mean(), 1.0);
    ASSERT_GE(mean(), 0.5);
    EXPECT_EQ(busySince(), 0.0);
    tracker.ingest(reading(300, {process(1, 0.3)}));
    ASSERT_LT(mean(), 0.5);
    EXPECT_FALSE(busySince());
    tracker.ingest(reading(450, {process(1, 0.7)}));
    ASSERT_GE(mean(), 0.5);
    EXPECT_FALSE(busySince()) << "a share under 1 does not make a process busy";
    tracker.ingest(reading(600, {process(1, 2.0)}));
    // The new mark carries the time of this reading, not the time the first one was set.
    EXPECT_EQ(busySince(), 600.0);
}

TEST(CulpritTrackerTests, UnreadableCPUHasTheSameBusyMarks) {
    CulpritTracker tracker(64);
    tracker.ingest(reading(0, {}, 1.5));
    EXPECT_EQ(tracker.unreadableBusySince(), 0.0);
    // The mean falls to about 0.63, between the two limits, so the mark stays; at 300 it is about
    // 0.12 and the mark goes.
    tracker.ingest(reading(150, {}, 0.6));
    EXPECT_EQ(tracker.unreadableBusySince(), 0.0);
    tracker.ingest(reading(300, {}, 0.1));
    EXPECT_FALSE(tracker.unreadableBusySince());
}

TEST(CulpritTrackerTests, ASilenceOverThreeMinutesClearsEveryBusyMark) {
    CulpritTracker tracker(64);
    // Process 1 stays at full load; process 2 drops to a share that keeps a
    // mark but cannot start one.
    tracker.ingest(reading(0, {process(1, 2.0), process(2, 1.5)}, 2.0));
    tracker.ingest(reading(180, {process(1, 2.0), process(2, 1.5)}, 2.0));
    EXPECT_EQ(tracker.entries().at({1, 1}).busySince, 0.0) << "exactly 180 s is no silence";

    // After 201 s both marks are cleared before the new figures are judged. Process 1 is still
    // over 1 and is marked again at once, but from 381. Process 2 has a mean that would have kept
    // its old mark and cannot set a new one.
    tracker.ingest(reading(381, {process(1, 2.0), process(2, 0.8)}, 2.0));
    EXPECT_EQ(tracker.entries().at({1, 1}).busySince, 381.0);
    EXPECT_GE(tracker.entries().at({2, 1}).cpu.mean(), 0.5);
    EXPECT_FALSE(tracker.entries().at({2, 1}).busySince);
    EXPECT_EQ(tracker.unreadableBusySince(), 381.0);
}

// --- Smoothed figures ---

TEST(CulpritTrackerTests, PowerIsKeptThroughReadingsWithoutIt) {
    CulpritTracker tracker(64);
    tracker.ingest(reading(0, {process(1, 0.5)}));
    // Never having had a power figure is not the same as 0 W: the value is absent until the first
    // one arrives.
    EXPECT_FALSE(topCPU(tracker, 1).front().watts);
    tracker.ingest(reading(10, {process(1, 0.5, 0, 4.0)}));
    EXPECT_EQ(topCPU(tracker, 1).front().watts, 4.0);
    tracker.ingest(reading(20, {process(1, 0.5)}));
    // A reading without power neither erases the figure nor pulls it towards 0.
    EXPECT_EQ(topCPU(tracker, 1).front().watts, 4.0);
}

TEST(CulpritTrackerTests, PowerThatIsNotANumberIsNoPower) {
    CulpritTracker tracker(64);
    tracker.ingest(reading(0, {process(1, 0.5, 0, nan), process(2, 0.5)}));
    // Covers both ways in: process 1 arrives with such a figure, while process 2 is already
    // tracked when it gets its first one. If it were smoothed in, the mean would stay not a number
    // from then on.
    tracker.ingest(reading(10, {process(1, 0.5, 0, nan), process(2, 0.5, 0, nan)}));
    EXPECT_FALSE(tracker.entries().at({1, 1}).watts);
    EXPECT_FALSE(tracker.entries().at({2, 1}).watts);
    EXPECT_TRUE(tracker.topWatts(3).empty());
}

TEST(CulpritTrackerTests, ANewcomerWhoseCPUIsNotANumberStartsEmpty) {
    CulpritTracker tracker(64);
    tracker.ingest(reading(0, {process(1, nan)}));
    const auto& entry = tracker.entries().at({1, 1});
    // There is free room, so the process is tracked, but its bad share is not taken as a first
    // value. The 1.5 that follows is therefore the mean outright and sets the busy mark at 10.
    EXPECT_TRUE(entry.cpu.isEmpty());
    EXPECT_FALSE(entry.busySince);
    tracker.ingest(reading(10, {process(1, 1.5)}));
    EXPECT_EQ(tracker.entries().at({1, 1}).cpu.mean(), 1.5);
    EXPECT_EQ(tracker.entries().at({1, 1}).busySince, 10.0);
}

TEST(CulpritTrackerTests, MachineFiguresAreSmoothed) {
    CulpritTracker tracker(64);
    tracker.ingest({0, {}, 0.2, 12, 0.5});
    tracker.ingest({10, {}, 0.2, 12, std::nullopt});
    // The reading at 10 had no machine figure, so that average's clock still stands at 0, while
    // the other two figures were updated.
    EXPECT_EQ(tracker.machine().lastTime(), 0.0);
    EXPECT_EQ(tracker.machine().mean(), 0.5);
    EXPECT_EQ(tracker.ended().mean(), 12.0);
    EXPECT_EQ(tracker.unreadable().mean(), 0.2);
    tracker.ingest({20, {}, 0.2, 12, 0.9});
    EXPECT_GT(tracker.machine().mean(), 0.5);
    EXPECT_LT(tracker.machine().mean(), 0.9);
}

// --- Ranked lists ---

TEST(CulpritTrackerTests, TopOrdersByKeyThenPidThenStart) {
    CulpritTracker tracker(64);
    tracker.ingest(
        reading(0, {process(5, 0.3), process(3, 0.9), process(4, 0.3, 0, std::nullopt, 7),
                    process(4, 0.3, 0, std::nullopt, 2), process(9, 0.1)}));
    // Four of five entries: the three that tie at 0.3 are listed as 5, then 4 with start 7, then 4
    // with start 2, so the expected order cannot come from the reading.
    const auto culprits = topCPU(tracker, 4);
    ASSERT_EQ(culprits.size(), 4u);
    EXPECT_EQ(culprits[0].key, (ProcessKey{3, 1}));
    EXPECT_EQ(culprits[1].key, (ProcessKey{4, 2}));
    EXPECT_EQ(culprits[2].key, (ProcessKey{4, 7}));
    EXPECT_EQ(culprits[3].key, (ProcessKey{5, 1}));
    // Asking for more than there are gives what there is; a count of 0 or less gives an empty
    // list.
    EXPECT_EQ(topCPU(tracker, 10).size(), 5u);
    EXPECT_TRUE(topCPU(tracker, 0).empty());
    EXPECT_TRUE(topCPU(tracker, -1).empty());
}

TEST(CulpritTrackerTests, TopWattsLeavesOutProcessesWithoutPower) {
    CulpritTracker tracker(64);
    tracker.ingest(reading(0, {process(1, 0.9), process(2, 0.1, 0, 0.2), process(3, 0.5)}));
    const auto culprits = tracker.topWatts(3);
    // Process 1 has by far the highest CPU share but no power figure, so it is left out and not
    // ranked as 0 W. The list may be shorter than asked for.
    ASSERT_EQ(culprits.size(), 1u);
    EXPECT_EQ(culprits[0].key.pid, 2);
    EXPECT_EQ(culprits[0].watts, 0.2);

    CulpritTracker ties(64);
    ties.ingest(reading(0, {process(8, 0.1, 0, 2.0), process(6, 0.1, 0, 2.0),
                            process(7, 0.1, 0, 3.0), process(5, 0.1, 0, 1.0)}));
    // 8 and 6 tie at 2.0 and are ordered by pid although 8 was listed first; 5 falls outside the
    // three places.
    EXPECT_EQ(pids(ties.topWatts(3)), (std::vector<std::int32_t>{7, 6, 8}));
}

TEST(CulpritTrackerTests, LargestKeepsTheReadingsOrderAmongEqualFootprints) {
    CulpritTracker tracker(64);
    tracker.ingest(
        reading(0, {process(1, 0.1, 5 * GB), process(2, 0.1, 9 * GB), process(3, 0.1, 7 * GB),
                    process(4, 0.1, 9 * GB), process(5, 0.1, 3 * GB)}));
    // The list holds the three largest footprints. Pids 2 and 4 tie at 9 GB and stay in the order
    // in which they were read.
    EXPECT_EQ(pids(tracker.largest()), (std::vector<std::int32_t>{2, 4, 3}));

    // Rebuilt from the latest reading alone; a footprint that is not a
    // number cannot be ranked.
    tracker.ingest(reading(10, {process(6, 0.1, nan), process(1, 0.1, 5 * GB)}));
    EXPECT_EQ(pids(tracker.largest()), (std::vector<std::int32_t>{1}));
}

TEST(CulpritTrackerTests, LargestUsesTheTrackedFiguresWhenThereAreAny) {
    // No room: the quiet big process is not tracked and is shown as read.
    CulpritTracker tracker(1);
    // Process 1 is busy and takes the single place. Process 2 has a share under 0.05 and less than
    // 0.5 W, so it earns none, but its footprint still puts it first in this list.
    tracker.ingest(reading(0, {process(1, 1.5, GB, 2.0), process(2, 0.01, 8 * GB, 0.1)}));
    tracker.ingest(reading(30, {process(1, 0.5, GB, 4.0), process(2, 0.02, 8 * GB, 0.2)}));
    const auto& largest = tracker.largest();
    ASSERT_EQ(largest.size(), 2u);
    // The plain figures of the second reading, 0.02 and 0.2, with no smoothing and no busy mark,
    // as nothing is remembered about an untracked process.
    EXPECT_EQ(largest[0], (Culprit{{2, 1}, "p2", 0.02, 0.2, 8 * GB, std::nullopt}));
    EXPECT_EQ(largest[1], CulpritTracker::culprit({1, 1}, tracker.entries().at({1, 1})));
    // The 30 s between the readings give both values the same weight, so (1.5 + 0.5) / 2 is
    // exactly 1.0. That is over 0.5, which is why the mark from time 0 is still there.
    EXPECT_EQ(largest[1].cpu, 1.0) << "smoothed over one half-life";
    EXPECT_EQ(largest[1].busySince, 0.0);
}

TEST(CulpritTrackerTests, NamesAreKeptExactlyAsRead) {
    // Contains format specifiers, markup, control characters and bytes that are not valid UTF-8,
    // so that escaping, trimming or re-encoding a name anywhere on the way would change it.
    const std::string odd = "%s%n {} <b>\n\t\x01 \xff\xfe \"q\"";
    CulpritTracker tracker(64);
    tracker.ingest(reading(0, {{{1, 1}, "first", 0.5, GB, std::nullopt}}));
    tracker.ingest(reading(10, {{{1, 1}, odd, 0.5, GB, std::nullopt}}));
    // The key is the same in both readings, so this also shows that a tracked process takes the
    // name from the latest one.
    EXPECT_EQ(topCPU(tracker, 1).front().name, odd);
    EXPECT_EQ(tracker.largest().front().name, odd);
}

}  // namespace
}  // namespace quillmere
