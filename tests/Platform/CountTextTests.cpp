/*
 * Checks that 1 alone takes the singular: 0, -1 and numbers ending in 1, such as 21, take the
 * plural. forCount picks the word without printing the number.
 */
#include <gtest/gtest.h>

#include "Platform/CountText.h"

namespace quillmere {
namespace {

TEST(CountTextTests, TheNounFollowsTheNumber) {
    const struct {
        std::int64_t count;
        const char* text;
    } cases[] = {
        {0, "0 processes"},   {1, "1 process"},     {2, "2 processes"},
        {-1, "-1 processes"}, {11, "11 processes"}, {21, "21 processes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(countText(c.count, "process", "processes"), c.text);
    }
    EXPECT_EQ(forCount(1, "is", "are"), "is");
    EXPECT_EQ(forCount(0, "is", "are"), "are");
}

}  // namespace
}  // namespace quillmere
