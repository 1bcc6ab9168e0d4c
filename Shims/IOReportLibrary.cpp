/*
 * Finds the IOReport functions by name in a dynamic library and puts guarded calls in front of
 * them. Loading fills a table of function pointers and a status, and the wrappers go by that
 * status before they use the table. Wrappers that read a channel first look it up by index in a
 * samples or channel dictionary, so a bad index or entry ends in a fixed answer and not in a
 * library call. A subscription keeps the address of its library together with the two objects that
 * sampling needs. Callers subscribe, take two samples, ask for their delta and then flatten that
 * into plain integers.
 */
#include "Shims/IOReportLibrary.h"

#include <fmt/format.h>

#include <new>

namespace quillmere {

// The library is held by bare address, so that object must stay alive and in place for as long as
// samples are taken through the subscription.
struct ShimIOReportSubscription {
    const IOReportLibrary* library;
    PlatformRef subscription;
    PlatformRef channels;
};

namespace {

// Writes the slot only when the symbol is found and the message only when it is not, so after a
// chain of successful calls the message buffer is still as it was.
template <class Function>
bool bind(DynamicLibraryLoader& loader, void* library, const char* name, Function& slot,
          char* message) {
    void* address = loader.symbol(library, name);
    if (address == nullptr) {
        ShimMessage::copy(fmt::format("missing symbol {}", name), message, ShimMessage::capacity);
        return false;
    }
    // The loader gives an untyped address; the cast takes its signature from the slot, so a wrong
    // declaration in IOReportFunctions would show up only when the function is called.
    slot = reinterpret_cast<Function>(address);
    return true;
}

// The result is borrowed from the dictionary and must not be used after the dictionary is
// released.
const PlatformObject* channelArray(const PlatformObject* dictionary) {
    if (dictionary == nullptr) {
        return nullptr;
    }
    const PlatformObject* channels = dictionary->value(ioReportChannelsKey);
    return channels != nullptr && channels->isArray() ? channels : nullptr;
}

// With three channels, indexes 0 to 2 pass while -1 and 3 give null. The sign is tested first
// because the count comparison is unsigned.
const PlatformObject* channelAt(const PlatformObject* dictionary, std::int64_t index) {
    const PlatformObject* channels = channelArray(dictionary);
    if (channels == nullptr || index < 0 || static_cast<std::uint64_t>(index) >= channels->count()) {
        return nullptr;
    }
    const PlatformObject* channel = channels->element(static_cast<std::size_t>(index));
    return channel != nullptr && channel->isDictionary() ? channel : nullptr;
}

// Format 2 marks a state channel. Other formats answer 0 without asking the library for a state
// count, and a negative count becomes 0 so that callers can use the result as a loop bound.
std::int32_t stateCountOf(const IOReportFunctions& f, const PlatformObject* channel) {
    if (f.channelGetFormat(channel) != 2) {
        return 0;
    }
    const std::int32_t count = f.stateGetCount(channel);
    return count < 0 ? 0 : count;
}

PlatformRef propertyListCopy(const PlatformObject* channels, bool mutableContainers) {
    if (channels == nullptr || !channels->isDictionary()) {
        return nullptr;
    }
    PlatformRef copy = channels->propertyListCopy(mutableContainers);
    return copy != nullptr && copy->isDictionary() ? copy : nullptr;
}

}  // namespace

// Initialisation of a local static runs once even when several threads arrive together, and the
// others wait for it. A failed load is kept just like a successful one.
const IOReportLibrary& IOReportLibrary::shared() {
    static const IOReportLibrary library = load(DynamicLibraryLoader::system());
    return library;
}

IOReportLibrary IOReportLibrary::load(DynamicLibraryLoader& loader) {
    IOReportLibrary library;
    void* handle = loader.open(path);
    if (handle == nullptr) {
        // The error text may be null, hence the fixed fallback.
        const char* error = loader.lastError();
        ShimMessage::copy(error != nullptr ? error : "dlopen failed", library.message_,
                          ShimMessage::capacity);
        library.status_ = -1;
        return library;
    }
    IOReportFunctions& f = library.functions_;
    // Points into the local object's own buffer. The buffer is an array member, so its text
    // travels with the returned value.
    char* m = library.message_;
    // The chain stops at the first missing symbol, so the message names that one and later symbols
    // are not looked up.
    const bool all =
        bind(loader, handle, "IOReportCopyChannelsInGroup", f.copyChannelsInGroup, m) &&
        bind(loader, handle, "IOReportMergeChannels", f.mergeChannels, m) &&
        bind(loader, handle, "IOReportCreateSubscription", f.createSubscription, m) &&
        bind(loader, handle, "IOReportCreateSamples", f.createSamples, m) &&
        bind(loader, handle, "IOReportCreateSamplesDelta", f.createSamplesDelta, m) &&
        bind(loader, handle, "IOReportChannelGetGroup", f.channelGetGroup, m) &&
        bind(loader, handle, "IOReportChannelGetSubGroup", f.channelGetSubGroup, m) &&
        bind(loader, handle, "IOReportChannelGetChannelName", f.channelGetChannelName, m) &&
        bind(loader, handle, "IOReportChannelGetUnitLabel", f.channelGetUnitLabel, m) &&
        bind(loader, handle, "IOReportChannelGetFormat", f.channelGetFormat, m) &&
        bind(loader, handle, "IOReportSimpleGetIntegerValue", f.simpleGetIntegerValue, m) &&
        bind(loader, handle, "IOReportStateGetCount", f.stateGetCount, m) &&
        bind(loader, handle, "IOReportStateGetNameForIndex", f.stateGetNameForIndex, m) &&
        bind(loader, handle, "IOReportStateGetResidency", f.stateGetResidency, m);
    // After -2 the slots bound before the missing symbol stay filled. Callers must therefore go by
    // the status and not by whether a slot is null.
    library.status_ = all ? 0 : -2;
    return library;
}

// The slots are taken as they are and the status becomes 0 without a look at them, so each
// function that a caller will reach must be set.
IOReportLibrary IOReportLibrary::withFunctions(const IOReportFunctions& functions) {
    IOReportLibrary library;
    library.functions_ = functions;
    library.status_ = 0;
    return library;
}

// The handle's deleter ends in the same function as a manual call. Code that calls
// shimIOReportUnsubscribe itself must first take the pointer out of the handle with release(), or
// it would be deleted twice.
void ShimIOReportUnsubscriber::operator()(ShimIOReportSubscription* subscription) const noexcept {
    shimIOReportUnsubscribe(subscription);
}

// With status 0 the buffer is not written, so a caller that reads it regardless must have
// initialised it.
int shimIOReportStatus(const IOReportLibrary& library, char* message, std::size_t capacity) {
    if (library.status() != 0) {
        ShimMessage::copy(library.message(), message, capacity);
    }
    return library.status();
}

PlatformRef shimIOReportCopyChannelsInGroup(const IOReportLibrary& library, std::string_view group,
                                            std::optional<std::string_view> subgroup) {
    if (!library.isLoaded()) {
        return nullptr;
    }
    // Both texts stay in locals because the library call gets only raw pointers to them. An absent
    // subgroup is passed as null, which is different from an empty string.
    const PlatformRef groupText = PlatformObject::string(std::string(group));
    const PlatformRef subgroupText =
        subgroup ? PlatformObject::string(std::string(*subgroup)) : nullptr;
    return library.functions().copyChannelsInGroup(groupText.get(), subgroupText.get(), 0, 0, 0);
}

void shimIOReportMergeChannels(const IOReportLibrary& library, PlatformObject* target,
                               const PlatformObject* source) {
    if (!library.isLoaded()) {
        return;
    }
    library.functions().mergeChannels(target, source, nullptr);
}

PlatformRef shimIOReportCopyChannels(const PlatformObject* channels) {
    return propertyListCopy(channels, false);
}

PlatformRef shimIOReportCopyMutableChannels(const PlatformObject* channels) {
    return propertyListCopy(channels, true);
}

ShimIOReportSubscriptionHandle shimIOReportSubscribe(const IOReportLibrary& library,
                                                     PlatformObject* channels) {
    if (!library.isLoaded()) {
        return nullptr;
    }
    // Filled by the library through the out parameter. Sampling later uses this dictionary, not
    // the one the caller passed in.
    PlatformRef subscribed;
    PlatformRef subscription =
        library.functions().createSubscription(nullptr, channels, &subscribed, 0, nullptr);
    if (subscription == nullptr || subscribed == nullptr) {
        return nullptr;  // whichever exists is released here
    }
    // If the allocation gives null, the initialiser does not run, so both references are still in
    // the locals and are released on return; the caller then gets an empty handle.
    auto* handle = new (std::nothrow)
        ShimIOReportSubscription{&library, std::move(subscription), std::move(subscribed)};
    return ShimIOReportSubscriptionHandle(handle);
}

void shimIOReportUnsubscribe(ShimIOReportSubscription* subscription) noexcept {
    if (subscription == nullptr) {
        return;
    }
    // The explicit resets fix the order: subscription first, then channels. Plain destruction
    // would release the members in reverse order of declaration, channels first.
    subscription->subscription.reset();
    subscription->channels.reset();
    delete subscription;
}

// Needs no load check, since a subscription is created only by shimIOReportSubscribe, which
// refuses a library that is not loaded.
PlatformRef shimIOReportCreateSamples(const ShimIOReportSubscription& subscription) {
    return subscription.library->functions().createSamples(
        subscription.subscription.get(), subscription.channels.get(), nullptr);
}

PlatformRef shimIOReportCreateSamplesDelta(const IOReportLibrary& library,
                                           const PlatformObject* earlier,
                                           const PlatformObject* later) {
    if (!library.isLoaded()) {
        return nullptr;
    }
    return library.functions().createSamplesDelta(earlier, later, nullptr);
}

// Counts raw array entries, including ones that are no dictionary, which shimIOReportFillValues
// skips.
std::size_t shimIOReportChannelCount(const PlatformObject* dictionary) {
    const PlatformObject* channels = channelArray(dictionary);
    return channels == nullptr ? 0 : channels->count();
}

std::optional<std::string> shimIOReportChannelText(const IOReportLibrary& library,
                                                   const PlatformObject* dictionary,
                                                   std::int64_t index, int selector) {
    if (!library.isLoaded()) {
        return std::nullopt;
    }
    const PlatformObject* channel = channelAt(dictionary, index);
    if (channel == nullptr) {
        return std::nullopt;
    }
    const IOReportFunctions& f = library.functions();
    const PlatformObject* text = nullptr;
    switch (selector) {
        case 0:
            text = f.channelGetGroup(channel);
            break;
        case 1:
            text = f.channelGetSubGroup(channel);
            break;
        case 2:
            text = f.channelGetChannelName(channel);
            break;
        case 3:
            text = f.channelGetUnitLabel(channel);
            break;
        default:
            break;  // no such text: an empty one, never a slot outside the four
    }
    // Past this point the channel exists, so a lack of text gives an empty string; none is kept
    // for a missing channel or library.
    if (text == nullptr || text->text() == nullptr) {
        return std::string();
    }
    return *text->text();
}

std::int32_t shimIOReportChannelFormat(const IOReportLibrary& library,
                                       const PlatformObject* dictionary, std::int64_t index) {
    if (!library.isLoaded()) {
        return -1;
    }
    const PlatformObject* channel = channelAt(dictionary, index);
    return channel == nullptr ? -1 : library.functions().channelGetFormat(channel);
}

std::int32_t shimIOReportStateCount(const IOReportLibrary& library,
                                    const PlatformObject* dictionary, std::int64_t index) {
    if (!library.isLoaded()) {
        return 0;
    }
    const PlatformObject* channel = channelAt(dictionary, index);
    return channel == nullptr ? 0 : stateCountOf(library.functions(), channel);
}

std::optional<std::string> shimIOReportStateName(const IOReportLibrary& library,
                                                 const PlatformObject* dictionary,
                                                 std::int64_t index, std::int64_t stateIndex) {
    if (!library.isLoaded()) {
        return std::nullopt;
    }
    const PlatformObject* channel = channelAt(dictionary, index);
    if (channel == nullptr) {
        return std::nullopt;
    }
    const IOReportFunctions& f = library.functions();
    // The range is checked on the 64-bit index before it is narrowed. Otherwise 4294967296 would
    // become 0 and give the first state's name. A channel that is not a state channel has count 0,
    // so each index is refused.
    if (stateIndex < 0 || stateIndex >= stateCountOf(f, channel)) {
        return std::nullopt;
    }
    const PlatformObject* name = f.stateGetNameForIndex(channel, static_cast<std::int32_t>(stateIndex));
    // Unlike shimIOReportChannelText, a state without text gives none and not an empty string.
    if (name == nullptr || name->text() == nullptr) {
        return std::nullopt;
    }
    return *name->text();
}

std::int64_t shimIOReportFillValues(const IOReportLibrary& library, const PlatformObject* samples,
                                    std::span<std::int64_t> values) {
    const PlatformObject* channels = channelArray(samples);
    if (channels == nullptr || !library.isLoaded() || channels->count() < 1) {
        return 0;
    }
    const IOReportFunctions& f = library.functions();
    std::size_t written = 0;
    for (const PlatformRef& entry : *channels->elements()) {
        const PlatformObject* channel = entry.get();
        if (channel == nullptr || !channel->isDictionary()) {
            continue;
        }
        const std::int32_t format = f.channelGetFormat(channel);
        if (format == 2) {
            const std::int32_t reported = f.stateGetCount(channel);
            const std::size_t states = reported < 0 ? 0 : static_cast<std::size_t>(reported);
            // The written count never exceeds the size, so the subtraction cannot wrap. With five
            // slots and three written, a channel of three states needs more than the two left and
            // gives -1. Checking before the loop means a channel is written whole or not at all.
            if (states > values.size() - written) {
                return -1;
            }
            for (std::size_t state = 0; state < states; ++state) {
                values[written++] = f.stateGetResidency(channel, static_cast<std::int32_t>(state));
            }
        } else if (format == 1) {
            // A simple channel takes one slot. Channels of other formats take none, so callers
            // cannot derive a value's position from the channel index alone.
            if (written == values.size()) {
                return -1;
            }
            values[written++] = f.simpleGetIntegerValue(channel, nullptr);
        }
    }
    return static_cast<std::int64_t>(written);
}

}  // namespace quillmere
