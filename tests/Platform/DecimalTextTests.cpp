/*
 * Runs each text through three parsers that differ in what they let through. parseUnsigned takes
 * digits only, parseSigned also one leading plus or minus, and parseAttribute a minus and one
 * final line feed but no plus. So "+5" is a number to parseSigned alone, and "42\n" to
 * parseAttribute alone. Whatever does not match as a whole, or does not fit in 64 bits, gives an
 * empty optional, never a partial or clamped value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/DecimalText.h"

namespace quillmere {
namespace {

using Signed = std::optional<std::int64_t>;
using Unsigned = std::optional<std::uint64_t>;

TEST(DecimalTextTests, OnlyAWholeTextOfASCIIDigitsIsANumber) {
    struct Case {
        const char* name;
        std::string_view text;
        // Holds the upper half of the range that the signed columns cannot: 9223372036854775808 is
        // a value here and empty in both of them. A negative text is empty here, not wrapped
        // round.
        Unsigned unsignedValue;
        Signed signedValue;
        Signed attribute;  // as a sysfs attribute
    };
    // Leading zeros don't count towards overflow: the value decides, not the length. The NUL row
    // passes its length of 3, since a view made from the bare literal would end at the NUL and
    // hold just "4"; its literal is split because "\02" would be read as one octal escape.
    const Case cases[] = {
        {"digits", "42", 42u, 42, 42},
        {"zero", "0", 0u, 0, 0},
        {"leading zeros beyond twenty digits", "0000000000000000000042", 42u, 42, 42},
        {"largest unsigned", "18446744073709551615", 18446744073709551615ull, std::nullopt,
         std::nullopt},
        {"one past the largest unsigned", "18446744073709551616", std::nullopt, std::nullopt,
         std::nullopt},
        {"largest signed", "9223372036854775807", 9223372036854775807ull, INT64_MAX, INT64_MAX},
        {"one past the largest signed", "9223372036854775808", 9223372036854775808ull, std::nullopt,
         std::nullopt},
        {"smallest signed", "-9223372036854775808", std::nullopt, INT64_MIN, INT64_MIN},
        {"one below the smallest signed", "-9223372036854775809", std::nullopt, std::nullopt,
         std::nullopt},
        {"minus", "-5", std::nullopt, -5, -5},
        // The kernel never writes a plus sign; a state name or chip name may.
        {"plus", "+5", std::nullopt, 5, std::nullopt},
        {"two signs", "+-5", std::nullopt, std::nullopt, std::nullopt},
        {"minus plus", "-+5", std::nullopt, std::nullopt, std::nullopt},
        {"a sign alone", "-", std::nullopt, std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt, std::nullopt},
        {"a line feed", "42\n", std::nullopt, std::nullopt, 42},
        {"two line feeds", "42\n\n", std::nullopt, std::nullopt, std::nullopt},
        {"a line feed alone", "\n", std::nullopt, std::nullopt, std::nullopt},
        {"leading space", " 42", std::nullopt, std::nullopt, std::nullopt},
        {"trailing space", "42 ", std::nullopt, std::nullopt, std::nullopt},
        {"a unit", "52000 m", std::nullopt, std::nullopt, std::nullopt},
        {"an exponent", "1e5", std::nullopt, std::nullopt, std::nullopt},
        {"a fraction", "1.5", std::nullopt, std::nullopt, std::nullopt},
        {"hexadecimal", "0x10", std::nullopt, std::nullopt, std::nullopt},
        {"Arabic-Indic digits", "\xD9\xA5\xD9\xA2", std::nullopt, std::nullopt, std::nullopt},
        {"fullwidth digits", "\xEF\xBC\x91\xEF\xBC\x92", std::nullopt, std::nullopt, std::nullopt},
        {"a NUL inside",
         std::string_view("4\0"
                          "2",
                          3),
         std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the row in a failure, as the three checks below look alike for every text.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecimalText::parseUnsigned(c.text), c.unsignedValue);
        EXPECT_EQ(DecimalText::parseSigned(c.text), c.signedValue);
        EXPECT_EQ(DecimalText::parseAttribute(c.text), c.attribute);
    }
}

}  // namespace
}  // namespace quillmere
