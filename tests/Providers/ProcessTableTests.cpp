/*
 * Runs the Linux process and name sources and the stat line parser against fixture files instead
 * of the live /proc. The source reads the host's CPU totals and the process folders below a given
 * root into one table; the name source goes back to the same files and answers only if pid and
 * start still match. Failures of the host files are raised as metric errors, while a single
 * unreadable process is merely counted.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Core/MetricError.h"
#include "Platform/ProcessStat.h"
#include "Providers/LinuxProcessSource.h"
#include "TempTree.h"

namespace quillmere {
namespace {

// The macro is a string literal set by the build, joined to the folder name by the compiler. The
// tree is only read, so the tests can share it.
const SystemRoot laptop(QUILLMERE_SYSTEM_FIXTURES "/laptop");

TEST(LinuxProcessSourceTests, LaptopTableIsSortedAndCountsUnreadableProcesses) {
    LinuxProcessSource source(laptop);
    ProcessTable table;
    source.read(table);
    EXPECT_EQ(table.pids, (std::vector<std::int32_t>{1, 2, 1200, 1300, 1400, 1500}));
    EXPECT_EQ(table.unreadableCount, 2);  // a cut stat line and an empty directory
    EXPECT_EQ(table.starts, (std::vector<std::uint64_t>{1, 1, 4000, 5000, 6000, 6500}));
    EXPECT_EQ(table.cpuNanos[0], ClockTicks::toNanoseconds(800));
    EXPECT_EQ(table.cpuNanos[2], ClockTicks::toNanoseconds(35000));
    EXPECT_EQ(table.footprints[0], 4000u * 1024);
    EXPECT_EQ(table.footprints[1], 0u);  // kernel threads hold no memory of their own
    // Two amounts in kB added up and turned into bytes: 251024 times 1024.
    EXPECT_EQ(table.footprints[2], (250000u + 1024u) * 1024);
    EXPECT_EQ(table.diskRead[2], 4096u);
    EXPECT_EQ(table.diskWritten[2], 8192u);
    // No io file (another user's process): the row stays, its disk counters
    // unread, not 0.
    EXPECT_EQ(table.diskRead[3], ProcessTable::unreadCounter);
    EXPECT_EQ(table.diskWritten[3], ProcessTable::unreadCounter);
    // This source fills the energy column with zeros, one for each of the six rows, to keep it as
    // long as the others.
    EXPECT_EQ(table.energy, std::vector<std::uint64_t>(6, 0));
    // /proc/stat "cpu": busy and total wrap at 2^32
    EXPECT_EQ(table.hostBusyTicks, 4074u);
    EXPECT_EQ(table.hostTotalTicks, 37624u);
    EXPECT_GT(table.timestamp, 0u);
    EXPECT_GT(table.machTime, 0u);
    EXPECT_GE(table.coreCount, 1);
}

TEST(LinuxProcessSourceTests, RefillsInPlace) {
    LinuxProcessSource source(laptop);
    ProcessTable table;
    source.read(table);
    // An unchanged address shows that the second read reuses the column's memory instead of
    // allocating again. The count of 6, not 12, shows that the old rows were cleared first.
    const auto* pids = table.pids.data();
    source.read(table);
    EXPECT_EQ(table.pids.data(), pids);
    EXPECT_EQ(table.count(), 6u);
}

TEST(LinuxProcessSourceTests, FailuresOfTheHostFiles) {
    testing::TempTree tree;
    // Only a line for a single core, without the summed "cpu" line the source needs.
    tree.write("/proc/stat", "cpu0 1 2 3 4\n");
    tree.write("/proc/5/stat", "x");
    ProcessTable table;
    try {
        LinuxProcessSource(SystemRoot(tree.root())).read(table);
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_EQ(error.reason(), "/proc/stat lists no processors");
    }
    testing::TempTree empty;
    // Here the summed line is present and the /proc folder exists, but it holds no process folder.
    // An empty list is treated as a failure, not as a machine without processes.
    empty.write("/proc/stat", "cpu  1 2 3 4\n");
    try {
        LinuxProcessSource(SystemRoot(empty.root())).read(table);
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_EQ(error.reason(), "/proc could not be listed");
    }
}

// Processes that /proc keeps from us take CPU that no row and no count shows;
// the table says when there are such processes.
TEST(LinuxProcessSourceTests, SaysWhenProcessesAreHiddenFromIt) {
    // Everything after the pid in a stat line; the loop puts each case's own pid in front.
    const std::string stat =
        "(x) S 0 1 1 0 -1 0 0 0 0 0 5 3 0 0 20 0 1 0 1 1 1 1 1 1 0 0 0 0 0 0 0 0 0 0 17 1 0 0 0 0 "
        "0";
    const struct {
        const char* name;
        std::vector<int> pids;
        // When empty, no link is written. The first case shows that a missing link alone does not
        // count as hiding.
        std::optional<std::string> pidNamespace;  // the link /proc/self/ns/pid
        bool hides;
    } cases[] = {
        {"everything listed, pid 1 first", {1, 2, 300}, std::nullopt, false},
        {"the initial pid namespace", {1, 300}, "pid:[4026531836]", false},
        // hidepid=invisible: pid 1 belongs to root and is not listed.
        {"pid 1 not listed", {300, 301}, std::nullopt, true},
        // Inside a container only its own processes are listed, while
        // /proc/stat counts the whole machine.
        {"a pid namespace of its own", {1, 300}, "pid:[4026532201]", true},
    };
    // Two signs are tested, and either is enough: pid 1 is absent from the list, or the namespace
    // link names another namespace than the initial one. The row count stays right in both cases,
    // so only the flag tells.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempTree tree;
        tree.write("/proc/stat", "cpu  10 0 10 100 0 0 0 0 0 0\n");
        for (const int pid : c.pids) {
            const std::string folder = "/proc/" + std::to_string(pid);
            tree.write(folder + "/stat", std::to_string(pid) + " " + stat);
            tree.write(folder + "/status", "RssAnon:\t100 kB\n");
        }
        if (c.pidNamespace) {
            tree.link("/proc/self/ns/pid", *c.pidNamespace);
        }
        LinuxProcessSource source{SystemRoot(tree.root())};
        ProcessTable table;
        source.read(table);
        EXPECT_EQ(table.count(), c.pids.size());
        EXPECT_EQ(table.hidesProcesses, c.hides);
    }
}

// The start time must be the one from the table, since the pid may have passed to another process
// between the two reads. Without that check a new process's name would be put on the old one's
// figures.
TEST(LinuxProcessNameSourceTests, NamesOnlyTheProcessThatWasMeasured) {
    LinuxProcessNameSource names(laptop);
    EXPECT_EQ(names.name(1, 1), "systemd");
    EXPECT_EQ(names.name(1200, 4000), "Web Content) x");
    // Twenty characters, while the kernel keeps at most 15 in the stat line, so the full name has
    // to come from elsewhere.
    EXPECT_EQ(names.name(1300, 5000), "gnome-control-center");  // cut name completed
    // Bytes that are not valid UTF-8 come back as the replacement character, written here as its
    // three bytes. The hex escape ends at the "n"; a letter from a to f there would be taken into
    // it.
    EXPECT_EQ(names.name(1400, 6000), "bad\xEF\xBF\xBDname");
    EXPECT_FALSE(names.name(1, 2).has_value());  // another process now
    EXPECT_FALSE(names.name(1600, 0).has_value());
    EXPECT_FALSE(names.name(9999, 1).has_value());
    EXPECT_FALSE(names.name(0, 0).has_value());
}

TEST(ProcessStatTests, ParsesAroundNamesWithParenthesesAndRejectsCutLines) {
    // The name runs from the first opening to the last closing parenthesis, so those inside it
    // belong to it. Resident pages are -5 here and read as 0.
    const auto stat = ProcessStat::parse(
        "42 (a) b (c)) S 1 42 42 0 -1 0 0 0 0 0 7 8 0 0 20 0 1 0 99 1000 -5 "
        "18446744073709551615\n");
    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(stat->name, "a) b (c)");
    EXPECT_EQ(stat->state, 'S');
    EXPECT_EQ(stat->parent, 1);
    EXPECT_EQ(stat->userTicks, 7u);
    EXPECT_EQ(stat->systemTicks, 8u);
    EXPECT_EQ(stat->startTicks, 99u);
    EXPECT_EQ(stat->residentPages, 0u);
    // In order: nothing at all, a name never closed, too few fields, a state of two letters, and a
    // negative start time. Unlike negative resident pages, a negative start rejects the whole
    // line.
    const char* bad[] = {"", "42 (x", "42 (x) S 1 2 3",
                         "42 (x) SS 1 42 42 0 -1 0 0 0 0 0 7 8 0 0 20 0 1 0 99 1 2",
                         "42 (x) S 1 42 42 0 -1 0 0 0 0 0 7 8 0 0 20 0 1 0 -99 1 2"};
    for (const char* text : bad) {
        EXPECT_FALSE(ProcessStat::parse(text).has_value()) << text;
    }
}

// Linux marks kernel threads with bit 0x200000 (2097152) of the flags. 2129984 is that bit plus
// 32832, so it is set; 4194560 is twice that bit plus 256, so it is not. The shell's value is the
// larger one, which is why the size of the number tells nothing.
TEST(ProcessStatTests, KernelThreadsAreToldByTheirFlags) {
    struct Case {
        const char* label;
        const char* line;
        bool kernelThread;
    };
    const Case cases[] = {
        // Field 9 of kthreadd and of a shell, as read on a desktop machine.
        {"kthreadd", "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 1 0 0 20 0 1 0 22 0 0", true},
        {"a kworker", "9 (kworker/0:1-events) I 2 0 0 0 -1 69238880 0 0 0 0 0 3 0 0 20 0 1 0 30 0 0",
         true},
        {"bash", "4242 (bash) S 4000 4242 4242 34816 4300 4194560 900 0 0 0 2 1 0 0 20 0 1 0 9000 "
                 "8716288 1300",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto stat = ProcessStat::parse(c.line);
        ASSERT_TRUE(stat.has_value());
        EXPECT_EQ(stat->isKernelThread(), c.kernelThread);
    }
}

}  // namespace
}  // namespace quillmere
