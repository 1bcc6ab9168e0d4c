/*
 * Checks how raw measurements become display text, and how that text splits into a number and a
 * unit. Most checks are table rows: a row holds a value already built by a factory call and the
 * text it must give, and a single parameterized body compares the two for every table. The plain
 * tests after them look below the text, at rounded payloads, equality, constants and the byte
 * scaling that sizes and rates share. Rounding happens when a value is built, so two inputs that
 * round alike are the same value and not just the same text.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Core/DisplayValue.h"

namespace quillmere {

// Failure messages show the rendered text rather than bytes.
void PrintTo(const DisplayValue& value, std::ostream* out) {
    *out << '"' << value.text() << '"';
}

namespace {

// Used for inputs that have no meaningful number. The fraction rows cast these to float, which
// keeps NaN as NaN and infinity as infinity.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The UTF-8 bytes of an en dash, escaped so that the expected text does not depend on the encoding
// of this source file.
const std::string dash = "\xE2\x80\x93";
// The literal is split because a hex escape takes every hex digit that follows it. Written in one
// piece, the C would be read as part of the escape after B0 and not as the letter.
const std::string degrees =
    "\xC2\xB0"
    "C";

// One factory call and the text it must render.
struct TextCase {
    // Becomes the last part of the test name, so it must be unique within its table; the same name
    // may appear again in another table.
    const char* name;
    // Built together with the row, so the factory has already run when the test body starts.
    DisplayValue value;
    // Compared byte for byte, including the space before a unit and any padding zeros.
    std::string text;
};

// GoogleTest finds this overload through the namespace of TextCase and uses it to describe the
// parameter; without it the row would be dumped as raw bytes.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

// Needs no state of its own; it exists so that the tables below can all instantiate the same body
// under different prefixes.
class DisplayValueText : public ::testing::TestWithParam<TextCase> {};

// Runs once for each row of each table. A new factory or edge case needs only a new row, not a new
// body.
TEST_P(DisplayValueText, RendersTheExpectedText) {
    EXPECT_EQ(GetParam().value.text(), GetParam().text);
}

// Turns a row's name into a suffix GoogleTest accepts, which may hold only letters, digits and
// underscores. A name like "a-b" would become "a_b", so two names that differ only in punctuation
// would collide and be refused as duplicates.
std::string caseName(const ::testing::TestParamInfo<TextCase>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        // The cast matters where char is signed: isalnum is undefined for negative values other
        // than EOF, which bytes above 127 would otherwise become.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// The fraction is multiplied by 100, rounded with halves away from zero and held to 0 through 100.
// For 0.025 the product is 2.5, which gives 3, where rounding halves to even would give 2.
// Infinities clamp to the nearer end like other out-of-range numbers, but NaN has no nearer end
// and shows the dash, as an absent value does.
INSTANTIATE_TEST_SUITE_P(
    Fraction, DisplayValueText,
    ::testing::Values(
        TextCase{"belowHalfAPercent", DisplayValue::fromFraction(0.004f), "0%"},
        TextCase{"aboveHalfAPercent", DisplayValue::fromFraction(0.006f), "1%"},
        TextCase{"halfRoundsAwayFromZero", DisplayValue::fromFraction(0.025f), "3%"},
        // 0.005f lies just below 0.005; its product with 100 is 0.5 only in
        // float precision, which is where the percent is computed.
        TextCase{"computedInFloat", DisplayValue::fromFraction(0.005f), "1%"},
        TextCase{"typical", DisplayValue::fromFraction(0.42f), "42%"},
        TextCase{"aboveOneIsCapped", DisplayValue::fromFraction(1.7f), "100%"},
        TextCase{"negativeIsZero", DisplayValue::fromFraction(-0.2f), "0%"},
        TextCase{"positiveInfinity", DisplayValue::fromFraction(static_cast<float>(inf)), "100%"},
        TextCase{"negativeInfinity", DisplayValue::fromFraction(static_cast<float>(-inf)), "0%"},
        TextCase{"nan", DisplayValue::fromFraction(static_cast<float>(nan)), dash},
        TextCase{"absent", DisplayValue::fromFraction(std::nullopt), dash}),
    caseName);

// Units are 1024 apart, yet a count leaves its unit once it would round to 1000, so 999.5 becomes
// 999.5 / 1024 = 0.976, shown as 0.98 KB. Two decimals are used below ten, one below a hundred and
// none above, while plain bytes stay whole. Terabytes are the last unit: larger counts grow the
// number until it stops at the largest 32-bit signed integer. Negative and non-finite counts show
// the dash and are not clamped.
INSTANTIATE_TEST_SUITE_P(
    BinaryBytes, DisplayValueText,
    ::testing::Values(
        TextCase{"zero", DisplayValue::fromBytes(0, ByteScale::binary), "0 B"},
        TextCase{"fractionOfAByte", DisplayValue::fromBytes(0.4, ByteScale::binary), "0 B"},
        TextCase{"largestWholeBytes", DisplayValue::fromBytes(999, ByteScale::binary), "999 B"},
        // 999.5 would show as "1000 B", so it climbs into kilobytes.
        TextCase{"roundedThousandClimbs", DisplayValue::fromBytes(999.5, ByteScale::binary),
                 "0.98 KB"},
        TextCase{"justBelowAKilobyte", DisplayValue::fromBytes(1023.999, ByteScale::binary),
                 "1.00 KB"},
        TextCase{"twoDecimals", DisplayValue::fromBytes(1536, ByteScale::binary), "1.50 KB"},
        TextCase{"zeroPaddedDecimals", DisplayValue::fromBytes(1.05 * 1024, ByteScale::binary),
                 "1.05 KB"},
        TextCase{"oneDecimal", DisplayValue::fromBytes(10 * 1024, ByteScale::binary), "10.0 KB"},
        TextCase{"noDecimals", DisplayValue::fromBytes(512 * 1024, ByteScale::binary), "512 KB"},
        TextCase{"gigabytes", DisplayValue::fromBytes(1.5 * 1024 * 1024 * 1024, ByteScale::binary),
                 "1.50 GB"},
        TextCase{"beyondTerabytesStays",
                 DisplayValue::fromBytes(2000 * std::pow(1024.0, 4), ByteScale::binary), "2000 TB"},
        TextCase{"mantissaIsCapped", DisplayValue::fromBytes(1e300, ByteScale::binary),
                 "2147483647 TB"},
        TextCase{"negative", DisplayValue::fromBytes(-1, ByteScale::binary), dash},
        TextCase{"nan", DisplayValue::fromBytes(nan, ByteScale::binary), dash},
        TextCase{"infinity", DisplayValue::fromBytes(inf, ByteScale::binary), dash},
        TextCase{"absent", DisplayValue::fromBytes(std::nullopt, ByteScale::binary), dash}),
    caseName);

// With units 1000 apart the climbing point is easy to follow: 999,400 is 999.4 KB and rounds to
// 999, while 999,500 is 999.5 KB, would round to 1000, and so becomes 0.9995 MB, shown as 1.00 MB.
// The number of decimals is likewise chosen by the rounded result and not by the raw one.
INSTANTIATE_TEST_SUITE_P(
    DecimalBytes, DisplayValueText,
    ::testing::Values(
        TextCase{"megabyte", DisplayValue::fromBytes(1'000'000, ByteScale::decimal), "1.00 MB"},
        TextCase{"staysInKilobytes", DisplayValue::fromBytes(999'400, ByteScale::decimal),
                 "999 KB"},
        TextCase{"halfClimbs", DisplayValue::fromBytes(999'500, ByteScale::decimal), "1.00 MB"},
        TextCase{"roundedThousandClimbs", DisplayValue::fromBytes(999'600, ByteScale::decimal),
                 "1.00 MB"},
        // 9.995 KB would show as "10.00 KB"; it takes one decimal instead.
        TextCase{"twoDecimalsRoundUpToOne", DisplayValue::fromBytes(9'995, ByteScale::decimal),
                 "10.0 KB"},
        TextCase{"thousandBytes", DisplayValue::fromBytes(1'000, ByteScale::decimal), "1.00 KB"},
        TextCase{"terabytes", DisplayValue::fromBytes(3.21e12, ByteScale::decimal), "3.21 TB"}),
    caseName);

// Rates scale exactly as sizes do and add "/s" to the unit: 1536 in binary is 1.50 KB/s here and
// 1.50 KB above. The sign is judged before rounding, so -0.5 gives the dash and not a zero.
INSTANTIATE_TEST_SUITE_P(
    ByteRate, DisplayValueText,
    ::testing::Values(
        TextCase{"bytes", DisplayValue::fromByteRate(512, ByteScale::decimal), "512 B/s"},
        TextCase{"megabytes", DisplayValue::fromByteRate(12.3e6, ByteScale::decimal), "12.3 MB/s"},
        TextCase{"binary", DisplayValue::fromByteRate(1536, ByteScale::binary), "1.50 KB/s"},
        TextCase{"negative", DisplayValue::fromByteRate(-0.5, ByteScale::decimal), dash},
        TextCase{"nan", DisplayValue::fromByteRate(nan, ByteScale::decimal), dash},
        TextCase{"absent", DisplayValue::fromByteRate(std::nullopt, ByteScale::decimal), dash}),
    caseName);

// Minutes split into hours and a remainder padded to two digits: 65 is 1 hour and 5 minutes, so
// 1:05. Hours are not padded. The cap is 99 * 60 + 59 = 5999, and the largest 64-bit input must
// reach it without overflowing on the way.
INSTANTIATE_TEST_SUITE_P(
    Minutes, DisplayValueText,
    ::testing::Values(TextCase{"zero", DisplayValue::fromMinutes(0), "0:00"},
                      TextCase{"singleDigitMinutes", DisplayValue::fromMinutes(65), "1:05"},
                      TextCase{"underAnHour", DisplayValue::fromMinutes(59), "0:59"},
                      TextCase{"tenHours", DisplayValue::fromMinutes(600), "10:00"},
                      TextCase{"largest", DisplayValue::fromMinutes(5999), "99:59"},
                      TextCase{"capped", DisplayValue::fromMinutes(6000), "99:59"},
                      TextCase{"cappedFromHuge",
                               DisplayValue::fromMinutes(std::numeric_limits<std::int64_t>::max()),
                               "99:59"},
                      TextCase{"negative", DisplayValue::fromMinutes(-1), dash},
                      TextCase{"absent", DisplayValue::fromMinutes(std::nullopt), dash}),
    caseName);

// Whole degrees, with halves rounded away from zero on both sides: 45.5 gives 46 and -4.5 gives
// -5. Finite readings are held to -99 through 199. Infinities show the dash here, unlike
// fractions, where they clamp.
INSTANTIATE_TEST_SUITE_P(
    Celsius, DisplayValueText,
    ::testing::Values(TextCase{"typical", DisplayValue::fromCelsius(45), "45" + degrees},
                      TextCase{"halfRoundsUp", DisplayValue::fromCelsius(45.5), "46" + degrees},
                      TextCase{"negative", DisplayValue::fromCelsius(-5), "-5" + degrees},
                      TextCase{"negativeHalfRoundsAwayFromZero", DisplayValue::fromCelsius(-4.5),
                               "-5" + degrees},
                      // round(-0.4) is -0.0; the text must not read "-0".
                      TextCase{"negativeZero", DisplayValue::fromCelsius(-0.4), "0" + degrees},
                      TextCase{"clampedBelow", DisplayValue::fromCelsius(-120), "-99" + degrees},
                      TextCase{"clampedAbove", DisplayValue::fromCelsius(250), "199" + degrees},
                      TextCase{"infinity", DisplayValue::fromCelsius(inf), dash},
                      TextCase{"negativeInfinity", DisplayValue::fromCelsius(-inf), dash},
                      TextCase{"nan", DisplayValue::fromCelsius(nan), dash},
                      TextCase{"absent", DisplayValue::fromCelsius(std::nullopt), dash}),
    caseName);

// Tenths are shown until the value would round to 100.0: 99.94 is 999.4 tenths and gives 99.9,
// while 99.95 rounds to 1000 tenths and switches to whole watts. From there the tenths are dropped
// by rounding, so 123.5 gives 124. A finite value is capped at 99999, but an infinite one shows
// the dash.
INSTANTIATE_TEST_SUITE_P(
    Watts, DisplayValueText,
    ::testing::Values(TextCase{"zero", DisplayValue::fromWatts(0), "0.0 W"},
                      TextCase{"belowATenth", DisplayValue::fromWatts(0.04), "0.0 W"},
                      TextCase{"tenths", DisplayValue::fromWatts(12.3), "12.3 W"},
                      TextCase{"largestWithTenths", DisplayValue::fromWatts(99.94), "99.9 W"},
                      TextCase{"roundsUpToWholeWatts", DisplayValue::fromWatts(99.95), "100 W"},
                      TextCase{"wholeWattsRoundDown", DisplayValue::fromWatts(123.4), "123 W"},
                      TextCase{"wholeWattsRoundUp", DisplayValue::fromWatts(123.5), "124 W"},
                      TextCase{"largest", DisplayValue::fromWatts(99999), "99999 W"},
                      TextCase{"capped", DisplayValue::fromWatts(150000), "99999 W"},
                      TextCase{"negative", DisplayValue::fromWatts(-0.1), dash},
                      TextCase{"nan", DisplayValue::fromWatts(nan), dash},
                      TextCase{"infinity", DisplayValue::fromWatts(inf), dash},
                      TextCase{"absent", DisplayValue::fromWatts(std::nullopt), dash}),
    caseName);

// Zero counts as no reading here, unlike the other quantities. That check uses the raw input, so
// 0.3 passes it and then rounds to 0 MHz. Gigahertz text has steps of ten megahertz: 1004 gives
// 1.00 and 1005 gives 1.01. The switch comes at 994.5, which rounds to 995 and then, in tens, to
// 1000; this way 995 through 999 never appear as megahertz.
INSTANTIATE_TEST_SUITE_P(
    Megahertz, DisplayValueText,
    ::testing::Values(TextCase{"zero", DisplayValue::fromMegahertz(0), dash},
                      TextCase{"negative", DisplayValue::fromMegahertz(-1), dash},
                      TextCase{"belowOneRoundsToZero", DisplayValue::fromMegahertz(0.3), "0 MHz"},
                      TextCase{"megahertz", DisplayValue::fromMegahertz(800), "800 MHz"},
                      TextCase{"largestInMegahertz", DisplayValue::fromMegahertz(994.4), "994 MHz"},
                      TextCase{"climbsToGigahertz", DisplayValue::fromMegahertz(994.5), "1.00 GHz"},
                      TextCase{"oneGigahertz", DisplayValue::fromMegahertz(1000), "1.00 GHz"},
                      TextCase{"tensRoundDown", DisplayValue::fromMegahertz(1004), "1.00 GHz"},
                      TextCase{"tensRoundUp", DisplayValue::fromMegahertz(1005), "1.01 GHz"},
                      TextCase{"zeroPaddedHundredths", DisplayValue::fromMegahertz(1050),
                               "1.05 GHz"},
                      TextCase{"typical", DisplayValue::fromMegahertz(3228), "3.23 GHz"},
                      TextCase{"capped", DisplayValue::fromMegahertz(120000), "100.00 GHz"},
                      TextCase{"nan", DisplayValue::fromMegahertz(nan), dash},
                      TextCase{"infinity", DisplayValue::fromMegahertz(inf), dash},
                      TextCase{"absent", DisplayValue::fromMegahertz(std::nullopt), dash}),
    caseName);

// Speeds round to the nearest ten with halves up: 1205 is 120.5 tens, so 121 tens or 1210. The cap
// of 99990 is the largest multiple of ten with five digits. A stopped fan reading of zero is a
// real value and keeps its number.
INSTANTIATE_TEST_SUITE_P(
    RPM, DisplayValueText,
    ::testing::Values(TextCase{"zero", DisplayValue::fromRPM(0), "0 rpm"},
                      TextCase{"roundsDownToTens", DisplayValue::fromRPM(1204), "1200 rpm"},
                      TextCase{"halfRoundsUp", DisplayValue::fromRPM(1205), "1210 rpm"},
                      TextCase{"capped", DisplayValue::fromRPM(200000), "99990 rpm"},
                      TextCase{"negative", DisplayValue::fromRPM(-1), dash},
                      TextCase{"infinity", DisplayValue::fromRPM(inf), dash},
                      TextCase{"absent", DisplayValue::fromRPM(std::nullopt), dash}),
    caseName);

// Fixed words take no number or unit. A default-constructed value must read the same as the
// placeholder, so a field that has not been filled yet shows the dash.
INSTANTIATE_TEST_SUITE_P(
    TokenAndPlaceholder, DisplayValueText,
    ::testing::Values(TextCase{"charged", DisplayValue::token(DisplayToken::charged), "Charged"},
                      TextCase{"calculating", DisplayValue::token(DisplayToken::calculating),
                               "Calculating"},
                      TextCase{"paused", DisplayValue::token(DisplayToken::paused), "Paused"},
                      TextCase{"placeholder", DisplayValue::placeholder(), dash},
                      TextCase{"defaultConstructed", DisplayValue(), dash}),
    caseName);

// Dividing by 100 and multiplying back in float can land slightly off the whole number. Rounding
// must bring each one back to p; cutting off the fraction would show p - 1 whenever the product
// fell just short.
TEST(DisplayValuePercentTexts, EveryWholePercentRendersItsNumber) {
    for (int p = 0; p <= 100; ++p) {
        const DisplayValue value = DisplayValue::fromFraction(static_cast<float>(p) / 100.0f);
        // The payload is asserted first, so a wrong rounding ends the loop at once, while a
        // mistake only in the text is reported for each percent it affects.
        ASSERT_EQ(value.payload(), DisplayValue::Payload(DisplayValue::Percent{p}));
        EXPECT_EQ(value.text(), std::to_string(p) + "%");
    }
}

// The parts must agree with the full text. The last field is true where the unit follows the
// number directly, as in 42%, and false where a space separates them, as in 1.50 KB.
TEST(DisplayValueParts, SplitNumberAndUnit) {
    using Parts = DisplayValue::Parts;
    struct Case {
        DisplayValue value;
        Parts parts;
    };
    // Times, words and the placeholder have an empty unit and carry their whole text as the
    // number. Their flag is false, yet text() adds no trailing space for them, as the tables above
    // show.
    const std::vector<Case> cases = {
        {DisplayValue::fromFraction(0.42f), Parts{"42", "%", true}},
        {DisplayValue::fromCelsius(-5), Parts{"-5", degrees, true}},
        {DisplayValue::fromBytes(1536, ByteScale::binary), Parts{"1.50", "KB", false}},
        {DisplayValue::fromByteRate(1536, ByteScale::binary), Parts{"1.50", "KB/s", false}},
        {DisplayValue::fromWatts(12.3), Parts{"12.3", "W", false}},
        {DisplayValue::fromMegahertz(800), Parts{"800", "MHz", false}},
        {DisplayValue::fromMegahertz(3228), Parts{"3.23", "GHz", false}},
        {DisplayValue::fromRPM(1200), Parts{"1200", "rpm", false}},
        {DisplayValue::fromMinutes(125), Parts{"2:05", "", false}},
        {DisplayValue::token(DisplayToken::charged), Parts{"Charged", "", false}},
        {DisplayValue::placeholder(), Parts{dash, "", false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.parts(), c.parts) << c.value.text();
    }
}

// Equality looks at what kind of value it is and at the rounded payload, never at the raw input,
// which rounding has already discarded.
TEST(DisplayValueEquality, ComparesCaseAndPayload) {
    // Different inputs that round to the same payload are equal.
    EXPECT_EQ(DisplayValue::fromWatts(123.4), DisplayValue::fromWatts(123.0));
    // The payload counts tenths of a watt. Because 123.4 is above the range that shows tenths, it
    // is rounded to 123 W first and stored as 1230, not 1234.
    EXPECT_EQ(DisplayValue::fromWatts(123.4).payload(),
              DisplayValue::Payload(DisplayValue::Watts{1230}));
    // Stored in megahertz but already rounded to tens, so 996 becomes 1000 and equals a value
    // built from exactly 1000.
    EXPECT_EQ(DisplayValue::fromMegahertz(996).payload(),
              DisplayValue::Payload(DisplayValue::Frequency{1000}));
    // Below 100 W the tenths survive: the payloads are 123 and 124.
    EXPECT_NE(DisplayValue::fromWatts(12.3), DisplayValue::fromWatts(12.4));
    // The same scaled payload in two cases is two different values.
    EXPECT_NE(DisplayValue::fromBytes(1536, ByteScale::binary),
              DisplayValue::fromByteRate(1536, ByteScale::binary));
    EXPECT_NE(DisplayValue::token(DisplayToken::charged),
              DisplayValue::token(DisplayToken::paused));
    // A missing reading is the placeholder value itself, not some empty speed that merely prints
    // the same dash.
    EXPECT_EQ(DisplayValue::fromRPM(std::nullopt), DisplayValue::placeholder());
}

// Ties the public constant both to the bytes spelled out above and to what a placeholder renders,
// so neither can change alone.
TEST(DisplayValueConstants, PlaceholderIsAnEnDash) {
    EXPECT_EQ(DisplayValue::placeholderText, dash);
    EXPECT_EQ(DisplayValue::placeholder().text(), DisplayValue::placeholderText);
}

// The second check keeps the constant in step with the real rendering at the upper clamp.
TEST(DisplayValueConstants, WidestPercentTextIsTheTextOfAFullPercent) {
    EXPECT_EQ(DisplayValue::widestPercentText, "100%");
    EXPECT_EQ(DisplayValue::fromFraction(1.0f).text(), DisplayValue::widestPercentText);
}

// For each unit there are two shapes: three whole digits, and one digit with two decimals. The
// one-decimal shape, 88.8, is left out; it has the same digits and point as 8.88 in another order.
TEST(DisplayValueConstants, WidestByteTextsCoverEveryUnitInOrder) {
    const std::array<std::string, 10> rates = {"888 B/s",  "8.88 B/s",  "888 KB/s", "8.88 KB/s",
                                               "888 MB/s", "8.88 MB/s", "888 GB/s", "8.88 GB/s",
                                               "888 TB/s", "8.88 TB/s"};
    const std::array<std::string, 10> sizes = {"888 B",  "8.88 B",  "888 KB", "8.88 KB",
                                               "888 MB", "8.88 MB", "888 GB", "8.88 GB",
                                               "888 TB", "8.88 TB"};
    // Arrays compare element by element, so the order is part of the contract: units ascending,
    // and the whole number before the decimal one.
    EXPECT_EQ(DisplayValue::widestByteRateTexts(), rates);
    EXPECT_EQ(DisplayValue::widestByteTexts(), sizes);
}

// The result is an integer mantissa, the number of decimals in it, and a unit. Keeping digits as
// an integer means rounding is done once, here, and the text only has to place the point.
TEST(ScaledBytesTests, ScalesToMantissaDecimalsAndUnit) {
    struct Case {
        double count;
        ByteScale scale;
        ScaledBytes expected;
    };
    // To trace one row: 12.34e9 is 12.34 gigabytes, which lies between ten and a hundred and so
    // takes one decimal; 123.4 tenths round to a mantissa of 123.
    const std::vector<Case> cases = {
        {512, ByteScale::binary, {512, 0, ByteUnit::bytes}},
        {1536, ByteScale::binary, {150, 2, ByteUnit::kilobytes}},
        {10 * 1024, ByteScale::binary, {100, 1, ByteUnit::kilobytes}},
        {999'400, ByteScale::decimal, {999, 0, ByteUnit::kilobytes}},
        {999'500, ByteScale::decimal, {100, 2, ByteUnit::megabytes}},
        {12.34e9, ByteScale::decimal, {123, 1, ByteUnit::gigabytes}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaledBytes::from(c.count, c.scale), c.expected) << c.count;
    }
}

// Rejected counts give an empty optional rather than a zero mantissa, which keeps them distinct
// from a real count of zero. These are the same inputs for which the byte factories show the dash.
TEST(ScaledBytesTests, InvalidCountsScaleToNothing) {
    for (const std::optional<double> count :
         {std::optional<double>{}, std::optional{-1.0}, std::optional{nan}, std::optional{inf}}) {
        EXPECT_EQ(ScaledBytes::from(count, ByteScale::decimal), std::nullopt);
    }
}

// The value is the mantissa divided by ten once per decimal, so 123 with one decimal is 12.3. The
// text must pad the fraction: 105 with two decimals is 1 and 05, and a mantissa of 5 is 0 and 05.
// Rows are built directly, so they may pair decimals with bytes.
TEST(ScaledBytesTests, ValueAndNumberText) {
    struct Case {
        ScaledBytes scaled;
        double value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{150, 2, ByteUnit::gigabytes}, 1.5, "1.50"}, {{105, 2, ByteUnit::bytes}, 1.05, "1.05"},
        {{5, 2, ByteUnit::bytes}, 0.05, "0.05"},      {{123, 1, ByteUnit::bytes}, 12.3, "12.3"},
        {{512, 0, ByteUnit::bytes}, 512, "512"},      {{0, 0, ByteUnit::bytes}, 0, "0"},
    };
    for (const Case& c : cases) {
        // Values such as 1.05 have no exact binary form, so this comparison allows a few units in
        // the last place.
        EXPECT_DOUBLE_EQ(c.scaled.value(), c.value) << c.text;
        EXPECT_EQ(c.scaled.numberText(), c.text);
    }
}

// Raw values are positions in allByteUnits, and the conversion must work in both directions. The
// symbols array is indexed by the same position, so adding a unit requires adding its symbol here
// too.
TEST(ByteUnitTests, SymbolsAndRawValues) {
    const std::array<std::string_view, 5> symbols = {"B", "KB", "MB", "GB", "TB"};
    for (std::size_t i = 0; i < allByteUnits.size(); ++i) {
        const ByteUnit unit = allByteUnits[i];
        EXPECT_EQ(rawValue(unit), static_cast<int>(i));
        EXPECT_EQ(byteUnitFromRawValue(static_cast<int>(i)), unit);
        EXPECT_EQ(symbol(unit), symbols[i]);
        EXPECT_EQ(rateSymbol(unit), std::string(symbols[i]) + "/s");
    }
    // The nearest integers outside the range, 0 through 4, must be refused rather than cast.
    // Adding a unit would make 5 valid and move the upper check.
    EXPECT_EQ(byteUnitFromRawValue(-1), std::nullopt);
    EXPECT_EQ(byteUnitFromRawValue(5), std::nullopt);
}

}  // namespace
}  // namespace quillmere
