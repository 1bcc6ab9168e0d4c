/*
 * Checks small rules behind popover blocks: how items are split into rows, how many blank rows
 * fill up a list, and which text and symbol a status badge gets.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "App/Models/PopoverBlocks.h"

namespace quillmere {
namespace {

using namespace PopoverBlocks;

TEST(PopoverBlocksTests, StatBlockRows) {
    struct Case {
        std::size_t items;
        int columns;
        std::vector<PopoverBlocks::Run> rows;
    };
    // A run is a first index and a length: 5 items in 3 columns give 0 to 2, then 3 and 4. Zero
    // columns count as one.
    const Case cases[] = {
        {3, 0, {{0, 1}, {1, 1}, {2, 1}}},
        {3, 1, {{0, 1}, {1, 1}, {2, 1}}},
        {5, 3, {{0, 3}, {3, 2}}},
        {4, 2, {{0, 2}, {2, 2}}},
        {0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items in " << c.columns << " columns");
        EXPECT_EQ(statBlockRows(c.items, c.columns), c.rows);
    }
}

TEST(PopoverBlocksTests, PlaceholderRowsKeepTheListHeight) {
    // The result is unsigned, so more rows than wanted, or a negative wish, must give 0 and not
    // wrap around.
    EXPECT_EQ(placeholderRowCount(2, 5), 3u);
    EXPECT_EQ(placeholderRowCount(0, 5), 5u);
    EXPECT_EQ(placeholderRowCount(7, 5), 0u);
    EXPECT_EQ(placeholderRowCount(2, -1), 0u);
}

TEST(PopoverBlocksTests, StatusBadges) {
    EXPECT_EQ(statusBadgeText(StatusLevel::normal, std::nullopt), "Normal");
    EXPECT_EQ(statusBadgeSymbol(StatusLevel::normal), std::nullopt);
    EXPECT_EQ(statusBadgeText(StatusLevel::high, std::string("Throttling")), "Throttling");
    EXPECT_EQ(statusBadgeText(StatusLevel::critical, std::nullopt), "Critical");
    EXPECT_EQ(statusBadgeSymbol(StatusLevel::elevated), "exclamationmark.circle");
    EXPECT_EQ(statusBadgeSymbol(StatusLevel::high), "exclamationmark.triangle");
    EXPECT_EQ(statusBadgeSymbol(StatusLevel::critical), "xmark.octagon");
}

}  // namespace
}  // namespace quillmere
