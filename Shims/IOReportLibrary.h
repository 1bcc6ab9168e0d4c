#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Shims/DynamicLibraryLoader.h"
#include "Shims/PlatformObject.h"
#include "Shims/ShimMessage.h"

namespace quillmere {

// The fourteen IOReport functions, in binding order, over our platform
// object model. `Copy` and `Create` results are owned by the caller; the
// channel getters give borrowed objects that live as long as the channel.
struct IOReportFunctions {
    PlatformRef (*copyChannelsInGroup)(const PlatformObject* group, const PlatformObject* subgroup,
                                       std::uint64_t, std::uint64_t, std::uint64_t) = nullptr;
    void (*mergeChannels)(PlatformObject* target, const PlatformObject* source,
                          const void* unused) = nullptr;
    PlatformRef (*createSubscription)(const void* unused, PlatformObject* channels,
                                      PlatformRef* subscribedChannels, std::uint64_t,
                                      const void* unused2) = nullptr;
    PlatformRef (*createSamples)(const PlatformObject* subscription,
                                 const PlatformObject* subscribedChannels,
                                 const void* unused) = nullptr;
    PlatformRef (*createSamplesDelta)(const PlatformObject* earlier, const PlatformObject* later,
                                      const void* unused) = nullptr;
    const PlatformObject* (*channelGetGroup)(const PlatformObject* channel) = nullptr;
    const PlatformObject* (*channelGetSubGroup)(const PlatformObject* channel) = nullptr;
    const PlatformObject* (*channelGetChannelName)(const PlatformObject* channel) = nullptr;
    const PlatformObject* (*channelGetUnitLabel)(const PlatformObject* channel) = nullptr;
    std::int32_t (*channelGetFormat)(const PlatformObject* channel) = nullptr;
    std::int64_t (*simpleGetIntegerValue)(const PlatformObject* channel,
                                          std::int32_t* unused) = nullptr;
    std::int32_t (*stateGetCount)(const PlatformObject* channel) = nullptr;
    const PlatformObject* (*stateGetNameForIndex)(const PlatformObject* channel,
                                                  std::int32_t index) = nullptr;
    std::int64_t (*stateGetResidency)(const PlatformObject* channel, std::int32_t index) = nullptr;
};

// The IOReport library, bound by name at run time. `shared` binds it on
// first use, once per process; the outcome is final and the library stays
// open. Status 0 is loaded, -1 the library could not be opened (the message
// is dlerror's text, or "dlopen failed" when it has none), -2 a symbol is
// missing ("missing symbol " and its name).
class IOReportLibrary {
public:
    static constexpr const char* path = "/usr/lib/libIOReport.dylib";

    static const IOReportLibrary& shared();

    static IOReportLibrary load(DynamicLibraryLoader& loader);
    // A library whose functions are already in hand (tests' fakes).
    static IOReportLibrary withFunctions(const IOReportFunctions& functions);

    int status() const { return status_; }
    bool isLoaded() const { return status_ == 0; }
    const char* message() const { return message_; }
    const IOReportFunctions& functions() const { return functions_; }

private:
    IOReportLibrary() = default;

    int status_ = -1;
    char message_[ShimMessage::capacity] = {};
    IOReportFunctions functions_;
};

// One IOReport subscription with the dictionary of channels it subscribed.
struct ShimIOReportSubscription;

struct ShimIOReportUnsubscriber {
    void operator()(ShimIOReportSubscription* subscription) const noexcept;
};
using ShimIOReportSubscriptionHandle =
    std::unique_ptr<ShimIOReportSubscription, ShimIOReportUnsubscriber>;

// The key of a channel dictionary's channel array.
inline constexpr std::string_view ioReportChannelsKey = "IOReportChannels";

// The IOReport calls. Those that need the library answer at once when it is
// not loaded: none, nothing, 0 or -1 as listed. A channel index selects an
// entry of the dictionary's "IOReportChannels" array; the channel is missing
// when the array is, when the index is outside it, or when the entry is no
// dictionary.

// The load status; when it is not 0, the load message is copied into a
// non-null `message` of capacity above 0.
int shimIOReportStatus(const IOReportLibrary& library, char* message, std::size_t capacity);
PlatformRef shimIOReportCopyChannelsInGroup(const IOReportLibrary& library, std::string_view group,
                                            std::optional<std::string_view> subgroup);
void shimIOReportMergeChannels(const IOReportLibrary& library, PlatformObject* target,
                               const PlatformObject* source);
// Deep copies of a channel dictionary: none unless it is a dictionary that
// is a property list. Immutable, or with mutable containers.
PlatformRef shimIOReportCopyChannels(const PlatformObject* channels);
PlatformRef shimIOReportCopyMutableChannels(const PlatformObject* channels);
// Succeeds only when the library gives both the subscription and the
// subscribed channels.
ShimIOReportSubscriptionHandle shimIOReportSubscribe(const IOReportLibrary& library,
                                                     PlatformObject* channels);
void shimIOReportUnsubscribe(ShimIOReportSubscription* subscription) noexcept;
PlatformRef shimIOReportCreateSamples(const ShimIOReportSubscription& subscription);
PlatformRef shimIOReportCreateSamplesDelta(const IOReportLibrary& library,
                                           const PlatformObject* earlier,
                                           const PlatformObject* later);
// The number of channels of a samples or channel dictionary; 0 without a
// channel array.
std::size_t shimIOReportChannelCount(const PlatformObject* dictionary);
// Selector 0 group, 1 subgroup, 2 channel name, 3 unit label. None for a
// missing channel; "" when the library gives no text or the selector is
// anything else (negative ones included).
std::optional<std::string> shimIOReportChannelText(const IOReportLibrary& library,
                                                   const PlatformObject* dictionary,
                                                   std::int64_t index, int selector);
// The format code (1 simple, 2 state); -1 for a missing channel.
std::int32_t shimIOReportChannelFormat(const IOReportLibrary& library,
                                       const PlatformObject* dictionary, std::int64_t index);
// The number of states of a state channel, else 0 (a negative count too).
std::int32_t shimIOReportStateCount(const IOReportLibrary& library,
                                    const PlatformObject* dictionary, std::int64_t index);
std::optional<std::string> shimIOReportStateName(const IOReportLibrary& library,
                                                 const PlatformObject* dictionary,
                                                 std::int64_t index, std::int64_t stateIndex);
// Flattens a samples or delta dictionary into `values` in channel order: a
// state channel gives its residencies, a simple one its value, others
// nothing. Gives the number written, 0 without channels, -1 as soon as the
// next channel would not fit (what was written stays).
std::int64_t shimIOReportFillValues(const IOReportLibrary& library, const PlatformObject* samples,
                                    std::span<std::int64_t> values);

}  // namespace quillmere
