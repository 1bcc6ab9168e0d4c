/*
 * Drives the sampler against a fake IOReport library and a hand-moved clock. Construction turns
 * selectors or hidden channels into one channel dictionary and subscribes to it, with the cache
 * remembering what each selector list found. The first sample only sets a baseline; later ones
 * give the difference from the baseline and the time between. Much of the code below is about
 * which sample is the baseline after a failure, and about a channel layout that changes between
 * deltas.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeIOReport.h"
#include "ScriptedLoader.h"
#include "Shims/IOReportSampler.h"
#include "Shims/ShimError.h"

namespace quillmere {
namespace {

using testing::channelDictionary;
using testing::FakeChannel;
using testing::FakeIOReport;
using testing::ScriptedLoader;
using Format = IOReportChannel::Format;

// The clock counts in nanoseconds, so the fixture's start of 5'000 milliseconds is 5 s.
constexpr std::uint64_t millisecond = 1'000'000;

// Gives the message of a ShimError, or a marker text when nothing was thrown, so a missing failure
// shows up as a plain string mismatch.
std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ShimError& error) {
        return error.description();
    }
    return "(no failure)";
}

// Expects a channel list in which each channel has a name, since the lookups are dereferenced
// unchecked. Names come back raw, with any white space around them.
std::vector<std::string> subscribedNames(const PlatformObject& channels) {
    std::vector<std::string> names;
    for (const PlatformRef& channel : *channels.value("IOReportChannels")->elements()) {
        names.push_back(*channel->value("Name")->text());
    }
    return names;
}

// The environment handed to a sampler points at the library, cache and clock held here, so a
// sampler must not outlive the fixture. Each test gets a fresh fixture and therefore starts with
// an empty cache.
class IOReportSamplerTests : public ::testing::Test {
protected:
    FakeIOReport fake;
    IOReportLibrary library = fake.library();
    IOReportChannelCache cache;
    std::uint64_t clock = 5'000 * millisecond;

    IOReportSampler::Environment environment() {
        // The clock is read through the fixture at each call, so a test can move time on after the
        // sampler is built.
        return {&library, &cache, [this] { return clock; }};
    }
    IOReportSampler sampler(const std::vector<IOReportSelector>& selectors) {
        return IOReportSampler(selectors, environment());
    }

    // A subscribed sampler with its baseline taken.
    IOReportSampler started() {
        fake.addGroup("G", std::nullopt, channelDictionary({FakeChannel::other("x")}));
        IOReportSampler s = sampler({{"G", std::nullopt, std::nullopt}});
        // There is no earlier sample to compare with yet, so the first call gives nothing. EXPECT
        // is used because a fatal ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(s.sample(), std::nullopt);
        return s;
    }
};

// The fields are group, subgroup and a set of channel names; nullopt leaves that part
// unrestricted.
const IOReportSelector energyModel{"Energy Model", std::nullopt, std::nullopt};
const IOReportSelector gpuStats{"GPU Stats", std::nullopt, std::nullopt};
const IOReportSelector clusterPower{"SoC Stats", "Cluster Power States", std::nullopt};

TEST_F(IOReportSamplerTests, WithoutTheLibraryItFailsWithTheLoadersMessage) {
    ScriptedLoader loader;
    loader.opens = false;
    loader.error = "libIOReport.dylib: cannot open shared object file";
    const IOReportLibrary missing = IOReportLibrary::load(loader);
    const IOReportSampler::Environment env{&missing, &cache, {}};
    const std::string expected = "IOReport unavailable: libIOReport.dylib: cannot open shared object file";
    // Both ways to construct a sampler, by selectors and by hidden channels, have to report the
    // loader's message.
    EXPECT_EQ(failureOf([&] { IOReportSampler({energyModel}, env); }), expected);
    EXPECT_EQ(failureOf([&] {
                  IOReportSampler(std::vector{IOReportHiddenChannel::clpcEnergy(1, 2, "CPU Energy")},
                                  env);
              }),
              expected);
}

TEST_F(IOReportSamplerTests, OnThisMachineTheRealLibraryIsMissing) {
    const IOReportSampler::Environment env{&IOReportLibrary::shared(), &cache, {}};
    // Depends on the machine: the library must be absent at this path and the system loader must
    // word its error this way.
    EXPECT_EQ(failureOf([&] { IOReportSampler({gpuStats}, env); }),
              "IOReport unavailable: /usr/lib/libIOReport.dylib: cannot open shared object file: "
              "No such file or directory");
}

TEST_F(IOReportSamplerTests, AListThatFindsNothingFailsAndIsRememberedAsSuch) {
    const std::string expected = "No IOReport channels for Energy Model/*";
    EXPECT_EQ(failureOf([&] { sampler({energyModel}); }), expected);
    EXPECT_EQ(fake.calls.copyChannelsInGroup, 1);
    // The empty result is cached too, so a second attempt fails the same way without asking the
    // library again.
    EXPECT_EQ(failureOf([&] { sampler({energyModel}); }), expected);
    EXPECT_EQ(fake.calls.copyChannelsInGroup, 1);  // answered from the cache
    EXPECT_EQ(fake.calls.createSubscription, 0);

    // The message names the selectors in list order; a selector without a subgroup is shown with a
    // star.
    EXPECT_EQ(failureOf([&] { sampler({gpuStats, clusterPower}); }),
              "No IOReport channels for GPU Stats/*, SoC Stats/Cluster Power States");
}

TEST_F(IOReportSamplerTests, ChannelNameSetsKeepOnlyTheirChannels) {
    // The channel named " GPUPH " must match the set entry "GPUPH", so names are trimmed for the
    // comparison, yet the subscribed dictionary keeps the spaces. The channel without a name
    // matches no set and is left out.
    fake.addGroup("GPU Stats", "GPU Performance States",
                  channelDictionary({
                      FakeChannel::state("GPU Stats", "GPU Performance States", " GPUPH ",
                                         {{"IDLE", 0}}),
                      FakeChannel::state("GPU Stats", "GPU Performance States", "GPU_CLTM",
                                         {{"NO_CLTM", 0}}),
                      FakeChannel::simple("GPU Stats", "GPU Performance States", std::nullopt,
                                          "", 0),
                  }));
    fake.addGroup("SoC Stats", "Cluster Power States",
                  channelDictionary({FakeChannel::state("SoC Stats", "Cluster Power States",
                                                        "ANE0", {{"IDLE", 0}})}));
    const IOReportSelector gpuph{"GPU Stats", "GPU Performance States",
                                 std::set<std::string>{"GPUPH"}};
    // The group itself exists here, so it is the name filter that leaves nothing.
    const IOReportSelector none{"GPU Stats", "GPU Performance States",
                                std::set<std::string>{"GPUPH_X"}};

    (void)sampler({gpuph});
    EXPECT_EQ(subscribedNames(*fake.subscribed), (std::vector<std::string>{" GPUPH "}));

    // A selector whose set matches nothing contributes nothing to the list.
    (void)sampler({none, clusterPower});
    EXPECT_EQ(subscribedNames(*fake.subscribed), (std::vector<std::string>{"ANE0"}));
    EXPECT_EQ(failureOf([&] { sampler({none}); }),
              "No IOReport channels for GPU Stats/GPU Performance States");
}

TEST_F(IOReportSamplerTests, SelectorsMergeInListOrder) {
    fake.addGroup("GPU Stats", std::nullopt, channelDictionary({FakeChannel::other("GPUPH")}));
    fake.addGroup("SoC Stats", "Cluster Power States",
                  channelDictionary({FakeChannel::other("ANE0")}));
    (void)sampler({energyModel, gpuStats, clusterPower});  // the first finds nothing
    EXPECT_EQ(subscribedNames(*fake.subscribed), (std::vector<std::string>{"GPUPH", "ANE0"}));
    // Three selectors but two with channels: the first result is the start of the list and only
    // the second needs a merge.
    EXPECT_EQ(fake.calls.mergeChannels, 1);
}

TEST_F(IOReportSamplerTests, ALaterSamplerForTheSameListStartsFromTheCache) {
    fake.addGroup("GPU Stats", std::nullopt, channelDictionary({FakeChannel::other("GPUPH")}));
    (void)sampler({gpuStats});
    // Kept because the next sampler overwrites the fake's record of the last subscription.
    const PlatformRef first = fake.subscribed;
    (void)sampler({gpuStats});
    EXPECT_EQ(fake.calls.copyChannelsInGroup, 1);
    // The cache spares the channel lookup, not the subscription: each sampler makes its own.
    EXPECT_EQ(fake.calls.createSubscription, 2);
    EXPECT_TRUE(PlatformObject::equal(first.get(), fake.subscribed.get()));

    const auto entry = cache.lookup({gpuStats});
    ASSERT_TRUE(entry && entry->channels);
    // Later samplers start from this same entry, so it must not be open to change.
    EXPECT_FALSE(entry->channels->isMutable());

    // The list is the key as a whole, order included.
    fake.addGroup("SoC Stats", "Cluster Power States",
                  channelDictionary({FakeChannel::other("ANE0")}));
    (void)sampler({gpuStats, clusterPower});
    (void)sampler({clusterPower, gpuStats});
    // One lookup for the first list, then two for each order of the two-selector list: 1 + 2 + 2 =
    // 5. The cached result for gpuStats alone is not reused inside a longer list.
    EXPECT_EQ(fake.calls.copyChannelsInGroup, 5);
}

TEST_F(IOReportSamplerTests, HiddenChannelsSubscribeAsDescribed) {
    EXPECT_EQ(failureOf([&] { IOReportSampler(std::vector<IOReportHiddenChannel>{}, environment()); }),
              "No hidden channels requested");
    const std::vector hidden = {IOReportHiddenChannel::clpcEnergy(7, 1, "CPU Energy"),
                                IOReportHiddenChannel::clpcEnergy(7, 2, "GPU Energy")};
    IOReportSampler s(hidden, environment());
    const PlatformObject* array = fake.subscribed->value("IOReportChannels");
    ASSERT_EQ(fake.subscribed->count(), 1u);
    ASSERT_EQ(array->count(), 2u);
    EXPECT_TRUE(PlatformObject::equal(array->element(1), hidden[1].dictionary().get()));
    // Hidden channels are described by the caller, so the group lookup is skipped altogether.
    EXPECT_EQ(fake.calls.copyChannelsInGroup, 0);
}

TEST_F(IOReportSamplerTests, ARefusedSubscriptionFails) {
    fake.addGroup("GPU Stats", std::nullopt, channelDictionary({FakeChannel::other("GPUPH")}));
    for (const bool channelsMissing : {false, true}) {
        SCOPED_TRACE(channelsMissing ? "no subscribed channels" : "no subscription");
        fake.subscriptionFails = !channelsMissing;
        fake.subscribedChannelsMissing = channelsMissing;
        EXPECT_EQ(failureOf([&] { sampler({gpuStats}); }), "IOReportCreateSubscription failed");
        // When only the subscribed channels are missing, a subscription does exist by then and has
        // to be released before the constructor throws.
        EXPECT_TRUE(fake.subscription.expired());
    }
}

TEST_F(IOReportSamplerTests, ReleasingTheSamplerReleasesItsSubscription) {
    {
        IOReportSampler s = started();
        EXPECT_FALSE(fake.subscription.expired());
        // The move must hand over ownership: the subscription stays alive here and ends once, when
        // both objects leave the scope.
        IOReportSampler moved = std::move(s);
        EXPECT_FALSE(fake.subscription.expired());
    }
    EXPECT_TRUE(fake.subscription.expired());
}

TEST_F(IOReportSamplerTests, TheSecondSampleIsTheDeltaOverTheTimeBetween) {
    IOReportSampler s = started();
    // One channel of each format. The values queue up as one for the simple channel, three for the
    // states and none for the last channel.
    fake.deltas.push_back(channelDictionary({
        FakeChannel::simple(" Energy Model ", "", "GPU Energy", "nJ", 1200),
        FakeChannel::state("GPU Stats", "GPU Performance States", "GPUPH",
                           {{" IDLE ", 600}, {"P1", 300}, {std::nullopt, 100}}),
        FakeChannel::other("histogram"),
    }));
    clock += 250 * millisecond;
    const auto delta = s.sample();
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->intervalNanoseconds, 250 * millisecond);
    ASSERT_EQ(delta->channels.size(), 3u);
    // Group and state names arrive trimmed, while the unit is passed on as given.
    EXPECT_EQ(delta->channels[0],
              (IOReportChannel{"Energy Model", "", "GPU Energy", "nJ", Format::simple, {}}));
    EXPECT_EQ(delta->channels[1].states, (std::vector<std::string>{"IDLE", "P1", ""}));
    EXPECT_EQ(delta->channels[2].format, Format::other);
    EXPECT_EQ(delta->channels[2].group, "");  // a text the library does not give
    // The last channel has no values, so its offset 4 equals the total number of values.
    EXPECT_EQ(delta->offsets, (std::vector<std::int64_t>{0, 1, 4}));
    EXPECT_EQ(delta->values, (std::vector<std::int64_t>{1200, 600, 300, 100}));
}

TEST_F(IOReportSamplerTests, AFailedSampleKeepsTheBaseline) {
    IOReportSampler s = started();  // sample 1 at 5 s
    fake.samplesFail = true;
    clock += 100 * millisecond;
    // The sample fails before anything replaces the baseline, which stays at sample 1, taken at 5
    // s.
    EXPECT_EQ(failureOf([&] { s.sample(); }), "IOReportCreateSamples failed");
    fake.samplesFail = false;
    fake.deltas.push_back(channelDictionary({FakeChannel::simple("G", "", "a", "", 1)}));
    clock += 100 * millisecond;
    const auto delta = s.sample();
    ASSERT_TRUE(delta);
    // Measured from the kept baseline: 5.2 s less 5 s, so the failed attempt in between loses no
    // time.
    EXPECT_EQ(delta->intervalNanoseconds, 200 * millisecond);
    EXPECT_EQ(fake.lastDeltaSamples.first->value("Sample")->integer(), 1);
}

TEST_F(IOReportSamplerTests, AFailedDeltaMovesTheBaseline) {
    IOReportSampler s = started();
    clock += 100 * millisecond;
    // The queue of deltas is empty, so sample 2 succeeds at 5.1 s and the difference then fails.
    // Sample 2 becomes the baseline all the same.
    EXPECT_EQ(failureOf([&] { s.sample(); }), "IOReportCreateSamplesDelta failed");
    fake.deltas.push_back(channelDictionary({FakeChannel::simple("G", "", "a", "", 1)}));
    clock += 30 * millisecond;
    const auto delta = s.sample();
    ASSERT_TRUE(delta);
    // Counted from sample 2, 5.13 s less 5.1 s; the 100 ms before the failure are given up.
    EXPECT_EQ(delta->intervalNanoseconds, 30 * millisecond);
    EXPECT_EQ(fake.lastDeltaSamples.first->value("Sample")->integer(), 2);
}

TEST_F(IOReportSamplerTests, TheLayoutFollowsTheChannels) {
    IOReportSampler s = started();
    const auto a = FakeChannel::simple("G", "", "a", "mJ", 1);
    const auto b = FakeChannel::simple("G", "", "b", "mJ", 2);
    const auto c = FakeChannel::simple("G", "", "c", "mJ", 3);
    struct Step {
        const char* name;
        std::vector<PlatformRef> channels;
        std::vector<std::string> names;
        std::vector<std::int64_t> values;
    };
    // All steps run on one sampler, so each is judged against the layout the step before it left
    // behind, and their order matters. The later steps keep the number of values at three, so a
    // check of the counts alone would miss a rename, a reorder or a changed format.
    const Step steps[] = {
        {"first layout", {a, b}, {"a", "b"}, {1, 2}},
        {"unchanged", {a, b}, {"a", "b"}, {1, 2}},
        {"one channel more", {a, b, c}, {"a", "b", "c"}, {1, 2, 3}},
        {"same counts, renamed", {a, b, FakeChannel::simple("G", "", "d", "mJ", 4)},
         {"a", "b", "d"}, {1, 2, 4}},
        {"same counts, reordered", {b, a, FakeChannel::simple("G", "", "d", "mJ", 4)},
         {"b", "a", "d"}, {2, 1, 4}},
        {"same value count, simple became a one-state channel",
         {b, a, FakeChannel::state("G", "", "d", {{"ON", 9}})}, {"b", "a", "d"}, {2, 1, 9}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        fake.deltas.push_back(channelDictionary(step.channels));
        const auto delta = s.sample();
        ASSERT_TRUE(delta);
        std::vector<std::string> names;
        for (const IOReportChannel& channel : delta->channels) {
            names.push_back(channel.name);
        }
        EXPECT_EQ(names, step.names);
        EXPECT_EQ(delta->values, step.values);
        // The offsets have to be rebuilt along with the channels, even when the values still fit
        // the old ones.
        EXPECT_EQ(delta->offsets, IOReportDelta::offsetsFor(delta->channels));
    }
}

TEST_F(IOReportSamplerTests, ValuesThatNeverFitTheLayoutFailAndMoveTheBaseline) {
    IOReportSampler s = started();
    // The state count differs at each request, so building the layout anew cannot help; the
    // sampler has to give up with an error instead of trying forever.
    fake.unstableStateCounts = true;
    fake.deltas.push_back(channelDictionary({FakeChannel::state("G", "", "s", {{"A", 1}})}));
    clock += 100 * millisecond;
    EXPECT_EQ(failureOf([&] { s.sample(); }), "IOReport delta did not match its channel layout");

    fake.unstableStateCounts = false;
    fake.deltas.push_back(channelDictionary({FakeChannel::simple("G", "", "a", "", 1)}));
    clock += 40 * millisecond;
    const auto delta = s.sample();
    ASSERT_TRUE(delta);
    // The mismatch moved the baseline to the sample at 5.1 s, so only the 40 ms since then count.
    EXPECT_EQ(delta->intervalNanoseconds, 40 * millisecond);
}

}  // namespace
}  // namespace quillmere
