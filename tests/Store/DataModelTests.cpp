/*
 * Pins down the small value types of the store and how they turn into stored or logged form. Event
 * payloads come from make or fromJSON, which both refuse bad input with an empty optional, and
 * json writes them out as text. Doubles become 64-bit integers through clampedInt64 and
 * storedInteger, which saturate instead of overflowing. Errors, states and series keys compare by
 * value, and merge lays pending events over stored rows. The tests share constants only, so they
 * do not depend on the order in which they run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Platform/Logger.h"
#include "Store/ClampedInt64.h"
#include "Store/EventKind.h"
#include "Store/EventPayload.h"
#include "Store/HistoryEvent.h"
#include "Store/HistoryPoint.h"
#include "Store/HistoryState.h"
#include "Store/SeriesKey.h"
#include "Store/StoreError.h"

namespace quillmere {
namespace {

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(EventKindTests, RawValuesAreOneToTenAndOnlyTwoKindsLast) {
    EXPECT_EQ(eventKind(0), std::nullopt);
    EXPECT_EQ(eventKind(11), std::nullopt);
    EXPECT_EQ(eventKind(1), EventKind::thermalThrottle);
    EXPECT_EQ(eventKind(10), EventKind::lowPowerOff);
    // The raw value is the list index plus one, so a kind inserted in the middle of the list or
    // moved within it fails here.
    for (std::size_t i = 0; i < allEventKinds.size(); ++i) {
        EXPECT_EQ(rawValue(allEventKinds[i]), static_cast<std::int64_t>(i + 1));
        const bool lasts = allEventKinds[i] == EventKind::thermalThrottle ||
                           allEventKinds[i] == EventKind::anomaly;
        EXPECT_EQ(hasDuration(allEventKinds[i]), lasts);
    }
}

TEST(EventPayloadTests, NamesFollowTheRules) {
    // A name has 1 to 40 characters, begins with a lower-case letter and goes on with lower-case
    // letters, digits or hyphens. Tags and value keys follow the same rule, so each case is tried
    // as both.
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {std::string(40, 'a'), true},
        {std::string(41, 'a'), false},
        {"", false},
        {"1abc", false},
        {"-abc", false},
        {"abC", false},
        {"ab_c", false},
        {"cpu-load-2", true},
        {"z", true},
        {"caf\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EventPayload::isValidName(c.name), c.valid) << c.name;
        EXPECT_EQ(EventPayload::make(c.name).has_value(), c.valid) << "tag " << c.name;
        EXPECT_EQ(EventPayload::make("tag", {{c.name, 1}}).has_value(), c.valid)
            << "key " << c.name;
    }
}

TEST(EventPayloadTests, ValuesAreLimitedAndFinite) {
    EventPayload::Values sixteen;
    // Fills the keys k0 to k15, exactly the limit; k16 below is the seventeenth.
    for (int i = 0; i < 16; ++i) {
        sixteen["k" + std::to_string(i)] = i;
    }
    EXPECT_TRUE(EventPayload::make("t", sixteen));
    auto seventeen = sixteen;
    seventeen["k16"] = 1;
    EXPECT_FALSE(EventPayload::make("t", seventeen));
    // JSON has no number for NaN or infinity, so such a payload could not be written out.
    EXPECT_FALSE(EventPayload::make("t", {{"a", nan}}));
    EXPECT_FALSE(EventPayload::make("t", {{"a", inf}}));
    EXPECT_FALSE(EventPayload::make("t", {{"a", -inf}}));
    EXPECT_TRUE(EventPayload::make("t", {}));
}

TEST(EventPayloadTests, TextSortsKeysAndWritesIntegersPlainly) {
    // Whole numbers lose their decimal point and negative zero its sign, while fractions stay
    // short: 0.1 and not a long run of digits.
    const struct {
        double value;
        std::string text;
    } cases[] = {
        {3.0, "3"},
        {-2.0, "-2"},
        {-0.0, "0"},
        {0.25, "0.25"},
        {0.1, "0.1"},
        {1e-05, "1e-05"},
        {999999999999999.0, "999999999999999"},
    };
    for (const auto& c : cases) {
        const auto payload = EventPayload::make("t", {{"v", c.value}});
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->json(), R"({"tag":"t","values":{"v":)" + c.text + "}}") << c.value;
    }
    // The keys go in unsorted and come out in order, with a before a-b because a prefix sorts
    // first. Equal payloads therefore give equal text.
    const auto sorted = EventPayload::make("spike", {{"b", 1}, {"a", 2}, {"a-b", 3}});
    EXPECT_EQ(sorted->json(), R"({"tag":"spike","values":{"a":2,"a-b":3,"b":1}})");
    EXPECT_EQ(EventPayload::make("t")->json(), R"({"tag":"t","values":{}})");
}

TEST(EventPayloadTests, LargeAndFractionalValuesRoundTrip) {
    // Goes past the range written plainly above, up to 1e300 and down to 5e-324, the smallest
    // positive double.
    for (const double value :
         {1e15, 1.5e15, 1e16, 123456789012345678.0, 1e300, 5e-324, 0.1, -1e-300, 2.0 / 3.0}) {
        const auto payload = EventPayload::make("t", {{"v", value}});
        const auto text = payload->json();
        const auto back = EventPayload::fromJSON(text);
        ASSERT_TRUE(back) << text;
        // Compared exactly, since a text with too few digits would read back as a neighbouring
        // double.
        EXPECT_EQ(back->values().at("v"), value) << text;
    }
}

TEST(EventPayloadTests, StoredTextIsReadAsUntrusted) {
    // A `values` that is absent or not an object reads as no values, and true and false read as 1
    // and 0. A string, null or object inside it rejects the whole text.
    const struct {
        std::string text;
        std::optional<EventPayload> expected;
    } cases[] = {
        {R"({"tag":"t"})", EventPayload::make("t")},
        {R"({"tag":"t","values":[1,2]})", EventPayload::make("t")},
        {R"({"tag":"t","values":{"a":true,"b":false}})",
         EventPayload::make("t", {{"a", 1}, {"b", 0}})},
        {R"({"tag":"t","values":{"a":"1"}})", std::nullopt},
        {R"({"tag":"t","values":{"a":null}})", std::nullopt},
        {R"({"tag":"t","values":{"a":{"b":1}}})", std::nullopt},
        {R"({"tag":"T"})", std::nullopt},
        {R"({"tag":5})", std::nullopt},
        {R"(["tag","t"])", std::nullopt},
        {R"({"tag":"t","values":{"a":1e999}})", std::nullopt},
        {"{\"tag\":\"t\xff\"}", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
        {R"({"tag":"t"} trailing)", std::nullopt},
        {std::string(R"({"tag":"t"})") + '\0' + "garbage", std::nullopt},
        {std::string(5000, '['), std::nullopt},
        {std::string(2000, '[') + std::string(2000, ']'), std::nullopt},
    };
    for (const auto& c : cases) {
        // 1e999 overflows to infinity and is refused like one. Text after an embedded null byte
        // counts as trailing text, so the parser must use the string's length and not stop at the
        // null. Deep nesting has to be refused without exhausting the stack. The message is cut to
        // 60 characters because some cases have thousands.
        EXPECT_EQ(EventPayload::fromJSON(c.text), c.expected) << c.text.substr(0, 60);
    }
    std::string many = R"({"tag":"t","values":{)";
    // Seventeen keys, k0 to k16: the limit of make holds for stored text too.
    for (int i = 0; i < 17; ++i) {
        many += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":1";
    }
    many += "}}";
    EXPECT_FALSE(EventPayload::fromJSON(many));
}

TEST(ClampedInt64Tests, RoundsAndSaturates) {
    // NaN gives the minimum in both directions here, whereas storedInteger below turns it into 0.
    EXPECT_EQ(clampedInt64(nan, Rounding::down), int64Min);
    EXPECT_EQ(clampedInt64(nan, Rounding::up), int64Min);
    EXPECT_EQ(clampedInt64(inf, Rounding::down), int64Max);
    EXPECT_EQ(clampedInt64(-inf, Rounding::up), int64Min);
    EXPECT_EQ(clampedInt64(1e300, Rounding::down), int64Max);
    EXPECT_EQ(clampedInt64(-1e300, Rounding::up), int64Min);
    EXPECT_EQ(clampedInt64(-0.5, Rounding::down), -1);
    EXPECT_EQ(clampedInt64(-0.5, Rounding::up), 0);
    EXPECT_EQ(clampedInt64(100.4, Rounding::down), 100);
    EXPECT_EQ(clampedInt64(100.4, Rounding::up), 101);
    // 2^63 is one above the maximum and has to saturate; a check against the maximum converted to
    // double would compare with this same number. -2^63 is exactly the minimum and fits.
    EXPECT_EQ(clampedInt64(9223372036854775808.0, Rounding::down), int64Max);
    EXPECT_EQ(clampedInt64(-9223372036854775808.0, Rounding::down), int64Min);
}

TEST(ClampedInt64Tests, StoredIntegersRoundHalvesAwayFromZero) {
    EXPECT_EQ(storedInteger(2.5), 3);
    EXPECT_EQ(storedInteger(-2.5), -3);
    // Rounding halves to even would give 1234 here, and 2 for 2.5.
    EXPECT_EQ(storedInteger(1234.5), 1235);
    EXPECT_EQ(storedInteger(nan), 0);
    // Infinity becomes 0 like NaN, although a finite value that is too large saturates.
    EXPECT_EQ(storedInteger(inf), 0);
    EXPECT_EQ(storedInteger(1e30), int64Max);
    EXPECT_EQ(storedInteger(-1e30), int64Min);
}

TEST(StoreErrorTests, SummaryIsPublicAndDescriptionCarriesTheDetail) {
    EXPECT_EQ(StoreError::newerSchema(3, 2).summary(), "newerSchema(3, 2)");
    EXPECT_EQ(StoreError::sqlite(5, "database is locked").summary(), "sqlite(5)");
    EXPECT_EQ(StoreError::io("Cannot remove x: Permission denied").summary(), "io");
    EXPECT_EQ(StoreError::corrupt().summary(), "corrupt");
    // what() returns the summary, so a handler that prints it does not reveal the path.
    EXPECT_STREQ(StoreError::io("/home/secret").what(), "io");

    EXPECT_EQ(StoreError::sqlite(19, "UNIQUE \"x\"").description(),
              R"(sqlite(code: 19, message: "UNIQUE \"x\""))");
    EXPECT_EQ(StoreError::newerSchema(3, 2).description(), "newerSchema(found: 3, supported: 2)");
    EXPECT_EQ(StoreError::io("Cannot remove a: gone").description(),
              R"(io("Cannot remove a: gone"))");
    // The line break comes out as a backslash and an n, which keeps the description on one line.
    EXPECT_EQ(StoreError::sqlite(1, "a\nb").description(), R"(sqlite(code: 1, message: "a\nb"))");

    EXPECT_EQ(StoreError::corrupt(), StoreError::corrupt());
    // The message is part of the identity, not just the code.
    EXPECT_NE(StoreError::sqlite(5, "a"), StoreError::sqlite(5, "b"));
    EXPECT_NE(StoreError::io("a"), StoreError::sqlite(0, "a"));
}

// SQLite's own message names no user data and is logged; a file sentence may
// name paths and stays private unless private values are logged.
TEST(StoreErrorTests, TheLogTextGivesSQLitesMessageAndKeepsPathsPrivate) {
    EXPECT_EQ(StoreError::sqlite(13, "database or disk is full").logText(),
              R"(sqlite(13) "database or disk is full")");
    EXPECT_EQ(StoreError::sqlite(1, "a\nb").logText(), R"(sqlite(1) "a\nb")");
    EXPECT_EQ(StoreError::newerSchema(3, 2).logText(), "newerSchema(3, 2)");
    EXPECT_EQ(StoreError::corrupt().logText(), "corrupt");
    // With private values switched on the path may appear, so the placeholder is checked only when
    // they are off.
    if (!logPrivateValues()) {
        EXPECT_EQ(StoreError::io("Cannot remove /home/someone/x: gone").logText(), "io <private>");
    }
}

TEST(HistoryStateTests, EqualityComparesCaseAndValues) {
    EXPECT_EQ(HistoryState::recording(), HistoryState::recording());
    EXPECT_EQ(HistoryState::readOnly(3, 2), HistoryState::readOnly(3, 2));
    EXPECT_NE(HistoryState::readOnly(3, 2), HistoryState::readOnly(4, 2));
    EXPECT_NE(HistoryState::failed("a"), HistoryState::failed("b"));
    // An empty message must not make a failure equal to a state that carries no message.
    EXPECT_NE(HistoryState::failed(""), HistoryState::stopped());
}

TEST(SeriesKeyTests, AllFiveFieldsMakeTheIdentity) {
    const SeriesKey key{"cpu", "total", "", "fraction", 0.0001};
    auto otherScale = key;
    otherScale.scale = 0.001;
    EXPECT_NE(key, otherScale);
    // 0.0 and -0.0 compare equal but differ in their bits. A hash over the raw bits would give
    // equal keys different hashes, and a lookup in an unordered map could miss.
    auto zero = key;
    zero.scale = 0.0;
    auto minusZero = key;
    minusZero.scale = -0.0;
    EXPECT_EQ(zero, minusZero);
    EXPECT_EQ(std::hash<SeriesKey>{}(zero), std::hash<SeriesKey>{}(minusZero));
    EXPECT_EQ(HistoryPoint::single(5, 2.5f), (HistoryPoint{5, 2.5f, 2.5f, 2.5f, 1}));
}

// Builds an event with the fields that merge is tested on. An empty `row` stands for an event that
// has no stored row yet, and an empty `end` for one without an end time.
HistoryEvent event(double start, std::optional<double> end, std::optional<std::int64_t> row,
                   EventKind kind = EventKind::anomaly) {
    HistoryEvent e;
    e.kind = kind;
    e.start = start;
    e.end = end;
    e.row = row;
    return e;
}

TEST(HistoryEventMergeTests, PendingEventsReplaceTheirStoredRows) {
    const std::vector<HistoryEvent> stored = {event(10, std::nullopt, 1), event(20, 30, 2),
                                              event(40, std::nullopt, 3)};
    EXPECT_EQ(HistoryEvent::merge(stored, {}, 0), stored);

    // The pending copy of row 1 ends before `since`: the stored one goes and
    // the pending one is not added.
    const auto closedEarly = event(10, 15, 1);
    const auto fresh = event(50, std::nullopt, std::nullopt, EventKind::sleep);
    // A wake has no duration, so its missing end does not mean that it is still going on. It
    // starts at 5, before 18, and is left out.
    const auto old = event(5, std::nullopt, std::nullopt, EventKind::wake);
    const auto merged = HistoryEvent::merge(stored, {closedEarly, fresh, old}, 18);
    // Rows 2 and 3 have no pending copy and stay as stored. `fresh` has no row, so it replaces
    // nothing and is added, here at the end with the latest start.
    EXPECT_EQ(merged, (std::vector<HistoryEvent>{stored[1], stored[2], fresh}));
}

}  // namespace
}  // namespace quillmere
