/*
 * Feeds text lines to CPUTimes::parse and checks the CPU number and the three sums of each
 * accepted line. Busy time is user, nice, system, irq and softirq; idle, iowait and steal count as
 * not busy. For columns 1 to 10 that gives 1+2+3+6+7 = 19 and 4+5+8 = 17, total 36. The guest
 * columns and later ones enter no sum.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/CPUTimes.h"

namespace quillmere {
namespace {

TEST(CPUTimesTests, ColumnsByNameAndTheirSums) {
    struct Case {
        const char* name;
        std::string_view line;
        bool parses;
        // Empty both for the total line and for a refused one, so `parses` has to tell them apart.
        std::optional<std::uint64_t> cpu;
        std::uint64_t busy, notBusy, total;
    };
    // Sums saturate: max + 1 stays max instead of wrapping to 0, and so does the total.
    constexpr std::uint64_t max = UINT64_MAX;
    const Case cases[] = {
        // user nice system idle iowait irq softirq steal guest guest_nice
        {"the total line", "cpu  1 2 3 4 5 6 7 8 9 10", true, std::nullopt, 19, 17, 36},
        {"a core line", "cpu12 1 2 3 4 5 6 7 8 9 10", true, 12, 19, 17, 36},
        // Guest time is inside user and nice: adding it would count it twice.
        {"a guest's time", "cpu0 150 60 0 90 0 0 0 0 100 50", true, 0, 210, 90, 300},
        {"iowait and steal are not work", "cpu0 0 0 0 10 20 0 0 30 0 0", true, 0, 0, 60, 60},
        {"a kernel that stops after idle", "cpu1 10 20 30 40", true, 1, 60, 40, 100},
        {"columns a newer kernel may add", "cpu0 1 1 1 1 1 1 1 1 1 1 7 7", true, 0, 5, 3, 8},
        {"sums stop at the largest value", "cpu0 18446744073709551615 1 0 5", true, 0, max, 5, max},
        {"cut short", "cpu0 1 2 3", false, std::nullopt, 0, 0, 0},
        {"a column that is no number", "cpu0 1 x 3 4", false, std::nullopt, 0, 0, 0},
        {"a negative column", "cpu0 1 -2 3 4", false, std::nullopt, 0, 0, 0},
        {"no CPU number", "cpuX 1 2 3 4", false, std::nullopt, 0, 0, 0},
        {"a CPU number past 64 bits", "cpu99999999999999999999 1 2 3 4", false, std::nullopt, 0, 0,
         0},
        {"another line", "intr 1 2 3 4", false, std::nullopt, 0, 0, 0},
        {"empty", "", false, std::nullopt, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto times = CPUTimes::parse(c.line);
        ASSERT_EQ(times.has_value(), c.parses);
        // A refused line has no sums to read; the zeros in its row are only fillers.
        if (!times) {
            continue;
        }
        EXPECT_EQ(times->cpu, c.cpu);
        EXPECT_EQ(times->busy(), c.busy);
        EXPECT_EQ(times->notBusy(), c.notBusy);
        EXPECT_EQ(times->total(), c.total);
    }
}

}  // namespace
}  // namespace quillmere
