#include <gtest/gtest.h>

#include <numeric>

#include "App/Pages/ProcessTableColumns.h"

namespace quillmere {
namespace {

using Widths = ProcessTableColumns::Widths;

int sum(const Widths& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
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
    const Case cases[] = {
        {"wide: the others at their widths, Process takes the rest",
         900,
         ideal,
         {460, 72, 84, 72, 80, 80, 52}},
        {"exactly the Process minimum left", 580, ideal, {140, 72, 84, 72, 80, 80, 52}},
        // 80 short: the others have 92 to spare and give in proportion;
        // the rounding's rest comes from the right.
        {"short: the others shrink toward their minimums",
         500,
         ideal,
         {140, 59, 67, 59, 67, 64, 44}},
        {"too narrow for the minimums: every column at its minimum", 300, ideal, minimum},
        {"a column dragged below its minimum counts as the minimum",
         900,
         {200, 10, 84, 72, 80, 80, 52},
         {476, 56, 84, 72, 80, 80, 52}},
        {"a column dragged wide gives up the most",
         700,
         {200, 72, 384, 72, 80, 80, 52},
         {140, 65, 238, 65, 73, 73, 46}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Widths widths = ProcessTableColumns::fit(c.available, c.preferred);
        EXPECT_EQ(widths, c.expected);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            EXPECT_GE(widths[i], minimum[i]) << i;
        }
        if (sum(minimum) <= c.available) {
            EXPECT_EQ(sum(widths), c.available);
        }
    }
}

}  // namespace
}  // namespace quillmere
