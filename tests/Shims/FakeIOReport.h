#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Shims/IOReportLibrary.h"

namespace quillmere::testing {

// Channel dictionaries in the shape the fake library reads: "Group",
// "SubGroup", "Name", "Unit", "Format" and the values ("Value" for a simple
// channel, "States" of {"Name", "Residency"} for a state channel). A text
// given as nullopt is left out, as a library that has none.
struct FakeChannel {
    static PlatformRef simple(std::optional<std::string> group, std::optional<std::string> subgroup,
                              std::optional<std::string> name, std::optional<std::string> unit,
                              std::int64_t value);
    static PlatformRef state(std::optional<std::string> group, std::optional<std::string> subgroup,
                             std::optional<std::string> name,
                             std::vector<std::pair<std::optional<std::string>, std::int64_t>> states,
                             std::optional<std::int32_t> reportedCount = std::nullopt);
    static PlatformRef other(std::string name, std::int32_t format = 3);
};

// {"IOReportChannels": [channels...]}
PlatformRef channelDictionary(std::vector<PlatformRef> channels);

// A stand-in for the IOReport library over plain dictionaries, one per test,
// reached by the function table through a static pointer.
class FakeIOReport {
public:
    FakeIOReport();
    ~FakeIOReport();
    FakeIOReport(const FakeIOReport&) = delete;
    FakeIOReport& operator=(const FakeIOReport&) = delete;

    static IOReportFunctions functions();
    IOReportLibrary library() const { return IOReportLibrary::withFunctions(functions()); }

    // What IOReportCopyChannelsInGroup gives per (group, subgroup or none).
    void addGroup(std::string group, std::optional<std::string> subgroup, PlatformRef channels) {
        groups_[{std::move(group), std::move(subgroup)}] = std::move(channels);
    }

    // Subscriptions: fail outright, or give a subscription without channels.
    bool subscriptionFails = false;
    bool subscribedChannelsMissing = false;
    // A library whose state counts grow by one on every call, so the layout
    // it describes never matches the values it then gives.
    bool unstableStateCounts = false;
    // Each IOReportCreateSamples fails while this is set.
    bool samplesFail = false;
    // What the next IOReportCreateSamplesDelta calls give, in order; a null
    // entry or an empty queue fails the call.
    std::deque<PlatformRef> deltas;

    struct Calls {
        int copyChannelsInGroup = 0;
        int mergeChannels = 0;
        int createSubscription = 0;
        int createSamples = 0;
        int createSamplesDelta = 0;
        int channelText = 0;  // getters of group, subgroup, name and unit
    };
    Calls calls;
    // The channel dictionary of the last subscription, and the subscription.
    PlatformRef subscribed;
    std::weak_ptr<PlatformObject> subscription;
    // The (earlier, later) samples of the last delta.
    std::pair<PlatformRef, PlatformRef> lastDeltaSamples;

private:
    friend struct FakeIOReportCalls;
    static FakeIOReport* current_;
    std::map<std::pair<std::string, std::optional<std::string>>, PlatformRef> groups_;
    std::int64_t sampleNumber_ = 0;
    std::int32_t stateCountDrift_ = 0;
};

}  // namespace quillmere::testing
