/*
 * Drives SMCConnection against a fake SMC and checks how it opens, closes, caches key information
 * and turns raw bytes into values. The fixture hands the fake's function table and one info cache
 * to the connections made by connect(). The fake counts the calls that arrive, and the tests
 * compare those counters to tell a cached or refused request from one that reached the SMC. Keys
 * are added to the fake before they are looked up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "FakeSMC.h"
#include "Shims/SMCConnection.h"
#include "Shims/SMCUserClient.h"
#include "Shims/ShimError.h"

namespace quillmere {
namespace {

using testing::FakeSMC;

// Turns the outcome into text so that one comparison covers both success and failure. A ShimError
// is caught; another exception leaves the function and fails the test.
std::string openFailure(const std::function<void()>& body) {
    try {
        body();
    } catch (const ShimError& error) {
        return error.description();
    }
    return "(opened)";
}

class SMCConnectionTests : public ::testing::Test {
protected:
    FakeSMC smc;
    IOKitFunctions functions = FakeSMC::functions();
    SMCConnection::InfoCache cache;

    SMCConnection connect() { return SMCConnection(functions, cache); }

    // The streamed operand is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    void TearDown() override { EXPECT_TRUE(smc.wireErrors.empty()) << smc.wireErrors.front(); }
};

TEST_F(SMCConnectionTests, OnThisMachineThereIsNoAppleSMC) {
    EXPECT_EQ(openFailure([] { SMCConnection connection; }),
              "AppleSMC could not be opened (-536870160)");
}

TEST_F(SMCConnectionTests, OpeningFailsWithTheResultAsASignedNumber) {
    smc.hasService = false;
    EXPECT_EQ(openFailure([&] { connect(); }), "AppleSMC could not be opened (-536870160)");
    EXPECT_EQ(smc.calls.servicesReleased, 0);

    smc.hasService = true;
    smc.openResult = static_cast<std::int32_t>(0xE00002C1);  // not privileged
    EXPECT_EQ(openFailure([&] { connect(); }), "AppleSMC could not be opened (-536870207)");
    // The service was found this time and has to be released although opening failed; no
    // connection exists, so nothing is closed.
    EXPECT_EQ(smc.calls.servicesReleased, 1);
    EXPECT_EQ(smc.calls.closed, 0);
}

TEST_F(SMCConnectionTests, TheConnectionClosesWithItsObjectOnce) {
    {
        SMCConnection connection = connect();
        EXPECT_EQ(connection.connection(), smc.connection);
        EXPECT_EQ(smc.calls.servicesReleased, 1);
        // Both objects die at the end of this block, so a moved-from object that still held the
        // connection would make the count 2.
        SMCConnection moved(std::move(connection));
        EXPECT_EQ(smc.calls.closed, 0);
    }
    EXPECT_EQ(smc.calls.closed, 1);
}

TEST_F(SMCConnectionTests, KeyInformationIsAskedOncePerProcessAndOnlyWhenValid) {
    smc.add("TC0P", "sp78", {0x28, 0x80});
    smc.add("ZERO", "ui8 ", {}, 0);
    // One byte is stored but 33 is reported as the size, just above the limit of 32.
    smc.add("HUGE", "ui8 ", {1}, 33);
    smc.add("ODD!", "\xFF" "bcd", {1});

    SMCConnection first = connect();
    EXPECT_EQ(first.info("TC0P"), (SMCKeyInfo{2, "sp78"}));
    EXPECT_EQ(smc.calls.keyInfo, 1);
    SMCConnection second = connect();  // the cache is shared by every connection
    EXPECT_EQ(second.info("TC0P"), (SMCKeyInfo{2, "sp78"}));
    EXPECT_EQ(smc.calls.keyInfo, 1);

    struct Case {
        const char* name;
        SMCKey key;
    };
    for (const Case& c : {Case{"size 0", "ZERO"}, Case{"size 33", "HUGE"},
                          Case{"a key the SMC does not know", "NONE"}}) {
        SCOPED_TRACE(c.name);
        const int before = smc.calls.keyInfo;
        EXPECT_EQ(first.info(c.key), std::nullopt);
        EXPECT_EQ(first.info(c.key), std::nullopt);
        EXPECT_EQ(smc.calls.keyInfo, before + 2);  // nothing cached, asked again
    }
    EXPECT_EQ(first.info("ODD!"), (SMCKeyInfo{1, "\xEF\xBF\xBD" "bcd"}));
}

TEST_F(SMCConnectionTests, ValuesDecodeUnderTheirType) {
    smc.add("TC0P", "sp78", {0x28, 0x80});
    smc.add("F0Ac", "flt ", {0x00, 0x00, 0x20, 0x42});
    SMCConnection connection = connect();
    struct Case {
        const char* name;
        SMCKey key;
        int size;
        const char* type;
        std::optional<double> value;
        int reads;
    };
    // The last number is how many reads may reach the SMC: an unknown type still costs one, since
    // decoding comes after the read, while a size of 0 or 33 is refused first. sp78 divides by
    // 256, so 0x2880 is 10368 / 256 = 40.5.
    const Case cases[] = {
        {"fixed point", "TC0P", 2, "sp78", 40.5, 1},
        {"float", "F0Ac", 4, "flt ", 40, 1},
        {"a type the decoder does not know", "TC0P", 2, "xx16", std::nullopt, 1},
        {"an unknown key", "NONE", 2, "sp78", std::nullopt, 1},
        {"size 0 makes no call", "TC0P", 0, "sp78", std::nullopt, 0},
        {"size 33 makes no call", "TC0P", 33, "sp78", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = smc.calls.read;
        EXPECT_EQ(connection.value(c.key, c.size, c.type), c.value);
        EXPECT_EQ(smc.calls.read - before, c.reads);
    }
    EXPECT_EQ(connection.read("TC0P", 2), (std::vector<std::uint8_t>{0x28, 0x80}));
    EXPECT_EQ(connection.read("TC0P", 0), std::nullopt);
    EXPECT_EQ(connection.read("NONE", 2), std::nullopt);
}

TEST_F(SMCConnectionTests, AReadAboveThirtyTwoBytesIsRefusedBeforeAnyCall) {
    // The buffer has room for 33 bytes, so the refusal comes from the limit and not from lack of
    // space.
    std::uint8_t bytes[40] = {};
    EXPECT_EQ(shimSMCRead(functions, smc.connection, SMCKey("TC0P").code, 33, bytes),
              kIOReturnBadArgument);
    EXPECT_EQ(smc.calls.read, 0);
}

TEST_F(SMCConnectionTests, TheKeyCountMustBeAPlausibleWholeNumber) {
    struct Case {
        const char* name;
        const char* type;
        std::vector<std::uint8_t> bytes;
        std::optional<std::int64_t> count;
    };
    // 0x04D2 is 1234, the little-endian float 0x414B3333 is about 12.7 and loses its fraction, and
    // 0x4FC00000 is 1.5 * 2^32, beyond the 32-bit maximum.
    const Case cases[] = {
        {"a 32-bit count", "ui32", {0x00, 0x00, 0x04, 0xD2}, 1234},
        {"the largest count", "ui32", {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295},
        {"a float is truncated", "flt ", {0x33, 0x33, 0x4B, 0x41}, 12},
        {"negative", "si8 ", {0xFF}, std::nullopt},
        {"too large", "flt ", {0x00, 0x00, 0xC0, 0x4F}, std::nullopt},  // 6.4e9
        {"does not decode", "ch8*", {0x31}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        smc.add("#KEY", c.type, c.bytes);
        // Each round gives #KEY another type, and a shared cache would still answer with the first
        // one. Declared before the connection, the cache also outlives it.
        SMCConnection::InfoCache fresh;
        SMCConnection connection(functions, fresh);
        EXPECT_EQ(connection.keyCount(), c.count);
    }
}

TEST_F(SMCConnectionTests, WithoutKeyInformationThereIsNoKeyCount) {
    EXPECT_EQ(connect().keyCount(), std::nullopt);
}

TEST_F(SMCConnectionTests, KeysByIndex) {
    smc.add("FNum", "ui8 ", {2});
    smc.add("PSTR", "flt ", {0, 0, 0, 0});
    SMCConnection connection = connect();
    EXPECT_EQ(connection.key(0), SMCKey("FNum"));
    EXPECT_EQ(connection.key(1), SMCKey("PSTR"));
    EXPECT_EQ(connection.key(2), std::nullopt);
    EXPECT_EQ(smc.calls.keyAtIndex, 3);
    EXPECT_EQ(connection.key(-1), std::nullopt);
    // 4294967296 is 2^32; cut to 32 bits it would become index 0 and return FNum, so it is refused
    // without a call, like -1.
    EXPECT_EQ(connection.key(4294967296), std::nullopt);
    EXPECT_EQ(smc.calls.keyAtIndex, 3);
}

}  // namespace
}  // namespace quillmere
