/*
 * Checks the plain SMC value types without a connection: how four characters become a 32-bit key
 * code and back, how keys and key information pass through JSON, and how raw bytes become a number
 * under a type code. In the tables an empty optional stands for input that has to be refused. Bad
 * text is reported in three ways: parse() returns empty, a literal gives code 0, and JSON decoding
 * throws DecodingError.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unordered_set>
#include <vector>

#include "Platform/CodingError.h"
#include "Shims/SMCDecoder.h"
#include "Shims/SMCKey.h"
#include "Shims/SMCKeyInfo.h"

namespace quillmere {
namespace {

TEST(SMCValueTests, KeysPackTheirFourCharactersHighestFirst) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::uint32_t> code;
    };
    // T, C, 0 and P are 0x54, 0x43, 0x30 and 0x50, which gives 0x54433050. Having four bytes is
    // not enough: the accented letter takes two of them, which leaves three characters, and the
    // text is refused. Its literal is split because \xA9AB would be read as one hex escape.
    const Case cases[] = {
        {"a temperature key", "TC0P", 0x54433050},
        {"the fan count", "FNum", 0x464E756D},
        {"system power", "PSTR", 0x50535452},
        {"the key count", "#KEY", 0x234B4559},
        {"a type code with a space", "flt ", 0x666C7420},
        {"two letters", "TC", std::nullopt},
        {"five letters", "TC0PX", std::nullopt},
        {"an accented letter makes four bytes", "\xC3\xA9" "AB", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = SMCKey::parse(c.text);
        // Stops the test on a mismatch, since the expected code is dereferenced below whenever a
        // key was parsed.
        ASSERT_EQ(key.has_value(), c.code.has_value());
        if (key) {
            EXPECT_EQ(key->code, *c.code);
            EXPECT_EQ(key->description(), c.text);
        }
    }
}

TEST(SMCValueTests, LiteralsThatAreNoKeyGiveCodeZero) {
    constexpr SMCKey power = "PSTR";
    static_assert(power.code == 0x50535452);
    constexpr SMCKey tooShort = "TC";
    static_assert(tooShort.code == 0);
    constexpr SMCKey accented = "\xC3\xA9" "AB";
    static_assert(accented.code == 0);
    // The length is given because a plain literal of NULs would be taken as an empty string.
    EXPECT_EQ(tooShort.description(), std::string(4, '\0'));
    // Bytes that are no UTF-8 read with the replacement character.
    EXPECT_EQ(SMCKey(0x41FF4243).description(), "A\xEF\xBF\xBD" "BC");
}

TEST(SMCValueTests, KeysAreEqualAndHashedByCode) {
    // 0x54433050 is the code of TC0P, so the first two elements are one.
    const std::unordered_set<SMCKey> keys = {"TC0P", SMCKey(0x54433050), "PSTR"};
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(SMCKey("FNum"), *SMCKey::parse("FNum"));
}

TEST(SMCValueTests, KeysAndKeyInformationCodeAsJSON) {
    const nlohmann::json key = SMCKey("TC0P");
    EXPECT_EQ(key, "TC0P");
    EXPECT_EQ(key.get<SMCKey>(), SMCKey("TC0P"));
    try {
        (void)nlohmann::json("bad").get<SMCKey>();
        // Without this, a decode that succeeds would go unnoticed and the test would pass.
        FAIL() << "a three-letter key decoded";
    } catch (const DecodingError& error) {
        EXPECT_STREQ(error.what(), "bad SMC key");
    }
    EXPECT_THROW((void)nlohmann::json(42).get<SMCKey>(), DecodingError);

    const SMCKeyInfo info{2, "sp78"};
    const nlohmann::json j = info;
    EXPECT_EQ(j, nlohmann::json({{"size", 2}, {"type", "sp78"}}));
    EXPECT_EQ(j.get<SMCKeyInfo>(), info);
    EXPECT_NE(info, (SMCKeyInfo{2, "si16"}));
}

TEST(SMCValueTests, DecodesEachEncoding) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* type;
        std::optional<double> value;
    };
    // 0xFF80 is -128 when signed, and -128 / 256 is -0.5; fpe2 has two fraction bits, so 0x1F40 is
    // 8000 / 4 = 2000. Integers and fixed point are read high byte first, flt low byte first: 00
    // 00 20 42 is 0x42200000, which is 40. Too few bytes, infinity, NaN and a type code that
    // differs in case or lacks its trailing space give no value.
    const Case cases[] = {
        {"sp78 fixed point", {0x28, 0x80}, "sp78", 40.5},
        {"sp78 negative", {0xFF, 0x80}, "sp78", -0.5},
        {"fpe2 fan speed", {0x1F, 0x40}, "fpe2", 2000},
        {"si16 is big-endian and signed", {0xFF, 0xFE}, "si16", -2},
        {"ui16 is big-endian", {0xFF, 0xFE}, "ui16", 65534},
        {"ui8", {0xC8}, "ui8 ", 200},
        {"si8", {0xC8}, "si8 ", -56},
        {"ui32 is big-endian", {0x00, 0x00, 0x01, 0x2C}, "ui32", 300},
        {"ui32 high bit", {0xFF, 0xFF, 0xFF, 0xFF}, "ui32", 4294967295.0},
        {"flt is little-endian", {0x00, 0x00, 0x20, 0x42}, "flt ", 40},
        {"flt infinity", {0x00, 0x00, 0x80, 0x7F}, "flt ", std::nullopt},
        {"flt NaN", {0x00, 0x00, 0xC0, 0x7F}, "flt ", std::nullopt},
        {"flt of three bytes", {0x00, 0x00, 0x20}, "flt ", std::nullopt},
        {"ui32 of three bytes", {0x00, 0x00, 0x20}, "ui32", std::nullopt},
        {"ui16 of one byte", {0x01}, "ui16", std::nullopt},
        {"ui8 of no bytes", {}, "ui8 ", std::nullopt},
        {"extra bytes are ignored", {0x28, 0x80, 0xAA, 0xBB, 0xCC}, "sp78", 40.5},
        {"flt reads only the first four of more", {0x00, 0x00, 0x20, 0x42, 0xFF}, "flt ", 40},
        {"type in upper case", {0x00, 0x00, 0x20, 0x42}, "FLT ", std::nullopt},
        {"type without its trailing space", {0x00, 0x00, 0x20, 0x42}, "flt", std::nullopt},
        {"unknown type", {0x01, 0x02}, "fp88", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SMCDecoder::decode(c.bytes, c.type), c.value);
    }
}

}  // namespace
}  // namespace quillmere
