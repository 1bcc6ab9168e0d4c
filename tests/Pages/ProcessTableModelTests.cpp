/*
 * Exercises the process table's model without any widget. Rows go in through update, and the
 * displayed rows come out sorted and filtered by the search text, while the delivered rows keep
 * their order. Hovering and a selection each hold the displayed order, so several tests change the
 * figures in between and compare what stays put with what is sorted again once nothing holds it.
 * The rest covers name comparison, the footer's text about unread figures, a focus that waits for
 * its process, and who is notified of a change.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/ProcessTableModel.h"
#include "tests/Support/TestObserver.h"

namespace quillmere {
namespace {

using Row = ProcessesPageState::Row;

// The start value is part of the row's identity, so two rows with one pid and different starts are
// different processes. Its default of 1 is why the tests select with IDs such as {7, 1}. An empty
// name becomes "p" and the pid.
Row row(std::int32_t pid, double cpu, std::string name = "", std::uint64_t start = 1) {
    Row r;
    r.id = {pid, start};
    r.pid = pid;
    r.cpu = cpu;
    r.name = name.empty() ? "p" + std::to_string(pid) : std::move(name);
    return r;
}

std::vector<std::int32_t> pids(const std::vector<Row>& rows) {
    std::vector<std::int32_t> out;
    for (const auto& r : rows)
        out.push_back(r.pid);
    return out;
}

TEST(ProcessTableModelTests, SortsByEachColumnStablyAndBreaksTiesWithLaterKeys) {
    auto make = [](std::int32_t pid, std::string name, double cpu, std::uint64_t memory,
                   double watts, double read, double write) {
        Row r = row(pid, cpu, std::move(name));
        r.memory = memory;
        r.watts = watts;
        r.diskRead = read;
        r.diskWrite = write;
        return r;
    };
    // The ties are deliberate: 30 and 10 share a CPU value, 10 and 40 share their memory, and
    // "CC2" and "cc2" differ in case alone. The delivered order 30, 10, 20, 40 is sorted by none
    // of the columns, so a sort that did nothing would fail every case.
    const std::vector<Row> rows = {
        make(30, "cc10", 5, 300, 0.5, 10, 1),
        make(10, "CC2", 5, 100, 2.0, 30, 3),
        make(20, "bash", 1, 200, 1.0, 20, 2),
        make(40, "cc2", 9, 100, 0.1, 0, 0),
    };
    struct Case {
        const char* label;
        ProcessSortOrder order;
        std::vector<std::int32_t> expected;
    };
    // By name, "bash" comes first, then the tied "CC2" and "cc2" as delivered (10 before 40), then
    // "cc10", since 10 is greater than 2. A plain text comparison would put "cc10" before "cc2".
    const Case cases[] = {
        {"default cpu descending, ties keep delivered order",
         ProcessTableModel().sortOrder(),
         {40, 30, 10, 20}},
        {"name: case ignored, digit runs by value, ties stable",
         {{ProcessColumn::name, false}},
         {20, 10, 40, 30}},
        {"memory ascending, tie kept in delivered order",
         {{ProcessColumn::memory, false}},
         {10, 40, 20, 30}},
        {"memory then pid descending breaks the tie",
         {{ProcessColumn::memory, false}, {ProcessColumn::pid, true}},
         {40, 10, 20, 30}},
        {"watts descending", {{ProcessColumn::watts, true}}, {10, 20, 30, 40}},
        {"disk read ascending", {{ProcessColumn::diskRead, false}}, {40, 30, 20, 10}},
        {"disk write descending", {{ProcessColumn::diskWrite, true}}, {10, 20, 30, 40}},
        {"pid ascending", {{ProcessColumn::pid, false}}, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessTableModel model;
        model.setSortOrder(c.order);
        model.update(rows);
        EXPECT_EQ(pids(model.displayedRows("")), c.expected);
        EXPECT_EQ(pids(model.rows()), pids(rows)) << "rows are never sorted in place";
    }
}

// Another user's process has no disk figures: they sort after every
// measured one in both directions, a silent process (0 B/s) among the
// measured, and the unread keep their delivered order.
TEST(ProcessTableModelTests, UnreadDiskFiguresSortAfterEveryMeasuredOneInBothDirections) {
    auto make = [](std::int32_t pid, std::optional<double> rate) {
        Row r = row(pid, 1);
        r.diskRead = rate;
        r.diskWrite = rate;
        return r;
    };
    const std::vector<Row> rows = {
        make(10, std::nullopt), make(20, 4.7e6), make(30, 0), make(40, std::nullopt), make(50, 100),
    };
    struct Case {
        const char* label;
        ProcessSortOrder order;
        std::vector<std::int32_t> expected;
    };
    // Turning the direction around reverses 20, 50, 30 but leaves 10 and 40 at the end, so the
    // missing value cannot be treated as a very small or very large number. Two missing values
    // count as equal, which lets the next key decide: pid descending gives 40, 10.
    const Case cases[] = {
        {"read descending", {{ProcessColumn::diskRead, true}}, {20, 50, 30, 10, 40}},
        {"read ascending", {{ProcessColumn::diskRead, false}}, {30, 50, 20, 10, 40}},
        {"write descending", {{ProcessColumn::diskWrite, true}}, {20, 50, 30, 10, 40}},
        {"write ascending, then pid descending among the unread",
         {{ProcessColumn::diskWrite, false}, {ProcessColumn::pid, true}},
         {30, 50, 20, 40, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessTableModel model;
        model.setSortOrder(c.order);
        model.update(rows);
        EXPECT_EQ(pids(model.displayedRows("")), c.expected);
    }
}

// The footer counts a row whose figures could not be read, beside the
// processes with no row at all.
TEST(ProcessTableModelTests, TheUnreadTextCountsRowsWithUnreadFigures) {
    auto state = [](int unreadable, int partly, int whole) {
        ProcessesPageState s;
        s.unreadableCount = unreadable;
        for (int i = 0; i < partly + whole; ++i) {
            Row r = row(i + 1, 0);
            // The first rows lose both disk figures and the rest keep theirs. A row lacking both
            // still counts as one process, not two.
            if (i < partly) {
                r.diskRead = std::nullopt;
                r.diskWrite = std::nullopt;
            }
            s.rows.push_back(r);
        }
        return s;
    };
    const struct {
        int unreadable, partly;
        std::string text;
    } cases[] = {
        {0, 0, ""},
        {1, 0, "1 process ended or could not be read"},
        {57, 0, "57 processes ended or could not be read"},
        {0, 1, "Disk figures of 1 process could not be read"},
        {0, 41, "Disk figures of 41 processes could not be read"},
        {2, 1, "2 processes ended or could not be read; disk figures of 1 other could not be read"},
        {1, 41,
         "1 process ended or could not be read; disk figures of 41 others could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Three fully read rows are added to each case, so a count of all rows would be noticed.
        const ProcessesPageState s = state(c.unreadable, c.partly, 3);
        EXPECT_EQ(s.partlyUnreadCount(), c.partly);
        EXPECT_EQ(s.unreadText(), c.text);
    }
}

TEST(ProcessTableModelTests, NameOrderComparesDigitRunsByValue) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Equal means equal in order, not in text: "x007" and "x7" compare as 0 and leave the decision
    // to later sort keys. The longest digit runs exceed what a 64-bit integer holds, so converting
    // a run to such a number would not give the right order.
    const Case cases[] = {
        {"cc2", "cc10", -1},
        {"Firefox", "firefox", 0},
        {"a", "ab", -1},
        {"x007", "x7", 0},
        {"kworker/0:1", "kworker/0:10", -1},
        {"b", "A", 1},
        {"9999999999999999999999", "10000000000000000000000", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int r = compareProcessNames(c.a, c.b);
        // The comparison promises a sign, not a particular number, so the result is reduced to -1,
        // 0 or 1 first.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        // Swapping the names must turn the sign around, or sorting with this comparison would have
        // no consistent order to follow.
        const int back = compareProcessNames(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(ProcessTableModelTests, NamesSortInTheLocalizedOrderWithAccentsAmongTheirLetters) {
    // Under the C locale: Unicode's root collation, letter case ignored,
    // digit runs by value.
    const std::vector<std::string> shuffled = {"zsh", "\u00E9mile", "\u00C9diteur", "cc10",
                                               "cc2", "bash",       "\u00C4rger",   "apfel"};
    const std::vector<std::string> expected = {"apfel", "\u00C4rger",   "bash",       "cc2",
                                               "cc10",  "\u00C9diteur", "\u00E9mile", "zsh"};
    std::vector<Row> rows;
    for (std::size_t i = 0; i < shuffled.size(); ++i) {
        rows.push_back(row(static_cast<std::int32_t>(i + 1), 0, shuffled[i]));
    }
    ProcessTableModel model;
    model.setSortOrder({{ProcessColumn::name, false}});
    model.update(rows);
    std::vector<std::string> names;
    for (const auto& r : model.displayedRows(""))
        names.push_back(r.name);
    EXPECT_EQ(names, expected);
}

TEST(ProcessTableModelTests, HoveringHoldsTheOrderAndAppendsNewcomersSortedAmongThemselves) {
    ProcessTableModel model;
    model.update({row(1, 10), row(2, 20), row(3, 30)});
    model.setHovering(true);
    ASSERT_TRUE(model.heldOrder());

    // Every CPU value changes, one process ends, two start.
    model.update({row(1, 90), row(2, 5), row(4, 1), row(5, 50)});
    // The order held is 3, 2, 1, from the first CPU values. Without the ended 3 it reads 2, 1,
    // although 1 now uses more CPU than 2. The newcomers follow by CPU, 5 with 50 before 4 with 1,
    // even though 5 outranks 2.
    EXPECT_EQ(pids(model.displayedRows("")), (std::vector<std::int32_t>{2, 1, 5, 4}));

    model.setHovering(false);
    EXPECT_FALSE(model.heldOrder());
    // Released, the rows follow their current CPU values: 90, 50, 5, 1.
    EXPECT_EQ(pids(model.displayedRows("")), (std::vector<std::int32_t>{1, 5, 2, 4}))
        << "the ended process does not come back";
}

TEST(ProcessTableModelTests, ANewSortWhileHeldReSortsAtOnceAndStaysHeld) {
    ProcessTableModel model;
    model.update({row(1, 10), row(2, 20), row(3, 30)});
    model.setHovering(true);
    model.setSortOrder({{ProcessColumn::pid, false}});
    EXPECT_EQ(pids(model.displayedRows("")), (std::vector<std::int32_t>{1, 2, 3}));
    // Pid 0 would come first in an ascending sort. It lands at the end because the new order is
    // held in its turn and newcomers go after it.
    model.update({row(1, 1), row(2, 2), row(3, 3), row(0, 0)});
    EXPECT_EQ(pids(model.displayedRows("")), (std::vector<std::int32_t>{1, 2, 3, 0}));
}

TEST(ProcessTableModelTests, SelectionHoldsTheOrderUntilClearedWithThePointerOutside) {
    struct Case {
        const char* label;
        bool hoverAfterDeselect;
        bool heldAfter;
    };
    const Case cases[] = {
        {"pointer outside releases", false, false},
        {"pointer inside keeps holding", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessTableModel model;
        model.update({row(1, 10), row(2, 20)});
        model.setHovering(true);
        model.setSelection(ProcessRowID{1, 1});
        // The selection has to be made before the pointer leaves, so that something holds the
        // order throughout. Otherwise the order 2, 1 would be released here and the next update
        // would put 1 first.
        model.setHovering(false);
        model.update({row(1, 50), row(2, 20)});
        EXPECT_EQ(pids(model.displayedRows("")), (std::vector<std::int32_t>{2, 1}));
        // The pointer's place must be settled before the selection is cleared, because clearing it
        // is the moment that decides whether the order is still held.
        model.setHovering(c.hoverAfterDeselect);
        model.setSelection(std::nullopt);
        EXPECT_EQ(model.heldOrder().has_value(), c.heldAfter);
    }
}

TEST(ProcessTableModelTests, UpdateClearsASelectionWhoseProcessEndedOrWasReplaced) {
    struct Case {
        const char* label;
        std::vector<Row> next;
        bool kept;
    };
    const Case cases[] = {
        {"still running", {row(7, 1), row(8, 1)}, true},
        {"ended", {row(8, 1)}, false},
        {"pid reused by a new process", {row(7, 1, "", 99), row(8, 1)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessTableModel model;
        model.update({row(7, 1), row(8, 1)});
        model.setSelection(ProcessRowID{7, 1});
        int notices = 0;
        // Observing starts after the selection is made, so that change is not counted. The kept
        // case expects no notice at all, which means that neither observing nor an update that
        // leaves the selection alone may call back.
        auto token = model.selectionValue().observe(testing::whileTestRuns([&] { ++notices; }));
        model.update(c.next);
        EXPECT_EQ(model.selection().has_value(), c.kept);
        EXPECT_EQ(notices, c.kept ? 0 : 1);
        // The pointer never enters here, so the selection alone holds the order and losing it must
        // release the order too.
        EXPECT_EQ(model.heldOrder().has_value(), c.kept) << "held only while something holds it";
    }
}

TEST(ProcessTableModelTests, PendingFocusSelectsTheProcessWhenItTurnsUpOrGivesUpOnTheFourthMiss) {
    struct Case {
        const char* label;
        int updatesBeforeArrival;  // updates without the pid after the session's own try
        bool selected;
    };
    const Case cases[] = {
        {"present at once", -1, true},
        {"turns up two refreshes later", 2, true},
        {"turns up on the third later refresh (fourth try)", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessTableModel model;
        model.update(c.updatesBeforeArrival < 0 ? std::vector<Row>{row(42, 1)}
                                                : std::vector<Row>{row(1, 1)});
        model.storeSelection(std::nullopt);
        model.focusPID = 42;
        model.focusMisses = 0;
        // This is the first try, and each update without pid 42 is another. With two such updates
        // there are three misses and the arrival still gets selected; with three, the fourth miss
        // drops the focus before the process arrives.
        model.applyFocus();
        // At -1 the loop does not run: pid 42 was already listed for the first try.
        for (int i = 0; i < c.updatesBeforeArrival; ++i) {
            model.update({row(1, 1)});
        }
        model.update({row(1, 1), row(42, 1)});
        EXPECT_EQ((model.selection() == ProcessRowID{42, 1}), c.selected);
        // The pending focus is gone either way, after success as after giving up, so a later
        // process with that pid would not be selected unasked.
        EXPECT_EQ(model.focusPID, std::nullopt);
    }
}

TEST(ProcessTableModelTests, SelectedRowHonoursTheSearchWhileStayingSelected) {
    ProcessTableModel model;
    model.update({row(42, 1, "bash"), row(420, 2, "python3"), row(7, 3, "worker-42")});
    // The search ignores the spaces around it and matches a pid as a whole but a name in part: 42
    // matches by pid and "worker-42" by name, while pid 420 does not match. The two appear by CPU,
    // 3 before 1.
    EXPECT_EQ(pids(model.displayedRows(" 42 ")), (std::vector<std::int32_t>{7, 42}));
    model.setSelection(ProcessRowID{420, 1});
    EXPECT_EQ(model.selectedRow(" 42 "), std::nullopt);
    EXPECT_EQ(model.selection(), (ProcessRowID{420, 1}));
    ASSERT_TRUE(model.selectedRow("python"));
    EXPECT_EQ(model.selectedRow("python")->pid, 420);
}

TEST(ProcessTableModelTests, EqualStoresNotifyNobodyAndResetFreesEverything) {
    ProcessTableModel model;
    model.update({row(1, 1), row(2, 2)});
    model.setHovering(true);
    model.setSelection(ProcessRowID{1, 1});
    int notices = 0;
    // One counter serves all three values, so a notice from whichever of them is caught.
    auto counter = [&] { ++notices; };
    auto t1 = model.isHoveringValue().observe(testing::whileTestRuns(counter));
    auto t2 = model.selectionValue().observe(testing::whileTestRuns(counter));
    auto t3 = model.heldOrderValue().observe(testing::whileTestRuns(counter));
    model.setHovering(true);
    model.setSelection(ProcessRowID{1, 1});
    EXPECT_EQ(notices, 0);

    // The pointer and the selection both hold the order at this point, so clearing just one of
    // them would leave it held.
    model.resetInteraction();
    EXPECT_FALSE(model.isHovering());
    EXPECT_EQ(model.selection(), std::nullopt);
    EXPECT_EQ(model.heldOrder(), std::nullopt);
}

}  // namespace
}  // namespace quillmere
