/*
 * Checks how the HID and IOReport function tables are bound through a loader, and what the shim
 * functions over them answer. The load tests use ScriptedLoader to make opening or one symbol
 * fail; the later fixtures take a library from a fake and call the shims with it. Failures come
 * back as values such as null handles, empty optionals, -1 or NaN, with a message in the caller's
 * buffer where the call takes one. Tests that go to the real system loader depend on the machine
 * they run on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FakeHID.h"
#include "FakeIOReport.h"
#include "ScriptedLoader.h"
#include "Shims/DynamicLibraryLoader.h"
#include "Shims/HIDLibrary.h"
#include "Shims/IOReportLibrary.h"
#include "Shims/ShimMessage.h"
#include "Shims/Shims.h"

namespace quillmere {
namespace {

using testing::channelDictionary;
using testing::FakeChannel;
using testing::FakeHID;
using testing::FakeIOReport;
using testing::ScriptedLoader;

TEST(ShimLoaderTests, TheInterfaceVersionIsTwo) {
    EXPECT_EQ(shimVersion(), 2);
    EXPECT_EQ(Shims::version(), 2);
}

TEST(ShimLoaderTests, IOReportLoadOutcomes) {
    // Must outlive the table, whose error field points into it. The 300 characters are cut to 127,
    // and the terminator takes the next byte.
    const std::string longError(300, 'e');
    struct Case {
        const char* name;
        bool opens;
        const char* error;
        std::string missing;
        int status;
        std::string message;
        std::size_t symbolsAsked;
    };
    // Status 0 means bound, -1 not opened and -2 a symbol missing. Binding stops at the first
    // missing symbol: IOReportStateGetCount is twelfth in order, so 12 names were asked for and
    // the two after it were not.
    const Case cases[] = {
        {"everything found", true, nullptr, "", 0, "", 14},
        {"the library cannot be opened", false, "libIOReport.dylib: no such file", "", -1,
         "libIOReport.dylib: no such file", 0},
        {"dlerror has no text", false, nullptr, "", -1, "dlopen failed", 0},
        {"a long dlerror text is cut to the buffer", false, longError.c_str(), "", -1,
         longError.substr(0, 127), 0},
        {"a missing symbol stops binding", true, nullptr, "IOReportStateGetCount", -2,
         "missing symbol IOReportStateGetCount", 12},
        {"the first symbol is missing", true, nullptr, "IOReportCopyChannelsInGroup", -2,
         "missing symbol IOReportCopyChannelsInGroup", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLoader loader;
        loader.opens = c.opens;
        loader.error = c.error;
        // An empty name matches no symbol, so every lookup succeeds.
        loader.missing = c.missing;
        const IOReportLibrary library = IOReportLibrary::load(loader);
        EXPECT_EQ(library.status(), c.status);
        EXPECT_EQ(std::string(library.message()), c.message);
        EXPECT_EQ(loader.asked.size(), c.symbolsAsked);
        char buffer[ShimMessage::capacity] = {};
        EXPECT_EQ(shimIOReportStatus(library, buffer, sizeof buffer), c.status);
        EXPECT_EQ(std::string(buffer), c.message);
    }
}

TEST(ShimLoaderTests, IOReportBindsInTableOrder) {
    ScriptedLoader loader;
    (void)IOReportLibrary::load(loader);
    // The order decides which name the message gives when several symbols are missing, since
    // binding ends at the first.
    const std::vector<std::string> expected = {
        "IOReportCopyChannelsInGroup",   "IOReportMergeChannels",
        "IOReportCreateSubscription",    "IOReportCreateSamples",
        "IOReportCreateSamplesDelta",    "IOReportChannelGetGroup",
        "IOReportChannelGetSubGroup",    "IOReportChannelGetChannelName",
        "IOReportChannelGetUnitLabel",   "IOReportChannelGetFormat",
        "IOReportSimpleGetIntegerValue", "IOReportStateGetCount",
        "IOReportStateGetNameForIndex",  "IOReportStateGetResidency"};
    EXPECT_EQ(loader.asked, expected);
}

TEST(ShimLoaderTests, HIDLoadOutcomes) {
    struct Case {
        const char* name;
        bool opens;
        std::string missing;
        bool loaded;
        std::string message;
    };
    const Case cases[] = {
        {"everything found", true, "", true, ""},
        // Unlike IOReport, the HID message does not pass dlerror's text on.
        {"the framework cannot be opened", false, "", false, "IOKit could not be opened"},
        {"a missing symbol", true, "IOHIDServiceClientCopyEvent", false,
         "missing symbol IOHIDServiceClientCopyEvent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLoader loader;
        loader.opens = c.opens;
        loader.error = "some dlerror text";
        loader.missing = c.missing;
        const HIDLibrary library = HIDLibrary::load(loader);
        EXPECT_EQ(library.isLoaded(), c.loaded);
        EXPECT_EQ(std::string(library.message()), c.message);
    }
}

TEST(ShimLoaderTests, OnThisMachineBothLibrariesAreMissingWithTheRealMessages) {
    const IOReportLibrary& ioReport = IOReportLibrary::shared();
    EXPECT_EQ(&ioReport, &IOReportLibrary::shared());  // bound once for the process
    // These expectations hold only where neither library exists; the text is the Linux loader's
    // own wording, passed on behind status -1.
    EXPECT_EQ(ioReport.status(), -1);
    EXPECT_EQ(std::string(ioReport.message()),
              "/usr/lib/libIOReport.dylib: cannot open shared object file: No such file or "
              "directory");
    EXPECT_FALSE(HIDLibrary::shared().isLoaded());
    EXPECT_EQ(std::string(HIDLibrary::shared().message()), "IOKit could not be opened");
}

TEST(ShimLoaderTests, TheSystemLoaderLoadsALibraryNothingLoadedYet) {
    // Opening with RTLD_NOLOAD would find only libraries already in the
    // process; this one is not, so it must really be loaded.
    DynamicLibraryLoader& loader = DynamicLibraryLoader::system();
    // The library at this path has to export quillmereShimTestSymbol, a function without arguments
    // that returns 42.
    void* library = loader.open(QUILLMERE_SHIM_TEST_LIBRARY);
    ASSERT_NE(library, nullptr) << loader.lastError();
    auto* function = reinterpret_cast<int (*)()>(loader.symbol(library, "quillmereShimTestSymbol"));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function(), 42);
    EXPECT_EQ(loader.symbol(library, "noSuchSymbol"), nullptr);
    EXPECT_NE(loader.lastError(), nullptr);
}

TEST(ShimLoaderTests, MessageBuffersAreWrittenOnlyWhereThereIsRoom) {
    // A capacity of 0 or a null buffer leaves everything untouched.
    char guard[4] = {'x', 'x', 'x', 'x'};
    ShimMessage::copy("no HID temperature services", guard, 0);
    EXPECT_EQ(guard[0], 'x');
    ShimMessage::copy("no HID temperature services", nullptr, 10);

    char one[1] = {'x'};
    ShimMessage::copy("text", one, 1);
    EXPECT_EQ(one[0], '\0');

    // A cut that splits a UTF-8 sequence reads back as valid text.
    char cut[4] = {};
    // Three bytes fit before the terminator: a, b and 0xC3, the first half of the accented letter.
    // text() turns that lone byte into U+FFFD.
    ShimMessage::copy("ab\xC3\xA9", cut, sizeof cut);
    EXPECT_EQ(ShimMessage::text(cut, sizeof cut), "ab\xEF\xBF\xBD");
}

// --- HID ---

class HIDShimTests : public ::testing::Test {
protected:
    // Declared before library, whose initializer uses it; members are built in this order.
    FakeHID fake;
    HIDLibrary library = fake.library();
    char message[ShimMessage::capacity] = {};

    // Opens with usage page 0xFF00 and usage 5, and leaves a failure text in message. The handle
    // owns what was opened, so dropping it releases the client.
    ShimHIDSensorsHandle open() {
        return shimHIDOpen(library, 0xFF00, 5, message, sizeof message);
    }
};

TEST_F(HIDShimTests, OpenFailuresReleaseWhatWasMadeAndSayWhy) {
    struct Case {
        const char* name;
        bool clientFails, servicesFail;
        std::string message;
    };
    const Case cases[] = {
        {"no client", true, false, "IOHIDEventSystemClientCreate returned NULL"},
        {"no services array", false, true, "no HID temperature services"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are set each round, so a failure from the previous case does not carry over.
        fake.clientFails = c.clientFails;
        fake.servicesFail = c.servicesFail;
        std::memset(message, 0, sizeof message);
        EXPECT_EQ(open(), nullptr);
        EXPECT_EQ(std::string(message), c.message);
        // When the client itself could not be made there is nothing to release.
        if (!c.clientFails) {
            EXPECT_TRUE(fake.clientReleased());
        }
    }
}

TEST_F(HIDShimTests, ANotLoadedLibraryCopiesItsLoadMessage) {
    ScriptedLoader loader;
    loader.missing = "IOHIDEventGetFloatValue";
    const HIDLibrary missing = HIDLibrary::load(loader);
    // The second attempt gets the same message from the library object, and opened stays 1, so
    // opening the sensors does not start another load.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(shimHIDOpen(missing, 0xFF00, 5, message, sizeof message), nullptr);
        EXPECT_EQ(std::string(message), "missing symbol IOHIDEventGetFloatValue");
    }
    EXPECT_EQ(loader.opened, 1);
}

TEST_F(HIDShimTests, TheCallersBufferIsCutToItsCapacityOrLeftAlone) {
    fake.servicesFail = true;
    char small[10];
    // Filled with x so that the terminator has to come from the call: nine characters fit in ten
    // bytes.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(shimHIDOpen(library, 0xFF00, 5, small, sizeof small), nullptr);
    EXPECT_EQ(std::string(small), "no HID te");

    char untouched = 'x';
    EXPECT_EQ(shimHIDOpen(library, 0xFF00, 5, &untouched, 0), nullptr);
    EXPECT_EQ(untouched, 'x');
    // A null buffer is skipped even though its stated capacity is 128, and the failure shows in
    // the null handle alone.
    EXPECT_EQ(shimHIDOpen(library, 0xFF00, 5, nullptr, 128), nullptr);
}

TEST_F(HIDShimTests, MatchesByPrimaryUsagePageAndUsage) {
    // The handle is a temporary and is gone at the end of this statement; the matching dictionary
    // stays readable through the fake.
    ASSERT_NE(open(), nullptr);
    ASSERT_NE(fake.lastMatching, nullptr);
    EXPECT_EQ(fake.lastMatching->count(), 2u);
    EXPECT_EQ(fake.lastMatching->value("PrimaryUsagePage")->integer(), 0xFF00);
    EXPECT_EQ(fake.lastMatching->value("PrimaryUsage")->integer(), 5);
    EXPECT_EQ(std::string(message), "");  // success writes nothing
}

TEST_F(HIDShimTests, NoMatchingServicesIsAnEmptySuccess) {
    auto sensors = open();
    ASSERT_NE(sensors, nullptr);
    EXPECT_EQ(shimHIDServiceCount(*sensors), 0u);
    const std::int64_t indices[] = {0, 1};
    // Filled with numbers so that each NaN must have been written by the call. An index without a
    // service gets NaN and copies no event.
    double values[] = {1, 2};
    shimHIDReadTemperatures(*sensors, indices, values);
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_TRUE(std::isnan(values[1]));
    EXPECT_EQ(fake.eventCopies, 0);
}

TEST_F(HIDShimTests, ProductNamesAndTemperaturesByIndex) {
    // The third field makes the product name something other than text. An absent name or
    // temperature is given as std::nullopt.
    fake.services = {{"PMU tdie1", 41.5}, {std::nullopt, 30.0}, {"NAND CH0", std::nullopt},
                     {std::nullopt, 22.0, true}};
    auto sensors = open();
    ASSERT_NE(sensors, nullptr);
    EXPECT_EQ(shimHIDServiceCount(*sensors), 4u);

    EXPECT_EQ(shimHIDProductName(*sensors, 0), "PMU tdie1");
    EXPECT_EQ(shimHIDProductName(*sensors, 1), std::nullopt);  // no property
    EXPECT_EQ(shimHIDProductName(*sensors, 3), std::nullopt);  // not text
    EXPECT_EQ(shimHIDProductName(*sensors, -1), std::nullopt);
    EXPECT_EQ(shimHIDProductName(*sensors, 4), std::nullopt);

    // Each result lands at the position of its index, whatever the order: index 0 fills values[1]
    // with 41.5 and index 1 fills values[4] with 30.0. A bad index gives NaN in its own place and
    // does not stop the others, and a missing product name does not keep a temperature from being
    // read.
    const std::int64_t indices[] = {-1, 0, 4, 2, 1};
    double values[5] = {};
    shimHIDReadTemperatures(*sensors, indices, values);
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_DOUBLE_EQ(values[1], 41.5);
    EXPECT_TRUE(std::isnan(values[2]));  // the service count is no index
    EXPECT_TRUE(std::isnan(values[3]));  // a service without a temperature event
    EXPECT_DOUBLE_EQ(values[4], 30.0);
}

TEST_F(HIDShimTests, ClosingReleasesTheClient) {
    auto sensors = open();
    ASSERT_NE(sensors, nullptr);
    EXPECT_FALSE(fake.clientReleased());
    sensors.reset();
    EXPECT_TRUE(fake.clientReleased());
}

// --- IOReport ---

class IOReportShimTests : public ::testing::Test {
protected:
    FakeIOReport fake;
    IOReportLibrary library = fake.library();

    // The loader is gone when this returns, so the library has to stand on its own from then on.
    // Its status is -1 and its message "dlopen failed".
    static IOReportLibrary notLoaded() {
        ScriptedLoader loader;
        loader.opens = false;
        return IOReportLibrary::load(loader);
    }
};

// With a library that is not loaded, each shim gives its neutral answer: null, an empty optional,
// 0, or -1 for a format. Filled channels are passed, so these answers come from the load state and
// not from empty input.
TEST_F(IOReportShimTests, WhenNotLoadedEveryCallAnswersAtOnce) {
    const IOReportLibrary missing = notLoaded();
    const PlatformRef channels =
        channelDictionary({FakeChannel::simple("G", "S", "N", "mJ", 5),
                           FakeChannel::state("G", "S", "P", {{"IDLE", 1}})});
    EXPECT_EQ(shimIOReportCopyChannelsInGroup(missing, "G", std::nullopt), nullptr);
    shimIOReportMergeChannels(missing, channels.get(), channels.get());
    EXPECT_EQ(shimIOReportSubscribe(missing, channels.get()), nullptr);
    EXPECT_EQ(shimIOReportCreateSamplesDelta(missing, channels.get(), channels.get()), nullptr);
    EXPECT_EQ(shimIOReportChannelText(missing, channels.get(), 0, 2), std::nullopt);
    EXPECT_EQ(shimIOReportChannelFormat(missing, channels.get(), 0), -1);
    EXPECT_EQ(shimIOReportStateCount(missing, channels.get(), 1), 0);
    EXPECT_EQ(shimIOReportStateName(missing, channels.get(), 1, 0), std::nullopt);
    std::int64_t values[4] = {};
    EXPECT_EQ(shimIOReportFillValues(missing, channels.get(), values), 0);
    EXPECT_EQ(fake.calls.copyChannelsInGroup + fake.calls.mergeChannels +
                  fake.calls.createSubscription + fake.calls.createSamplesDelta,
              0);
    // The dictionary helpers need no library.
    EXPECT_EQ(shimIOReportChannelCount(channels.get()), 2u);
    EXPECT_NE(shimIOReportCopyChannels(channels.get()), nullptr);
}

TEST_F(IOReportShimTests, ChannelTexts) {
    const PlatformRef channels = channelDictionary({
        FakeChannel::simple("Energy Model", "", "GPU Energy", "nJ", 1),
        FakeChannel::simple(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1),
        PlatformObject::string("not a channel"),
    });
    struct Case {
        const char* name;
        std::int64_t index;
        int selector;
        std::optional<std::string> text;
    };
    // An empty optional means there is no channel dictionary at that index; an empty string means
    // the channel is there but has no such text, or the selector is outside 0 to 3.
    const Case cases[] = {
        {"group", 0, 0, "Energy Model"},
        {"subgroup", 0, 1, ""},
        {"name", 0, 2, "GPU Energy"},
        {"unit", 0, 3, "nJ"},
        {"selector above 3", 0, 4, ""},
        {"negative selector", 0, -1, ""},
        {"far selector", 0, 1 << 30, ""},
        {"the library gives no text", 1, 2, ""},
        {"an entry that is no dictionary", 2, 2, std::nullopt},
        {"index past the end", 3, 0, std::nullopt},
        {"negative index", -1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shimIOReportChannelText(library, channels.get(), c.index, c.selector), c.text);
    }
    EXPECT_EQ(shimIOReportChannelText(library, PlatformObject::dictionary().get(), 0, 0),
              std::nullopt);
}

TEST_F(IOReportShimTests, FormatsStateCountsAndStateNames) {
    // The last argument of the channel named "negative" makes it report -4 states instead of the
    // one it has.
    const PlatformRef channels = channelDictionary({
        FakeChannel::simple("G", "S", "simple", "", 1),
        FakeChannel::state("G", "S", "states", {{"IDLE", 1}, {std::nullopt, 2}, {"V1P3", 3}}),
        FakeChannel::state("G", "S", "negative", {{"A", 1}}, -4),
        FakeChannel::other("histogram"),
    });
    // Formats are 1 for simple, 2 for state and 3 for the fake's other kind; index 4 is past the
    // end and gives -1.
    EXPECT_EQ(shimIOReportChannelFormat(library, channels.get(), 0), 1);
    EXPECT_EQ(shimIOReportChannelFormat(library, channels.get(), 1), 2);
    EXPECT_EQ(shimIOReportChannelFormat(library, channels.get(), 3), 3);
    EXPECT_EQ(shimIOReportChannelFormat(library, channels.get(), 4), -1);

    EXPECT_EQ(shimIOReportStateCount(library, channels.get(), 0), 0);  // not a state channel
    EXPECT_EQ(shimIOReportStateCount(library, channels.get(), 1), 3);
    EXPECT_EQ(shimIOReportStateCount(library, channels.get(), 2), 0);  // negative count
    EXPECT_EQ(shimIOReportStateCount(library, channels.get(), 9), 0);

    // A state without a name and an index past the last state both give an empty optional, so the
    // state count is needed to tell them apart.
    EXPECT_EQ(shimIOReportStateName(library, channels.get(), 1, 0), "IDLE");
    EXPECT_EQ(shimIOReportStateName(library, channels.get(), 1, 1), std::nullopt);
    EXPECT_EQ(shimIOReportStateName(library, channels.get(), 1, 2), "V1P3");
    EXPECT_EQ(shimIOReportStateName(library, channels.get(), 1, 3), std::nullopt);
    EXPECT_EQ(shimIOReportStateName(library, channels.get(), 1, -1), std::nullopt);
    EXPECT_EQ(shimIOReportStateName(library, channels.get(), 0, 0), std::nullopt);
}

TEST_F(IOReportShimTests, FillValuesFlattensInChannelOrder) {
    // Yields 7, then 10, 20 and 30, then -3: one number for a simple channel and one per state for
    // a state channel, five in all.
    const PlatformRef samples = channelDictionary({
        FakeChannel::simple("G", "S", "a", "", 7),
        PlatformObject::number(std::int64_t{99}),  // skipped: no dictionary
        FakeChannel::state("G", "S", "b", {{"IDLE", 10}, {"P1", 20}, {"P2", 30}}),
        FakeChannel::other("histogram"),  // contributes nothing
        FakeChannel::simple("G", "S", "c", "", -3),
    });
    struct Case {
        const char* name;
        std::size_t capacity;
        std::int64_t written;
        std::vector<std::int64_t> prefix;  // what stands in the buffer after the call
    };
    // -1 says the buffer was too small, and what was written before stays. With 3 slots, 7 takes
    // one and the state channel needs three where two remain; with 4 it fits and the -3 does not.
    const Case cases[] = {
        {"exact fit", 5, 5, {7, 10, 20, 30, -3}},
        {"room to spare", 8, 5, {7, 10, 20, 30, -3}},
        {"the last simple channel does not fit", 4, -1, {7, 10, 20, 30}},
        {"the state channel does not fit", 3, -1, {7}},
        {"nothing fits", 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> values(c.capacity, 0);
        EXPECT_EQ(shimIOReportFillValues(library, samples.get(), values), c.written);
        // Compares as many values as the prefix has; the buffer must be at least that long, which
        // holds for each case in the table.
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), values.begin()));
    }
    std::int64_t values[2] = {};
    // Without channels there is nothing to write, which counts as success with 0 values and not as
    // -1.
    EXPECT_EQ(shimIOReportFillValues(library, PlatformObject::dictionary().get(), values), 0);
    EXPECT_EQ(shimIOReportFillValues(library, channelDictionary({}).get(), values), 0);
    EXPECT_EQ(shimIOReportFillValues(library, nullptr, values), 0);
}

TEST_F(IOReportShimTests, ChannelCountNeedsAChannelArray) {
    // The count is 0 alike for null, for a dictionary without IOReportChannels and for an entry
    // there that is no array.
    EXPECT_EQ(shimIOReportChannelCount(nullptr), 0u);
    EXPECT_EQ(shimIOReportChannelCount(PlatformObject::dictionary().get()), 0u);
    const PlatformRef notArray = PlatformObject::dictionary(
        {{"IOReportChannels", PlatformObject::string("channels")}});
    EXPECT_EQ(shimIOReportChannelCount(notArray.get()), 0u);
    EXPECT_EQ(shimIOReportChannelCount(channelDictionary({FakeChannel::other("x")}).get()), 1u);
}

TEST_F(IOReportShimTests, DeepCopiesTakeOnlyPropertyListDictionaries) {
    const PlatformRef channels = channelDictionary({FakeChannel::simple("G", "S", "N", "mJ", 1)});

    // The copy is equal but a separate object, and it is frozen: setValue() answers false instead
    // of changing it.
    const PlatformRef frozen = shimIOReportCopyChannels(channels.get());
    ASSERT_NE(frozen, nullptr);
    EXPECT_TRUE(PlatformObject::equal(frozen.get(), channels.get()));
    EXPECT_NE(frozen.get(), channels.get());
    EXPECT_FALSE(frozen->isMutable());
    EXPECT_FALSE(frozen->setValue("x", PlatformObject::string("y")));

    const PlatformRef thawed = shimIOReportCopyMutableChannels(frozen.get());
    ASSERT_NE(thawed, nullptr);
    EXPECT_TRUE(thawed->isMutable());
    EXPECT_TRUE(thawed->setValue("x", PlatformObject::string("y")));
    EXPECT_EQ(frozen->value("x"), nullptr);  // the copy is deep

    PlatformRef withClient = channelDictionary({FakeChannel::simple("G", "S", "N", "mJ", 1)});
    // An opaque object is no property list value, so one such entry makes both kinds of copy fail
    // as a whole.
    withClient->setValue("client", PlatformObject::opaque("client"));
    EXPECT_EQ(shimIOReportCopyChannels(withClient.get()), nullptr);
    EXPECT_EQ(shimIOReportCopyMutableChannels(withClient.get()), nullptr);
    EXPECT_EQ(shimIOReportCopyChannels(PlatformObject::array().get()), nullptr);
    EXPECT_EQ(shimIOReportCopyChannels(nullptr), nullptr);
}

TEST_F(IOReportShimTests, SubscribingNeedsBothTheSubscriptionAndItsChannels) {
    const PlatformRef channels = channelDictionary({FakeChannel::simple("G", "S", "N", "mJ", 1)});
    EXPECT_NE(shimIOReportSubscribe(library, channels.get()), nullptr);
    fake.subscribedChannelsMissing = true;
    EXPECT_EQ(shimIOReportSubscribe(library, channels.get()), nullptr);
    // Cleared so that the next failure comes from the subscription alone.
    fake.subscribedChannelsMissing = false;
    fake.subscriptionFails = true;
    EXPECT_EQ(shimIOReportSubscribe(library, channels.get()), nullptr);
}

TEST_F(IOReportShimTests, CopyingAGroupPassesTheSubgroupOrNone) {
    // The same group is stored twice, without and with a subgroup, under different channel names,
    // so the text read back shows which entry was copied.
    fake.addGroup("GPU Stats", std::nullopt, channelDictionary({FakeChannel::other("all")}));
    fake.addGroup("GPU Stats", "GPU Performance States",
                  channelDictionary({FakeChannel::other("one")}));
    // The copied dictionary is a temporary that lives until the end of the whole expression, long
    // enough for the text to be read from it.
    EXPECT_EQ(shimIOReportChannelText(
                  library, shimIOReportCopyChannelsInGroup(library, "GPU Stats", std::nullopt).get(),
                  0, 2),
              "all");
    EXPECT_EQ(shimIOReportChannelText(
                  library,
                  shimIOReportCopyChannelsInGroup(library, "GPU Stats", "GPU Performance States")
                      .get(),
                  0, 2),
              "one");
    // An empty subgroup is a name of its own and not the same as none; no entry has it, so nothing
    // is found.
    EXPECT_EQ(shimIOReportCopyChannelsInGroup(library, "GPU Stats", ""), nullptr);
}

}  // namespace
}  // namespace quillmere
