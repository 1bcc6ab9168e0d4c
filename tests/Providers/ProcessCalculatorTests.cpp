/*
 * Checks how two process tables taken at different times become per-process rates, machine-wide
 * CPU figures and short top lists. Each test builds an earlier and a later table by hand and
 * passes both to the calculator, once for the full listing and elsewhere for the bounded snapshot.
 * Rows are matched by pid and start time together, since a pid alone may have passed to a new
 * process. The last test covers the bounded, ordered list on its own.
 */
#include <gtest/gtest.h>

#include "Core/MetricError.h"
#include "ProcessTableBuilder.h"
#include "Providers/ProcessCalculator.h"
#include "Providers/TopList.h"

namespace quillmere {

using calculation::TopList;
namespace {

using testing::processTable;

// Table times and CPU times are both in nanoseconds, so their quotient is a number of cores.
constexpr std::uint64_t second = 1'000'000'000;

// Ignores the start time, so a name checks only that the right pid was asked for.
std::string nameOf(std::int32_t pid, std::uint64_t) {
    return "p" + std::to_string(pid);
}

TEST(ProcessCalculatorTests, MatchesByPidAndStartTime) {
    // The builder takes the time, the same moment in the unit of the start times, busy and total
    // machine ticks, and the rows. A row is pid, start, CPU time, footprint, energy, bytes read
    // and bytes written.
    const ProcessTable previous =
        processTable(10 * second, 1000, 100, 1000,
                     {{1, 1, 1 * second, 10, 0, 100, 100},
                      {5, 50, 2 * second},  // ends before the current table
                      {7, 70, 5 * second},  // pid 7 is reused by a new process
                      {9, 90, 9 * second, 0, 0, 5000, 0}});
    ProcessTable current =
        processTable(12 * second, 1200, 300, 1400,
                     {{1, 1, 2 * second, 10, 0, 300, 500},
                      {7, 1100, 1 * second, 20, 4 * second},  // started after the previous table
                      {8, 900, 3 * second},  // seen first now, but older than the previous table
                      {9, 90, 9 * second, 0, 0, 4000, 0}},  // disk counter went backwards
                     2);
    current.hidesProcesses = true;  // hidepid: other users' processes are not listed
    const ProcessListing listing = ProcessCalculator::listing(previous, current, nameOf);
    ASSERT_EQ(listing.rows.size(), 4u);
    // One more second of CPU over two seconds is 0.5 cores; the disk counters grew by 200 and 400
    // bytes, giving 100 and 200 per second.
    EXPECT_FLOAT_EQ(listing.rows[0].cpu, 0.5f);
    EXPECT_EQ(listing.rows[0].diskReadPerSecond, std::optional<double>(100));
    EXPECT_EQ(listing.rows[0].diskWritePerSecond, std::optional<double>(200));
    EXPECT_FLOAT_EQ(listing.rows[1].cpu, 0.5f);    // its whole CPU time over the interval
    EXPECT_FLOAT_EQ(listing.rows[1].watts, 2.0f);  // nanojoules per nanosecond
    EXPECT_EQ(listing.rows[1].start, 1100u);
    // Start 900 lies before the previous table's 1000, so its three seconds of CPU may be older
    // than the interval and are not counted as a rate.
    EXPECT_FLOAT_EQ(listing.rows[2].cpu, 0.0f);
    // 4000 after 5000 would be a negative rate; it is held at zero.
    EXPECT_EQ(listing.rows[3].diskReadPerSecond, std::optional<double>(0));
    EXPECT_EQ(listing.endedCount, 2);  // pid 5 and the old pid 7
    EXPECT_DOUBLE_EQ(listing.elapsedSeconds, 2.0);
    EXPECT_EQ(listing.unreadableCount, 2);
    EXPECT_TRUE(listing.hidesProcesses);
    EXPECT_EQ(listing.rows[2].name, "p8");
    EXPECT_EQ(listing.rows[1].id(), (ProcessRowID{7, 1100}));
    // machine CPU: 200 busy of 400 ticks on 4 cores = 2 cores; processes use 1
    EXPECT_FLOAT_EQ(listing.machineCPU, 2.0f);
    // The two processes with a rate use 0.5 cores each, which leaves 1 of the machine's 2
    // unexplained.
    EXPECT_FLOAT_EQ(listing.otherCPU, 1.0f);

    // The top lists, taken without the full listing, say as much of what
    // the CPU no process accounts for may hold.
    const ProcessSnapshot snapshot = ProcessCalculator::snapshot(previous, current, 3, nameOf);
    EXPECT_FLOAT_EQ(snapshot.otherCPU, 1.0f);
    EXPECT_DOUBLE_EQ(snapshot.endedPerMinute, 60);  // 2 in 2 s
    EXPECT_TRUE(snapshot.hidesProcesses);
}

// A disk counter that was not read (another user's process) gives no rate,
// never 0: in either table, for a process seen before or new.
TEST(ProcessCalculatorTests, AnUnreadDiskCounterGivesNoRate) {
    // A marker and not a count, so it must never enter the subtraction; a counter that really
    // reads 0 is a different case.
    constexpr std::uint64_t unread = ProcessTable::unreadCounter;
    struct Case {
        const char* name;
        std::uint64_t before, now;  // the read counter in each table
        bool seenBefore;
        std::optional<double> rate;
    };
    // The interval is two seconds: 5000 - 1000 gives 2000 per second, and a new process is charged
    // its whole 5000, giving 2500. With the earlier value unread there is nothing to subtract
    // from, so no rate can be given.
    const Case cases[] = {
        {"both read", 1000, 5000, true, 2000},
        {"unread in both", unread, unread, true, std::nullopt},
        {"unread now", 1000, unread, true, std::nullopt},
        {"read now, unread before", unread, 5000, true, std::nullopt},
        {"new, read", 0, 5000, false, 2500},
        {"new, unread", 0, unread, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<testing::ProcessRowSpec> before{{1, 1, 0}};
        if (c.seenBefore) {
            before.push_back({4, 40, 0, 0, 0, c.before, c.before});
        }
        const ProcessTable previous = processTable(10 * second, 1000, 0, 0, before);
        // Start 40 matches the earlier row, while 1100 lies after the previous table's 1000 and
        // makes pid 4 a new process.
        const ProcessTable current =
            processTable(12 * second, 1200, 0, 0,
                         {{1, 1, 0}, {4, c.seenBefore ? 40u : 1100u, 0, 0, 0, c.now, c.now}});
        const ProcessListing listing = ProcessCalculator::listing(previous, current, nameOf);
        ASSERT_EQ(listing.rows.size(), 2u);
        EXPECT_EQ(listing.rows[1].diskReadPerSecond, c.rate);
        EXPECT_EQ(listing.rows[1].diskWritePerSecond, c.rate);
        EXPECT_EQ(listing.rows[0].diskReadPerSecond, std::optional<double>(0))
            << "its neighbour keeps its figure";
    }
}

TEST(ProcessCalculatorTests, AgainstTheEmptyTableEveryRateIsZero) {
    const ProcessTable current = processTable(5 * second, 500, 10, 20, {{1, 1, 4 * second, 1}});
    const ProcessSnapshot snapshot =
        ProcessCalculator::snapshot(ProcessTable{}, current, 5, nameOf);
    // The process is still listed, with 0 and not its four seconds of CPU, because an empty table
    // gives no interval to divide by.
    ASSERT_EQ(snapshot.topCPU.size(), 1u);
    EXPECT_FLOAT_EQ(snapshot.topCPU[0].cpu, 0.0f);
    EXPECT_EQ(snapshot.endedPerMinute, 0) << "no time between the tables";
    EXPECT_FALSE(snapshot.hidesProcesses);
}

TEST(ProcessCalculatorTests, MachineCPUAndOtherCPU) {
    struct Case {
        const char* name;
        std::uint32_t busy0, total0, busy1, total1;
        std::uint64_t processCPU;
        float machine, other;
    };
    // The share of busy ticks is multiplied by 4 cores: 10 of 100 is 0.4, and as the process alone
    // used a whole core the remainder stops at 0. The wrapped 32-bit counters still subtract
    // correctly: 14 and 94 lie 20 and 100 past 4294967290, giving 0.8. Unchanged ticks give 0
    // instead of a division by zero.
    const Case cases[] = {
        {"host ticks unchanged", 5, 10, 5, 10, 1 * second, 0.0f, 0.0f},
        {"processes exceed the machine", 0, 0, 10, 100, 1 * second, 0.4f, 0.0f},
        {"ticks wrapped", 4294967290u, 4294967290u, 14, 94, 0, 0.8f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessTable p = processTable(1 * second, 1, c.busy0, c.total0, {{1, 1, 0}});
        const ProcessTable n =
            processTable(2 * second, 2, c.busy1, c.total1, {{1, 1, c.processCPU}});
        const ProcessSnapshot s = ProcessCalculator::snapshot(p, n, 5, nameOf);
        EXPECT_FLOAT_EQ(s.machineCPU, c.machine);
        EXPECT_FLOAT_EQ(s.otherCPU, c.other);
    }
}

TEST(ProcessCalculatorTests, TopListsAreBoundedStableAndNamedLazily) {
    std::vector<testing::ProcessRowSpec> before, after;
    // Footprints rise with the pid while CPU time does not, so the two lists must come out in
    // different orders.
    for (int pid = 1; pid <= 8; ++pid) {
        before.push_back({pid, 1, 0, 0, 0});
        const std::uint64_t cpu = pid <= 6 ? second / 2 : second / 10;  // six tie at 0.5
        after.push_back({pid, 1, cpu, static_cast<std::uint64_t>(pid) * 100, 0});
    }
    int named = 0;
    const auto countingName = [&](std::int32_t pid, std::uint64_t start) {
        ++named;
        return nameOf(pid, start);
    };
    const ProcessSnapshot s = ProcessCalculator::snapshot(
        processTable(0, 1, 0, 0, before), processTable(second, 2, 0, 0, after, 3), 5, countingName);
    std::vector<std::int32_t> cpuOrder, memoryOrder;
    for (const auto& u : s.topCPU)
        cpuOrder.push_back(u.pid);
    for (const auto& u : s.topMemory)
        memoryOrder.push_back(u.pid);
    EXPECT_EQ(cpuOrder, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));  // the sixth tie stays out
    EXPECT_EQ(memoryOrder, (std::vector<std::int32_t>{8, 7, 6, 5, 4}));
    EXPECT_TRUE(s.topEnergy.empty());  // nobody used energy
    // Five names for each of the two filled lists. Pids 4 and 5 are in both and are named twice;
    // rows that reach no list are not named at all.
    EXPECT_EQ(named, 10);
    // Eight rows and the three unreadable processes handed to the builder.
    EXPECT_EQ(s.processCount, 11);
    EXPECT_EQ(s.readableFootprint, 3600u);
    EXPECT_EQ(s.topMemory[0].footprint, 800u);

    // With room for no entries the lists are empty, but the totals still cover every row: 100 to
    // 800 add up to 3600.
    const ProcessSnapshot none = ProcessCalculator::snapshot(
        processTable(0, 1, 0, 0, before), processTable(second, 2, 0, 0, after), 0, countingName);
    EXPECT_TRUE(none.topCPU.empty());
    EXPECT_EQ(none.readableFootprint, 3600u);
}

TEST(ProcessCalculatorTests, NotReadyWhenTheClockDidNotAdvanceOrTheTableIsTorn) {
    const ProcessTable t = processTable(5, 1, 0, 0, {{1, 1, 0}});
    EXPECT_THROW(ProcessCalculator::snapshot(t, t, 5, nameOf), MetricError);
    EXPECT_THROW(ProcessCalculator::listing(t, t, nameOf), MetricError);
    // Its time is later than the other table's, so the clock cannot be the reason for the error;
    // dropping one start time leaves the columns with different lengths.
    ProcessTable torn = processTable(6, 1, 0, 0, {{1, 1, 0}, {2, 1, 0}});
    torn.starts.pop_back();
    EXPECT_THROW(ProcessCalculator::listing(t, torn, nameOf), MetricError);
}

TEST(TopListTests, InsertionKeepsOrderAndCapacity) {
    TopList list(3);
    list.insert(0, 1, 0, 0);
    list.insert(1, 3, 0, 0);
    list.insert(2, 2, 0, 0);
    // Ties go behind the earlier entry: the list 1, 2, 0 becomes 1, 3, 2, and index 0 falls off
    // the end at capacity 3.
    list.insert(3, 3, 0, 0);
    list.insert(4, 1, 0, 0);  // not above the last
    std::vector<std::size_t> order;
    for (const auto& e : list.entries)
        order.push_back(e.index);
    EXPECT_EQ(order, (std::vector<std::size_t>{1, 3, 2}));
    // Without room, inserting must do nothing and not look for a last entry to compare with.
    TopList empty(0);
    empty.insert(0, 5, 0, 0);
    EXPECT_TRUE(empty.entries.empty());
}

}  // namespace
}  // namespace quillmere
