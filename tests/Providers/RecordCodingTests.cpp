/*
 * Checks how the providers' records are written to JSON and read back. Whole records go through
 * text and must come back equal; shortened ones show which keys may be absent, and damaged ones
 * must raise the record's own decoding error and not one from the JSON library. A table of single
 * fields at the end replaces one key of a valid record at a time, which pins down number ranges,
 * null and unknown keys.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Providers/RecordCoding.h"

namespace quillmere {
namespace {

using nlohmann::json;

template <class T>
T roundTrip(const T& value) {
    // Goes through text rather than comparing JSON values in memory, so that large numbers and
    // escapes are also written and parsed.
    return json::parse(json(value).dump()).get<T>();
}

TEST(RecordCodingTests, RecordsRoundTrip) {
    VolumeInfo volume{"/media/x", "/dev/sda1", "exfat", 0x1001, 4096, 10, 5, 4, "Stick", false};
    EXPECT_EQ(roundTrip(volume), volume);
    // An empty optional leaves its key out instead of writing null, and reading the record without
    // the key gives the empty optional again.
    volume.isInternal.reset();
    EXPECT_FALSE(json(volume).contains("isInternal"));
    EXPECT_EQ(roundTrip(volume), volume);

    const DiskIOSnapshot disk{42, {{7, "sda", DriveKind::external, {"sda", "sda1"}, 1, 2, 3, 4}}};
    EXPECT_EQ(roundTrip(disk), disk);
    // A drive kind is written as a plain string, but an interface kind further down as an object
    // whose only key is the kind. The two forms are not interchangeable.
    EXPECT_EQ(json(disk)["drives"][0]["kind"], "external");

    MemorySnapshot memory;
    memory.pageSize = 4096;
    // Beyond 32 bits, and the swap value below is the largest 64-bit one: either would change if
    // it passed through a narrower or signed type, or through a double.
    memory.physicalMemory = 1ull << 40;
    memory.pressureLevel = -1;
    memory.memorystatusLevel = 55;
    memory.swapUsed = 18446744073709551615ull;
    EXPECT_EQ(roundTrip(memory), memory);

    const NetworkSnapshot network{9, {{70000, "wlp2s0", InterfaceKind::peerToPeer, true, 1, 2}}};
    EXPECT_EQ(roundTrip(network), network);
    EXPECT_EQ(json(network)["interfaces"][0]["kind"], json::parse(R"({"peerToPeer":{}})"));

    ProcessTable table;
    table.timestamp = 5;
    table.machTime = 6;
    table.coreCount = 8;
    // All seven columns need the same length, or the table would be written but refused on
    // reading.
    table.pids = {1, 2};
    table.starts = {3, 4};
    table.cpuNanos = {5, 6};
    table.footprints = {7, 8};
    table.energy = {0, 0};
    table.diskRead = {9, 10};
    table.diskWritten = {11, 12};
    table.unreadableCount = 1;
    table.hidesProcesses = true;
    EXPECT_EQ(roundTrip(table), table);
    // One key per field, 14 in all. A field added to the table's JSON changes this number, and
    // needs a value above to be part of the round trip.
    EXPECT_EQ(json(table).size(), 14u);

    const ImportantCapacity capacity{"/", 99};
    EXPECT_EQ(roundTrip(capacity), capacity);
}

// Each record lacks only keys that may be absent. Older recordings without them stay readable this
// way.
TEST(RecordCodingTests, OptionalKeysReadAsDefaults) {
    auto memory = json::parse(R"({"pageSize":4096,"physicalMemory":1,"internalPages":0,
        "externalPages":0,"purgeablePages":0,"wiredPages":0,"compressorPages":0,"freePages":0,
        "speculativePages":0,"pressureLevel":1,"swapTotal":0,"swapUsed":0})");
    EXPECT_FALSE(memory.get<MemorySnapshot>().memorystatusLevel.has_value());

    const auto drive = json::parse(
        R"({"id":1,"name":"sda","kind":"builtIn","bytesRead":0,"bytesWritten":0,"reads":0,"writes":0})");
    EXPECT_TRUE(drive.get<DriveCounters>().media.empty());

    const auto table = json::parse(R"({"timestamp":1,"coreCount":2,"hostBusyTicks":3,
        "hostTotalTicks":4,"pids":[5,6],"starts":[1,1],"cpuNanos":[0,0],"footprints":[0,0],
        "unreadableCount":0})")
                           .get<ProcessTable>();
    EXPECT_EQ(table.machTime, 0u);
    // A missing column is not left empty but filled to the number of pids, here two, so that
    // indexing by row stays valid.
    EXPECT_EQ(table.energy, (std::vector<std::uint64_t>{0, 0}));
    EXPECT_EQ(table.diskRead.size(), 2u);
    EXPECT_EQ(table.diskWritten.size(), 2u);
}

TEST(RecordCodingTests, MalformedRecordsFailToRead) {
    // Complete except for "swapUsed", which unlike "memorystatusLevel" has no default.
    const char* memory = R"({"pageSize":4096,"physicalMemory":1,"internalPages":0,
        "externalPages":0,"purgeablePages":0,"wiredPages":0,"compressorPages":0,"freePages":0,
        "speculativePages":0,"pressureLevel":1,"swapTotal":0})";
    EXPECT_THROW(json::parse(memory).get<MemorySnapshot>(), RecordDecodingError);
    // Each object has one thing wrong: a negative id, an unknown kind, a number for a name, a
    // fraction of a byte. The last is an array where an object is expected. Their missing "media"
    // is not the cause, as that key is optional.
    const char* cases[] = {
        R"({"id":-1,"name":"sda","kind":"builtIn","bytesRead":0,"bytesWritten":0,"reads":0,"writes":0})",
        R"({"id":1,"name":"sda","kind":"ssd","bytesRead":0,"bytesWritten":0,"reads":0,"writes":0})",
        R"({"id":1,"name":2,"kind":"builtIn","bytesRead":0,"bytesWritten":0,"reads":0,"writes":0})",
        R"({"id":1,"name":"sda","kind":"builtIn","bytesRead":0.5,"bytesWritten":0,"reads":0,"writes":0})",
        R"([1,2])",
    };
    for (const char* text : cases) {
        EXPECT_THROW(json::parse(text).get<DriveCounters>(), RecordDecodingError) << text;
    }
    // Here "pids" is missing altogether, although the other columns are empty and would agree with
    // an empty one.
    EXPECT_THROW(json::parse(R"({"timestamp":1,"coreCount":2,"hostBusyTicks":3,"hostTotalTicks":4,
        "starts":[],"cpuNanos":[],"footprints":[],"unreadableCount":0})")
                     .get<ProcessTable>(),
                 RecordDecodingError);
    // One pid but no start: columns of unequal length are refused, since a row could no longer be
    // put together.
    EXPECT_THROW(json::parse(R"({"timestamp":1,"coreCount":2,"hostBusyTicks":3,"hostTotalTicks":4,
        "pids":[1],"starts":[],"cpuNanos":[0],"footprints":[0],"unreadableCount":0})")
                     .get<ProcessTable>(),
                 RecordDecodingError);
    // The kind must have exactly one key, otherwise it would be unclear which one applies.
    EXPECT_THROW(json::parse(R"({"physical":{},"other":{}})").get<InterfaceKind>(),
                 RecordDecodingError);
    // The index 70000 is fine, as the round trip above shows; the unknown kind "wired" is what
    // fails.
    EXPECT_THROW(json::parse(R"({"index":70000,"name":"x","kind":{"wired":{}},"isUp":true,
        "receivedBytes":0,"sentBytes":0})")
                     .get<InterfaceCounters>(),
                 RecordDecodingError);
}

// One key of a valid record set to a value, and whether the record still
// reads. Records read by the same strict rules as every JSON the app reads.
struct FieldCase {
    const char* record;
    const char* key;
    // JSON text, not the plain value, so a string needs its own quotes inside: "\"1\"" is a
    // string, "1" a number.
    const char* value;
    bool reads;
};

// Each record must read as it stands, or a case expecting an error would pass for the wrong
// reason. Any name other than "interface" and "memory" gives the table, here and in readRecord(),
// so the two must branch alike.
json validRecord(const std::string& record) {
    if (record == "interface") {
        return json::parse(R"({"index":1,"name":"x","kind":{"physical":{}},"isUp":true,
            "receivedBytes":0,"sentBytes":0})");
    }
    if (record == "memory") {
        return json::parse(R"({"pageSize":4096,"physicalMemory":1,"internalPages":0,
            "externalPages":0,"purgeablePages":0,"wiredPages":0,"compressorPages":0,
            "freePages":0,"speculativePages":0,"pressureLevel":1,"swapTotal":0,"swapUsed":0})");
    }
    return json::parse(R"({"timestamp":1,"coreCount":2,"hostBusyTicks":3,"hostTotalTicks":4,
        "pids":[5,6],"starts":[1,1],"cpuNanos":[0,0],"footprints":[0,0],"unreadableCount":0})");
}

void readRecord(const std::string& record, const json& j) {
    if (record == "interface") {
        (void)j.get<InterfaceCounters>();
    } else if (record == "memory") {
        (void)j.get<MemorySnapshot>();
    } else {
        (void)j.get<ProcessTable>();
    }
}

class RecordFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RecordFields, AreStrict) {
    const auto& c = GetParam();
    json j = validRecord(c.record);
    // Replaces the key or adds it if absent, which is how "future" becomes an unknown key that
    // readers ignore.
    j[c.key] = json::parse(c.value);
    if (c.reads) {
        EXPECT_NO_THROW(readRecord(c.record, j)) << c.key << ": " << c.value;
    } else {
        EXPECT_THROW(readRecord(c.record, j), RecordDecodingError) << c.key << ": " << c.value;
    }
}

// Limits come in pairs: 4294967295 is the last index that fits 32 bits, and one more fails.
// 18446744073709551616 is 2^64, which the JSON library can hold only as a float; it has no
// fraction but is out of range. Null counts as absent, so it reads for "energy" and fails for
// "starts", which is required. An "energy" of one entry fails because the table has two pids.
const FieldCase fieldCases[] = {
    {"interface", "index", "4294967295", true},
    {"interface", "index", "4294967296", false},
    {"interface", "index", "-1", false},
    {"interface", "index", "1.5", false},
    {"interface", "index", "\"1\"", false},
    {"interface", "isUp", "null", false},
    {"interface", "isUp", "1", false},
    {"interface", "future", "[1]", true},
    {"memory", "pressureLevel", "-2147483648", true},
    {"memory", "pressureLevel", "2147483648", false},
    {"memory", "swapUsed", "18446744073709551615", true},
    {"memory", "swapUsed", "18446744073709551616", false},
    {"memory", "memorystatusLevel", "null", true},
    {"memory", "memorystatusLevel", "\"55\"", false},
    {"table", "pids", "[-1, 2147483647]", true},
    {"table", "pids", "[2147483648, 1]", false},
    {"table", "starts", "[1, -1]", false},
    {"table", "starts", "null", false},
    {"table", "energy", "[1]", false},
    {"table", "energy", "null", true},
    {"table", "machTime", "-1", false},
    // A count written as a float without a fraction is the integer it equals.
    {"table", "coreCount", "8.0", true},
};

// Every entry becomes a test of its own, named by its index, so inserting one in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, RecordFields, ::testing::ValuesIn(fieldCases));

}  // namespace
}  // namespace quillmere
