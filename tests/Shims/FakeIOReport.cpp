/*
 * Plays the IOReport library from dictionaries a test builds. The FakeChannel builders and
 * channelDictionary() make the channels, and the functions in the table look them up by group,
 * merge them, subscribe to them, number the samples and hand out deltas queued in advance. Calls
 * are counted and some arguments copied into the one live FakeIOReport, found through current_
 * because the functions take no usable context. The channel getters read the same keys the
 * builders write, so the two sides have to change together.
 */
#include "FakeIOReport.h"

#include <cassert>

namespace quillmere::testing {

namespace {
// An absent text leaves the key out altogether, so the getter for it finds no value, which is not
// the same as an empty string.
void setText(PlatformObject& channel, const char* key, const std::optional<std::string>& text) {
    if (text) {
        channel.setValue(key, PlatformObject::string(*text));
    }
}
}  // namespace

PlatformRef FakeChannel::simple(std::optional<std::string> group,
                                std::optional<std::string> subgroup,
                                std::optional<std::string> name, std::optional<std::string> unit,
                                std::int64_t value) {
    PlatformRef channel = PlatformObject::dictionary();
    setText(*channel, "Group", group);
    setText(*channel, "SubGroup", subgroup);
    setText(*channel, "Name", name);
    setText(*channel, "Unit", unit);
    // The format is what tells the kinds of channel apart: 1 here, 2 for a channel with states,
    // and whatever the test asks for in other().
    channel->setValue("Format", PlatformObject::number(std::int64_t{1}));
    channel->setValue("Value", PlatformObject::number(value));
    return channel;
}

// reportedCount lets the count disagree with the list: two states with a reported count of 5 make
// stateCount() answer 5. Without it the length of the list is the answer.
PlatformRef FakeChannel::state(
    std::optional<std::string> group, std::optional<std::string> subgroup,
    std::optional<std::string> name,
    std::vector<std::pair<std::optional<std::string>, std::int64_t>> states,
    std::optional<std::int32_t> reportedCount) {
    PlatformRef channel = PlatformObject::dictionary();
    setText(*channel, "Group", group);
    setText(*channel, "SubGroup", subgroup);
    setText(*channel, "Name", name);
    channel->setValue("Format", PlatformObject::number(std::int64_t{2}));
    PlatformRef list = PlatformObject::array();
    for (const auto& [stateName, residency] : states) {
        PlatformRef state = PlatformObject::dictionary();
        setText(*state, "Name", stateName);
        // Written for every state, even when zero, because residency() reads it without checking
        // that it is there.
        state->setValue("Residency", PlatformObject::number(residency));
        list->append(state);
    }
    channel->setValue("States", list);
    if (reportedCount) {
        channel->setValue("Count", PlatformObject::number(std::int64_t{*reportedCount}));
    }
    return channel;
}

// Carries neither "Value" nor "States", so value() reads it as 0 and every lookup of a state finds
// nothing.
PlatformRef FakeChannel::other(std::string name, std::int32_t format) {
    PlatformRef channel = PlatformObject::dictionary();
    channel->setValue("Name", PlatformObject::string(std::move(name)));
    channel->setValue("Format", PlatformObject::number(std::int64_t{format}));
    return channel;
}

// The array under this key is the shape mergeChannels() reads and writes, so groups and deltas
// built here fit the rest of the fake.
PlatformRef channelDictionary(std::vector<PlatformRef> channels) {
    return PlatformObject::dictionary(
        {{std::string(ioReportChannelsKey), PlatformObject::array(std::move(channels))}});
}

FakeIOReport* FakeIOReport::current_ = nullptr;

FakeIOReport::FakeIOReport() {
    // The table can serve only one fake at a time; a second would receive the calls and the counts
    // of the first.
    assert(current_ == nullptr);
    current_ = this;
}

FakeIOReport::~FakeIOReport() {
    current_ = nullptr;
}

struct FakeIOReportCalls {
    static FakeIOReport& fake() { return *FakeIOReport::current_; }

    static PlatformRef copyChannelsInGroup(const PlatformObject* group,
                                           const PlatformObject* subgroup, std::uint64_t,
                                           std::uint64_t, std::uint64_t) {
        ++fake().calls.copyChannelsInGroup;
        // No subgroup is a key of its own and not a wildcard: asking for a group alone does not
        // find an entry stored under that group with a subgroup.
        std::optional<std::string> sub;
        if (subgroup != nullptr) {
            sub = *subgroup->text();
        }
        const auto found = fake().groups_.find({*group->text(), sub});
        if (found == fake().groups_.end()) {
            return nullptr;
        }
        // A copy goes out because mergeChannels() rewrites its target; without it a merge would
        // change the group the test set up and the next lookup would see the result.
        return found->second->propertyListCopy(true);
    }

    static void mergeChannels(PlatformObject* target, const PlatformObject* source, const void*) {
        ++fake().calls.mergeChannels;
        // Gathered in a new array, because the target's own list is still being read. The target's
        // channels come first and duplicates stay: 2 merged with 3 gives 5. A dictionary with no
        // list adds nothing.
        PlatformRef merged = PlatformObject::array();
        for (const PlatformObject* d : {static_cast<const PlatformObject*>(target), source}) {
            if (const PlatformObject* list = d->value(ioReportChannelsKey)) {
                for (const PlatformRef& channel : *list->elements()) {
                    merged->append(channel);
                }
            }
        }
        target->setValue(std::string(ioReportChannelsKey), merged);
    }

    static PlatformRef createSubscription(const void*, PlatformObject* channels,
                                          PlatformRef* subscribedChannels, std::uint64_t,
                                          const void*) {
        ++fake().calls.createSubscription;
        // Recorded before the failure check, so a test can see which channels were asked for even
        // when the subscription fails.
        fake().subscribed = channels->propertyListCopy(false);
        if (fake().subscriptionFails) {
            return nullptr;
        }
        // Lets a subscription succeed while the caller's output is left as it was, a case apart
        // from returning no subscription.
        if (!fake().subscribedChannelsMissing) {
            *subscribedChannels = fake().subscribed;
        }
        PlatformRef subscription = PlatformObject::opaque("subscription");
        fake().subscription = subscription;
        return subscription;
    }

    static PlatformRef createSamples(const PlatformObject*, const PlatformObject*, const void*) {
        ++fake().calls.createSamples;
        if (fake().samplesFail) {
            return nullptr;
        }
        // Each sample carries the next number, so the copies in lastDeltaSamples show which two
        // samples were compared and in which order.
        PlatformRef samples = PlatformObject::dictionary(
            {{"Sample", PlatformObject::number(++fake().sampleNumber_)}});
        return samples;
    }

    static PlatformRef createSamplesDelta(const PlatformObject* earlier,
                                          const PlatformObject* later, const void*) {
        ++fake().calls.createSamplesDelta;
        fake().lastDeltaSamples = {earlier->propertyListCopy(false),
                                   later->propertyListCopy(false)};
        // Deltas are scripted, not computed from the samples: each call takes the next one from
        // the front. With two queued, the third call gets null.
        if (fake().deltas.empty()) {
            return nullptr;
        }
        PlatformRef delta = fake().deltas.front();
        fake().deltas.pop_front();
        return delta;
    }

    static const PlatformObject* text(const PlatformObject* channel, const char* key) {
        // One counter for the four text getters below, so a test can see how often channel texts
        // are read. stateName() does not pass through here and is not counted.
        ++fake().calls.channelText;
        return channel->value(key);
    }
    static const PlatformObject* group(const PlatformObject* c) { return text(c, "Group"); }
    static const PlatformObject* subgroup(const PlatformObject* c) { return text(c, "SubGroup"); }
    static const PlatformObject* name(const PlatformObject* c) { return text(c, "Name"); }
    static const PlatformObject* unit(const PlatformObject* c) { return text(c, "Unit"); }

    static std::int32_t format(const PlatformObject* channel) {
        const PlatformObject* f = channel->value("Format");
        // A channel without a format reads as 0, which is neither of the formats that simple() and
        // state() write.
        return f == nullptr ? 0 : static_cast<std::int32_t>(*f->integer());
    }
    static std::int64_t value(const PlatformObject* channel, std::int32_t*) {
        const PlatformObject* v = channel->value("Value");
        return v == nullptr ? 0 : *v->integer();
    }
    static std::int32_t stateCount(const PlatformObject* channel) {
        // Checked before anything the channel says: the count grows by one on each call, so two
        // reads in a row never agree.
        if (fake().unstableStateCounts) {
            return ++fake().stateCountDrift_;
        }
        // A reported count wins over the list, even where it promises more states than there are.
        if (const PlatformObject* reported = channel->value("Count")) {
            return static_cast<std::int32_t>(*reported->integer());
        }
        const PlatformObject* states = channel->value("States");
        return states == nullptr ? 0 : static_cast<std::int32_t>(states->count());
    }
    static const PlatformObject* stateAt(const PlatformObject* channel, std::int32_t index) {
        const PlatformObject* states = channel->value("States");
        // The index is signed and would turn into a huge position when cast, so negative ones are
        // turned away first. The upper end is left to element().
        return states == nullptr || index < 0 ? nullptr
                                              : states->element(static_cast<std::size_t>(index));
    }
    static const PlatformObject* stateName(const PlatformObject* channel, std::int32_t index) {
        const PlatformObject* state = stateAt(channel, index);
        return state == nullptr ? nullptr : state->value("Name");
    }
    static std::int64_t residency(const PlatformObject* channel, std::int32_t index) {
        const PlatformObject* state = stateAt(channel, index);
        // An unknown state has a residency of 0; a known one must have the number, as states made
        // by state() do.
        return state == nullptr ? 0 : *state->value("Residency")->integer();
    }
};

IOReportFunctions FakeIOReport::functions() {
    // The entries are static functions, so the table itself does not depend on a fake, but the
    // calls that count or follow a script need one alive.
    IOReportFunctions f;
    f.copyChannelsInGroup = &FakeIOReportCalls::copyChannelsInGroup;
    f.mergeChannels = &FakeIOReportCalls::mergeChannels;
    f.createSubscription = &FakeIOReportCalls::createSubscription;
    f.createSamples = &FakeIOReportCalls::createSamples;
    f.createSamplesDelta = &FakeIOReportCalls::createSamplesDelta;
    f.channelGetGroup = &FakeIOReportCalls::group;
    f.channelGetSubGroup = &FakeIOReportCalls::subgroup;
    f.channelGetChannelName = &FakeIOReportCalls::name;
    f.channelGetUnitLabel = &FakeIOReportCalls::unit;
    f.channelGetFormat = &FakeIOReportCalls::format;
    f.simpleGetIntegerValue = &FakeIOReportCalls::value;
    f.stateGetCount = &FakeIOReportCalls::stateCount;
    f.stateGetNameForIndex = &FakeIOReportCalls::stateName;
    f.stateGetResidency = &FakeIOReportCalls::residency;
    return f;
}

}  // namespace quillmere::testing
