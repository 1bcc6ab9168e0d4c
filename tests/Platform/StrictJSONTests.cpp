/*
 * Checks the strict reading of JSON into C++ types, and the writing of it. Text goes through
 * parse, which throws DecodingError on a malformed document, and then through fromJSON, required
 * or optional, which throw the same error when a value does not fit the type asked for. The
 * integer table runs each JSON text through five integer types by way of readAs, which turns a
 * refusal into text so that results and failures compare alike. The remaining tests cover values
 * built in code, object members, error messages, output and raw NUL bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Platform/StrictJSON.h"

namespace quillmere {
namespace {

using json_coding::Json;

// The value as text, or "fails" when the reader refuses it.
template <typename T>
std::string readAs(const Json& value) {
    // Only DecodingError counts as a refusal; another exception escapes and fails the test.
    T out{};
    try {
        json_coding::fromJSON(value, out);
    } catch (const DecodingError&) {
        return "fails";
    }
    // An 8-bit value is promoted to int here, so 200 gives "200" and not a character.
    return std::to_string(out);
}

// The expected results are text, so one column can hold either a number or a refusal, and
// 18446744073709551615 fits beside negative numbers.
struct IntegerCase {
    const char* json;
    const char* u8;
    const char* u32;
    const char* u64;
    const char* i32;
    const char* i64;
};

// Must stay the same text as readAs returns for a refusal.
constexpr const char* no = "fails";

class StrictJSONIntegers : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(StrictJSONIntegers, TakeOnlyWholeNumbersInTheTypesRange) {
    const auto& c = GetParam();
    const Json value = json_coding::parse(c.json);
    // The suite's cases are numbered, not named, so the JSON text in the message tells which row
    // failed.
    EXPECT_EQ(readAs<std::uint8_t>(value), c.u8) << c.json;
    EXPECT_EQ(readAs<std::uint32_t>(value), c.u32) << c.json;
    EXPECT_EQ(readAs<std::uint64_t>(value), c.u64) << c.json;
    EXPECT_EQ(readAs<std::int32_t>(value), c.i32) << c.json;
    EXPECT_EQ(readAs<std::int64_t>(value), c.i64) << c.json;
}

// Each row: the JSON, then what it reads as in uint8, uint32, uint64, int32
// and int64.
const IntegerCase integerCases[] = {
    {"0", "0", "0", "0", "0", "0"},
    {"255", "255", "255", "255", "255", "255"},
    {"256", no, "256", "256", "256", "256"},
    {"-1", no, no, no, "-1", "-1"},
    {"2147483648", no, "2147483648", "2147483648", no, "2147483648"},
    {"-2147483648", no, no, no, "-2147483648", "-2147483648"},
    {"-2147483649", no, no, no, no, "-2147483649"},
    {"4294967296", no, no, "4294967296", no, "4294967296"},
    {"9223372036854775807", no, no, "9223372036854775807", no, "9223372036854775807"},
    {"9223372036854775808", no, no, "9223372036854775808", no, no},
    {"-9223372036854775808", no, no, no, no, "-9223372036854775808"},
    {"18446744073709551615", no, no, "18446744073709551615", no, no},
    // A float without a fraction is the integer it equals.
    {"3.0", "3", "3", "3", "3", "3"},
    {"1e2", "100", "100", "100", "100", "100"},
    {"-0.0", "0", "0", "0", "0", "0"},
    {"-2e0", no, no, no, "-2", "-2"},
    {"1e19", no, no, "10000000000000000000", no, no},
    {"1.8446744073709552e19", no, no, no, no, no},  // 2^64
    {"0.5", no, no, no, no, no},
    {"-1.5", no, no, no, no, no},
    {"\"1\"", no, no, no, no, no},
    {"true", no, no, no, no, no},
    {"null", no, no, no, no, no},
    {"[1]", no, no, no, no, no},
};

INSTANTIATE_TEST_SUITE_P(Cases, StrictJSONIntegers, ::testing::ValuesIn(integerCases));

TEST(StrictJSONIntegersBuiltInCode, ASignedValueReadsByItsNumberNotItsStorage) {
    // The parser stores a non-negative integer as unsigned; code may not.
    EXPECT_EQ(readAs<std::uint8_t>(Json(std::int64_t{200})), "200");
    // A plain cast to uint8 would turn -200 into 56, so the sign has to be checked before the
    // value is narrowed.
    EXPECT_EQ(readAs<std::uint8_t>(Json(std::int64_t{-200})), no);
    EXPECT_EQ(readAs<std::int8_t>(Json(std::int64_t{-128})), "-128");
    // 128 is one above the int8 maximum of 127; a plain cast would make it -128.
    EXPECT_EQ(readAs<std::int8_t>(Json(std::uint64_t{128})), no);
}

TEST(StrictJSONNumbers, RefuseWhatIsNotAFiniteNumber) {
    for (const char* text : {"\"1\"", "true", "null", "{}"}) {
        EXPECT_EQ(readAs<double>(json_coding::parse(text)), no) << text;
    }
    // A literal beyond the double range fails as the document is read; an
    // infinity or a NaN built in code fails in every reader.
    EXPECT_THROW(json_coding::parse("[1e400]"), DecodingError);
    EXPECT_THROW(json_coding::parse("-1e400"), DecodingError);
    // Converting an infinity or a NaN to an integer type is undefined in C++, so the integer
    // readers must refuse these before they convert.
    for (double d :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(readAs<double>(Json(d)), no) << d;
        EXPECT_EQ(readAs<std::int64_t>(Json(d)), no) << d;
        EXPECT_EQ(readAs<std::uint64_t>(Json(d)), no) << d;
    }
    double out = 0;
    json_coding::fromJSON(json_coding::parse("-2.5e-3"), out);
    // Exact comparison is meant: the parser must arrive at the same double as the compiler does
    // for this literal.
    EXPECT_EQ(out, -2.5e-3);
}

TEST(StrictJSONMembers, MissingAndNullAreAbsentAndFailWhenRequired) {
    // The nested "future" member is never asked for, and its presence does not disturb the reading
    // of the others.
    const Json object = json_coding::parse(R"({"count":3,"nothing":null,"future":{"x":[]}})");
    EXPECT_EQ(json_coding::required<std::int32_t>(object, "count"), 3);
    EXPECT_EQ(json_coding::optional<std::int32_t>(object, "count"), 3);
    // A key set to null and a key that is not there give the same result: nullopt from optional,
    // an exception from required.
    for (const char* key : {"nothing", "absent"}) {
        EXPECT_EQ(json_coding::optional<std::int32_t>(object, key), std::nullopt) << key;
        EXPECT_THROW(json_coding::required<std::int32_t>(object, key), DecodingError) << key;
    }
    // A present value of the wrong kind fails even where the key is optional.
    EXPECT_THROW(json_coding::optional<std::string>(object, "count"), DecodingError);
}

TEST(StrictJSONMembers, AFailureNamesTheKeyAndTheRangeWanted) {
    const Json object = json_coding::parse(R"({"levels":[1,300],"pids":[1,"2"]})");
    // FAIL leaves the test at once, so a list wrongly accepted here also skips the checks below
    // it.
    try {
        json_coding::required<std::vector<std::uint8_t>>(object, "levels");
        FAIL() << "a level of 300 was taken";
    } catch (const DecodingError& error) {
        // The error arises at the second element, 300, but the message names the member that holds
        // the list and not the position. The range is that of uint8, the element type asked for.
        EXPECT_STREQ(error.what(), "\"levels\": expected a whole number from 0 to 255");
    }
    try {
        json_coding::required<std::vector<std::int32_t>>(object, "pids");
        FAIL() << "a text pid was taken";
    } catch (const DecodingError& error) {
        // The element "2" is text, and text is not converted even when it spells a number.
        EXPECT_STREQ(error.what(), "\"pids\": expected a whole number");
    }
    try {
        json_coding::required<std::uint64_t>(object, "count");
        FAIL() << "a missing key was taken";
    } catch (const DecodingError& error) {
        // This object has no "count", and the message for a missing key has a form of its own,
        // without the key as a prefix.
        EXPECT_STREQ(error.what(), "missing key \"count\"");
    }
}

TEST(StrictJSONDocuments, MalformedBytesFailAndOutputIsSortedAndCompact) {
    // In turn: no value at all, an object left open, a trailing comma, a second value after the
    // first, and a word that is not JSON.
    for (const char* text : {"", "{", R"({"a":1,})", "[1] 2", "nan"}) {
        EXPECT_THROW(json_coding::parse(text), DecodingError) << text;
    }
    const Json object = json_coding::parse(R"({ "b" : [1, 2.5], "a" : "x/y" })");
    // The keys come out as a, b although they were read as b, a; the spaces are gone and the slash
    // is not escaped.
    EXPECT_EQ(json_coding::compact(object), R"({"a":"x/y","b":[1,2.5]})");
    // The byte 0xFF cannot occur in UTF-8, and writing it gives U+FFFD, the three bytes EF BF BD,
    // where an exception might be expected.
    EXPECT_EQ(json_coding::compact(Json(std::string("a\xff"))), "\"a\xEF\xBF\xBD\"");
    // JSON has no way to write NaN, so it is refused when the value is made.
    EXPECT_THROW(json_coding::number(std::numeric_limits<double>::quiet_NaN()), EncodingError);
}

// A raw NUL byte is no JSON at all; a parser that stops at it would take
// `{...}\0anything` as the document before it.
TEST(StrictJSONDocuments, ARawNulByteAnywhereFails) {
    using namespace std::string_literals;
    // The `s` suffix keeps the bytes after a NUL; a string built from a plain literal would end at
    // the first one. A digit placed directly after `\0` would join the escape, so in "between
    // tokens" the space before the 1 is needed.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"after the document", "{\"time\":1}\0"s},
        {"then garbage", "{\"time\":1,\"version\":1}\0garbage"s},
        {"then a second document", "[1]\0[2]"s},
        {"before the document", "\0{\"time\":1}"s},
        {"between tokens", "{\"time\":\0 1}"s},
        {"inside a string", "[\"a\0b\"]"s},
        {"alone", "\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(json_coding::parse(c.bytes), DecodingError);
    }
    // The escaped form is a character like any other.
    EXPECT_EQ(json_coding::parse(R"(["a\u0000b"])")[0].get<std::string>(), "a\0b"s);
}

}  // namespace
}  // namespace quillmere
