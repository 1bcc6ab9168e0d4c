/*
 * Subscribes to a set of IOReport channels and turns successive samples into flat tables of
 * differences. The channels come from the cache, from a fresh enumeration or from hand-made
 * descriptions, and each route ends in the same subscribe step. Each later sample is compared with
 * the stored baseline, and the delta is read through a remembered layout that is rebuilt when it
 * no longer fits. The channel list, the offsets and the value table describe one layout and must
 * change together. The baseline sample and its time form a pair in the same way.
 */
#include "Shims/IOReportSampler.h"

#include <string>

#include "Core/MonotonicClock.h"
#include "Shims/ShimError.h"
#include "Shims/ShimMessage.h"

namespace quillmere {
namespace {

// These numbers are the selectors that shimIOReportChannelText switches on, so the two must be
// changed together.
enum ChannelText { groupText = 0, subgroupText = 1, nameText = 2, unitText = 3 };

void requireLoaded(const IOReportLibrary& library) {
    char message[ShimMessage::capacity] = {};
    if (shimIOReportStatus(library, message, sizeof message) != 0) {
        throw ShimError("IOReport unavailable: " + ShimMessage::text(message, sizeof message));
    }
}

// The separator goes in front of each selector but the first, so an empty list leaves the text
// ending after "for ".
[[noreturn]] void throwNoChannels(const std::vector<IOReportSelector>& selectors) {
    std::string text = "No IOReport channels for ";
    for (std::size_t i = 0; i < selectors.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += selectors[i].description();
    }
    throw ShimError(text);
}

// The channels of `dictionary` whose names are in `names`, as a mutable copy
// of it; none when nothing is kept or the dictionary is not what it should be.
PlatformRef filterByName(const IOReportLibrary& library, const PlatformObject& dictionary,
                         const std::set<std::string>& names) {
    const std::size_t count = shimIOReportChannelCount(&dictionary);
    const PlatformObject* array = dictionary.value(ioReportChannelsKey);
    // The loop below uses one index both for the library's text lookup and for the array itself,
    // so both views must agree on the count.
    if (array == nullptr || !array->isArray() || array->count() != count) {
        return nullptr;
    }
    PlatformRef kept = PlatformObject::array();
    for (std::size_t i = 0; i < count; ++i) {
        const auto name =
            shimIOReportChannelText(library, &dictionary, static_cast<std::int64_t>(i), nameText);
        // The channel's name is trimmed before the lookup, so the wanted names must be given
        // without surrounding padding to match.
        if (name && names.contains(IOReportChannel::trimmed(*name))) {
            kept->append((*array->elements())[i]);
        }
    }
    if (kept->count() == 0) {
        return nullptr;
    }
    // Copying the whole dictionary and then replacing its array keeps the other keys that came
    // with the group.
    PlatformRef filtered = shimIOReportCopyMutableChannels(&dictionary);
    if (filtered == nullptr) {
        return nullptr;
    }
    filtered->setValue(std::string(ioReportChannelsKey), std::move(kept));
    return filtered;
}

// The channels of a selector list merged into one dictionary, or none.
PlatformRef enumerate(const IOReportLibrary& library,
                      const std::vector<IOReportSelector>& selectors) {
    PlatformRef result;
    for (const IOReportSelector& selector : selectors) {
        std::optional<std::string_view> subgroup;
        if (selector.subgroup) {
            subgroup = *selector.subgroup;
        }
        PlatformRef channels = shimIOReportCopyChannelsInGroup(library, selector.group, subgroup);
        if (channels == nullptr) {
            // A group that offers nothing is passed over. The result is null only when no selector
            // yields a channel.
            continue;
        }
        if (selector.channels) {
            channels = filterByName(library, *channels, *selector.channels);
            if (channels == nullptr) {
                continue;
            }
        }
        // The first dictionary found becomes the merge target and later ones are merged into it,
        // so a single selector needs no merge at all.
        if (result == nullptr) {
            result = std::move(channels);
        } else {
            shimIOReportMergeChannels(library, result.get(), channels.get());
        }
    }
    return result;
}

}  // namespace

IOReportSampler::IOReportSampler(const std::vector<IOReportSelector>& selectors,
                                 Environment environment)
    : environment_(std::move(environment)) {
    const IOReportLibrary& library = *environment_.library;
    // Comes before the cache is touched, so a library that failed to load is not recorded as a
    // list without channels.
    requireLoaded(library);
    IOReportChannelCache& cache = *environment_.cache;
    if (const auto entry = cache.lookup(selectors)) {
        // An entry with null channels records that an earlier enumeration found nothing; the same
        // error is raised again without asking the library.
        if (entry->channels == nullptr) {
            throwNoChannels(selectors);
        }
        // The cached copy is shared and immutable; each subscription gets
        // its own mutable one.
        const PlatformRef channels = shimIOReportCopyMutableChannels(entry->channels.get());
        if (channels == nullptr) {
            throwNoChannels(selectors);
        }
        subscribe(channels.get());
        return;
    }
    const PlatformRef channels = enumerate(library, selectors);
    if (channels == nullptr) {
        cache.store(selectors, {nullptr});
        throwNoChannels(selectors);
    }
    // If no immutable copy can be made, nothing is stored, but this sampler still subscribes with
    // the dictionary it has. The entry is stored before subscribing, so a failed subscription does
    // not discard the enumeration.
    if (PlatformRef frozen = shimIOReportCopyChannels(channels.get())) {
        cache.store(selectors, {std::move(frozen)});
    }
    subscribe(channels.get());
}

// The load check comes first, so with an unloaded library and an empty list the load error is the
// one reported.
IOReportSampler::IOReportSampler(const std::vector<IOReportHiddenChannel>& hidden,
                                 Environment environment)
    : environment_(std::move(environment)) {
    requireLoaded(*environment_.library);
    if (hidden.empty()) {
        throw ShimError("No hidden channels requested");
    }
    PlatformRef array = PlatformObject::array();
    for (const IOReportHiddenChannel& channel : hidden) {
        array->append(channel.dictionary());
    }
    // Wraps the descriptions under the same key that enumerated dictionaries use, so the subscribe
    // step needs no second form.
    const PlatformRef channels =
        PlatformObject::dictionary({{std::string(ioReportChannelsKey), std::move(array)}});
    subscribe(channels.get());
}

std::uint64_t IOReportSampler::now() const {
    return environment_.clock ? environment_.clock() : MonotonicClock::now();
}

void IOReportSampler::subscribe(PlatformObject* channels) {
    subscription_ = shimIOReportSubscribe(*environment_.library, channels);
    if (subscription_ == nullptr) {
        throw ShimError("IOReportCreateSubscription failed");
    }
}

// Sample and time move together; if only one did, the next delta would be reported with the wrong
// duration.
void IOReportSampler::moveBaseline(PlatformRef samples, std::uint64_t time) {
    previous_ = std::move(samples);
    previousTime_ = time;
}

// The caller must already have compared the channel counts, since the loop covers only the
// remembered channels and would not notice extra ones. The number of values is checked afterwards
// by the fill in sample.
bool IOReportSampler::layoutStillMatches(const PlatformObject* delta) const {
    // Equal counts are not enough: channels that were renamed or reordered
    // would keep the old names, and no parser above could tell. Names are
    // short texts, so comparing them costs no allocation.
    const IOReportLibrary& library = *environment_.library;
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        if (IOReportChannel::formatFromCode(shimIOReportChannelFormat(library, delta, index)) !=
            channels_[i].format) {
            return false;
        }
        const auto name = shimIOReportChannelText(library, delta, index, nameText);
        // Remembered names are stored trimmed with a missing text as "", so the new one gets the
        // same treatment before it is compared.
        if (IOReportChannel::trimmed(name.value_or("")) != channels_[i].name) {
            return false;
        }
    }
    return true;
}

// Builds the new list in a local and reads the offsets and total from it before moving it into the
// member.
void IOReportSampler::rebuildLayout(const PlatformObject* delta) {
    const IOReportLibrary& library = *environment_.library;
    const std::size_t count = shimIOReportChannelCount(delta);
    std::vector<IOReportChannel> channels;
    channels.reserve(count);
    const auto text = [&](std::int64_t index, int selector) {
        return IOReportChannel::trimmed(
            shimIOReportChannelText(library, delta, index, selector).value_or(""));
    };
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::int64_t>(i);
        IOReportChannel channel;
        channel.format =
            IOReportChannel::formatFromCode(shimIOReportChannelFormat(library, delta, index));
        if (channel.format == IOReportChannel::Format::state) {
            const std::int32_t states = shimIOReportStateCount(library, delta, index);
            channel.states.reserve(static_cast<std::size_t>(states));
            for (std::int32_t state = 0; state < states; ++state) {
                // A state without a name still gets an empty entry, so that state positions keep
                // matching the order of the residencies.
                channel.states.push_back(IOReportChannel::trimmed(
                    shimIOReportStateName(library, delta, index, state).value_or("")));
            }
        }
        channel.group = text(index, groupText);
        channel.subgroup = text(index, subgroupText);
        channel.name = text(index, nameText);
        channel.unit = text(index, unitText);
        channels.push_back(std::move(channel));
    }
    offsets_ = IOReportDelta::offsetsFor(channels);
    std::size_t total = 0;
    for (const IOReportChannel& channel : channels) {
        total += channel.valueCount();
    }
    channels_ = std::move(channels);
    // The size set here is the exact number the fill must write. For a channel of three states and
    // a simple one the fill writes 3 + 1 = 4 values, so four slots are needed.
    values_.assign(total, 0);
}

std::optional<IOReportDelta> IOReportSampler::sample() {
    // The time is read just before the sample on each call, so durations run between like points.
    const std::uint64_t time = now();
    PlatformRef samples = shimIOReportCreateSamples(*subscription_);
    if (samples == nullptr) {
        throw ShimError("IOReportCreateSamples failed");
    }
    if (previous_ == nullptr) {
        moveBaseline(std::move(samples), time);
        return std::nullopt;
    }
    const IOReportLibrary& library = *environment_.library;
    const PlatformRef delta =
        shimIOReportCreateSamplesDelta(library, previous_.get(), samples.get());
    // The baseline moves before the throw, so the next call measures from this sample and does not
    // retry the pair that failed.
    if (delta == nullptr) {
        moveBaseline(std::move(samples), time);
        throw ShimError("IOReportCreateSamplesDelta failed");
    }
    // Demands an exact count: -1 for too little room and a fill that comes out short both fail the
    // comparison.
    const auto filled = [&] {
        return shimIOReportFillValues(library, delta.get(), values_) ==
               static_cast<std::int64_t>(values_.size());
    };
    // The order matters: the count guards the layout check, and values are filled only once the
    // layout has matched. On the first delta the remembered layout is empty, so a delta with
    // channels goes straight to the rebuild.
    bool fits = shimIOReportChannelCount(delta.get()) == channels_.size() &&
                layoutStillMatches(delta.get()) && filled();
    if (!fits) {
        rebuildLayout(delta.get());
        // One more try with the fresh layout. It starts again at the first slot, so nothing from a
        // partial earlier fill remains.
        fits = filled();
    }
    if (!fits) {
        moveBaseline(std::move(samples), time);
        throw ShimError("IOReport delta did not match its channel layout");
    }
    // Built before the baseline moves, because the duration needs the old time. A clock that reads
    // 90 after 100 gives 0; the unsigned subtraction would wrap to 18446744073709551606.
    IOReportDelta result{channels_, offsets_, values_,
                         time >= previousTime_ ? time - previousTime_ : 0};
    moveBaseline(std::move(samples), time);
    return result;
}

}  // namespace quillmere
