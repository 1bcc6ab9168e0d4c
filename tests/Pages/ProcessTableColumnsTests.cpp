/*
 * Checks which columns the process table shows and how it divides a given width among them. The
 * column checks fix the shown set and the positions in it, while the width cases run one fitting
 * function over pairs of available and preferred widths. Beside its exact result, each case is
 * held to two rules: no column falls under its minimum, and the widths fill the space whenever the
 * minimums fit in it.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "App/Pages/ProcessTableColumns.h"

namespace quillmere {
namespace {

using Widths = ProcessTableColumns::Widths;

int sum(const Widths& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

// Linux measures no process's energy, so the table has no Energy column.
static_assert(!ProcessTableColumns::showsEnergy);

TEST(ProcessTableColumnsTests, EnergyIsShownOnlyWhereItIsMeasured) {
    EXPECT_EQ(ProcessTableColumns::shown,
              (ProcessTableColumns::Columns{ProcessColumn::name, ProcessColumn::cpu,
                                            ProcessColumn::memory, ProcessColumn::diskRead,
                                            ProcessColumn::diskWrite, ProcessColumn::pid}));
    // A column that is not shown has the position -1, which is no valid index.
    EXPECT_EQ(ProcessTableColumns::indexOf(ProcessColumn::watts), -1);
    EXPECT_EQ(ProcessTableColumns::indexOf(ProcessColumn::pid), 5);
}

TEST(ProcessTableColumnsTests, TheProcessColumnFillsAndTheOthersGiveWayDownToTheirMinimums) {
    constexpr Widths ideal = ProcessTableColumns::ideal;
    constexpr Widths minimum = ProcessTableColumns::minimum;
    struct Case {
        const char* label;
        int available;
        Widths preferred;
        Widths expected;
    };
    // Columns: Process, CPU %, Memory, Disk Read, Disk Write, PID.
    const Case cases[] = {
        {"wide: the others at their widths, Process takes the rest",
         900,
         ideal,
         {532, 72, 84, 80, 80, 52}},
        {"exactly the Process minimum left", 508, ideal, {140, 72, 84, 80, 80, 52}},
        // 68 short: the others have 76 to spare and give in proportion;
        // the rounding's rest comes from the right.
        {"short: the others shrink toward their minimums", 440, ideal, {140, 58, 67, 66, 65, 44}},
        {"too narrow for the minimums: every column at its minimum", 300, ideal, minimum},
        {"a column dragged below its minimum counts as the minimum",
         900,
         {200, 10, 84, 80, 80, 52},
         {548, 56, 84, 80, 80, 52}},
        {"a column dragged wide gives up the most",
         700,
         {200, 72, 384, 80, 80, 52},
         {140, 68, 293, 76, 76, 47}},
    };
    // In the last case Process drops to 140, which leaves 560 for others that prefer 668. Of the
    // 108 to save, Memory gives 91, CPU and both disk columns 4 each, and PID 5, the rounding's
    // rest included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Widths widths = ProcessTableColumns::fit(c.available, c.preferred);
        EXPECT_EQ(widths, c.expected);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            EXPECT_GE(widths[i], minimum[i]) << i;
        }
        // The minimums add up to 432, so at 300 the table is wider than its space and the sum
        // cannot match.
        if (sum(minimum) <= c.available) {
            EXPECT_EQ(sum(widths), c.available);
        }
    }
}

}  // namespace
}  // namespace quillmere
