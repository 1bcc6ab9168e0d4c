/*
 * Checks how the parts of a spoken text are joined into one string. Each row gives the parts and
 * the exact result, so a missing or doubled pause shows up as a plain text difference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Models/SpokenText.h"

namespace quillmere {
namespace {

TEST(SpokenTextTests, PartsAreJoinedWithOnePauseBetweenThem) {
    struct Case {
        const char* name;
        std::vector<std::string> parts;
        std::string expected;
    };
    // A part that already ends in a pause mark is followed by a space alone, any other by a comma
    // and a space. The mark counts at the end of a trimmed part: "1.5 GB" still gets its comma,
    // and so does a lone dash. Blank parts go before joining, so they leave no stray comma at
    // either end.
    const Case cases[] = {
        {"label and value", {"CPU", "42%"}, "CPU, 42%"},
        // An insight's detail is a sentence; the time after it needs no comma.
        {"a sentence before a time",
         {"Elevated", "Power draw is high.", "It uses more power.", "04:41"},
         "Elevated, Power draw is high. It uses more power. 04:41"},
        {"a question, an exclamation, a colon, a comma",
         {"Why?", "Now!", "Reads:", "first,", "last"},
         "Why? Now! Reads: first, last"},
        {"an ellipsis", {"Reading processes\u2026", "5 rows"}, "Reading processes\u2026 5 rows"},
        {"the last part keeps its own mark",
         {"Power", "\u2013", "Power data is not available on this computer."},
         "Power, \u2013, Power data is not available on this computer."},
        {"a point inside a figure is no pause",
         {"1.5 GB", "of 16.0 GB used"},
         "1.5 GB, of 16.0 GB used"},
        {"empty and blank parts are left out", {"", "CPU", "  ", "42%", ""}, "CPU, 42%"},
        {"blanks around a part go", {" CPU ", "42%\n"}, "CPU, 42%"},
        {"one part", {"Nothing Unusual"}, "Nothing Unusual"},
        {"no parts", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(joinSpoken(c.parts), c.expected);
    }
}

}  // namespace
}  // namespace quillmere
