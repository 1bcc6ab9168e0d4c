/*
 * Turns the state residencies of one report interval into a GPU sample. The selectors name the
 * channels to subscribe to, layout finds their positions and state meanings once, and parse
 * applies that layout to each delta. A layout holds indices, so it fits only deltas whose channels
 * have the same order as the list it was built from. The GPU channel is essential; the thermal and
 * neural engine parts are optional.
 */
#include "Providers/GPUParser.h"

#include <algorithm>
#include <limits>

namespace quillmere {

namespace {

// Returns a position, not a pointer, because the delta's residencies are looked up by channel
// number.
std::optional<std::size_t> firstChannel(const std::vector<IOReportChannel>& channels,
                                        auto&& matches) {
    const auto found = std::find_if(channels.begin(), channels.end(), matches);
    if (found == channels.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - channels.begin());
}

std::optional<std::size_t> stateNamed(const IOReportChannel& channel, std::string_view name) {
    const auto found = std::find(channel.states.begin(), channel.states.end(), name);
    if (found == channel.states.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - channel.states.begin());
}

// The sum of the residencies that are 0 or more, saturating.
std::uint64_t total(std::span<const std::int64_t> residencies) {
    std::uint64_t sum = 0;
    for (const std::int64_t r : residencies) {
        if (r < 0) {
            continue;
        }
        const auto value = static_cast<std::uint64_t>(r);
        // The test comes before the addition, since an unsigned sum that had already wrapped would
        // look like a small, valid total.
        sum = sum > std::numeric_limits<std::uint64_t>::max() - value
                  ? std::numeric_limits<std::uint64_t>::max()
                  : sum + value;
    }
    return sum;
}

std::optional<std::int64_t> residencyOf(std::span<const std::int64_t> residencies,
                                        std::optional<std::size_t> state) {
    // A channel without the wanted state gives nothing, which the callers can tell apart from a
    // residency of zero.
    if (!state) {
        return std::nullopt;
    }
    return IOReportMath::value(static_cast<std::int64_t>(*state), residencies);
}

// part ÷ whole with the part clamped to 0...whole.
double clampedShare(std::int64_t part, std::uint64_t whole) {
    // The whole must not be zero, which parse ensures by requiring a sum of at least 1. A part of
    // 30 in 120 gives 0.25.
    const double x = std::clamp(static_cast<double>(part), 0.0, static_cast<double>(whole));
    return x / static_cast<double>(whole);
}

}  // namespace

const std::vector<IOReportSelector>& GPUParser::selectors() {
    // The GPU entry names no subgroup, so layout checks the subgroup itself when it picks those
    // two channels.
    static const std::vector<IOReportSelector> list = {
        {"GPU Stats", std::nullopt, std::set<std::string>{"GPUPH", "GPU_CLTM"}},
        {"SoC Stats", std::string("Cluster Power States"), std::set<std::string>{"ANE0"}},
    };
    return list;
}

GPUParser::Layout GPUParser::layout(const std::vector<IOReportChannel>& channels,
                                    std::span<const double> gpuTable) {
    Layout layout;
    // max_element on an empty table would return the end iterator, which must not be dereferenced.
    if (!gpuTable.empty()) {
        const double largest = *std::max_element(gpuTable.begin(), gpuTable.end());
        // A table holding only zeros gives no usable maximum, so the field stays unset.
        if (largest > 0) {
            layout.maxFrequencyMHz = largest;
        }
    }
    using Format = IOReportChannel::Format;
    layout.gpu = firstChannel(channels, [](const IOReportChannel& c) {
        return c.name == "GPUPH" && c.subgroup == "GPU Performance States" &&
               c.format == Format::state;
    });
    // State meanings depend only on the channel's state names and the table, so they are worked
    // out here and not again for every delta.
    if (layout.gpu) {
        layout.gpuStates = IOReportMath::meanings(channels[*layout.gpu].states, gpuTable);
    }
    if (const auto thermal = firstChannel(channels, [](const IOReportChannel& c) {
            return c.name == "GPU_CLTM" && c.subgroup == "CLTM-induced GPU Performance States" &&
                   c.format == Format::state;
        })) {
        // The channel is kept even when the state is not found; parse then treats the interval as
        // free of limits.
        layout.thermal = Layout::StateChannel{*thermal, stateNamed(channels[*thermal], "NO_CLTM")};
    }
    if (const auto ane = firstChannel(channels, [](const IOReportChannel& c) {
            return c.name == "ANE0" && c.group == "SoC Stats";
        })) {
        layout.neuralEngine = Layout::StateChannel{*ane, stateNamed(channels[*ane], "ACT")};
    }
    return layout;
}

std::optional<GPUSample> GPUParser::parse(const IOReportDelta& delta, const Layout& layout) {
    // Without the GPU channel there is no sample at all, even if the other channels were found.
    if (!layout.gpu) {
        return std::nullopt;
    }
    const auto residency = IOReportMath::residency(
        layout.gpuStates, delta.stateResidencies(static_cast<std::int64_t>(*layout.gpu)));

    GPUSample sample;
    sample.frequencyMHz = residency.averageMHz;
    sample.maxFrequencyMHz = layout.maxFrequencyMHz;
    sample.activeResidency = residency.activeFraction;

    if (layout.thermal) {
        const auto run = delta.stateResidencies(static_cast<std::int64_t>(layout.thermal->channel));
        const std::uint64_t sum = total(run);
        // An interval with no recorded residency is skipped, which also avoids dividing by zero.
        if (sum >= 1) {
            // Without a "NO_CLTM" state the whole interval counts as free.
            const double whole = static_cast<double>(sum);
            const auto free = residencyOf(run, layout.thermal->state);
            const double freeTime =
                free ? std::clamp(static_cast<double>(*free), 0.0, whole) : whole;
            // The limited share is what the free state leaves over: 75 free out of 100 gives 0.25.
            sample.thermalLimitedFraction = (whole - freeTime) / whole;
        }
    }

    // Unlike the thermal part, a missing "ACT" state means no figure here, because nothing could
    // then be counted as busy.
    if (layout.neuralEngine && layout.neuralEngine->state) {
        const auto run =
            delta.stateResidencies(static_cast<std::int64_t>(layout.neuralEngine->channel));
        const std::uint64_t sum = total(run);
        const auto busy = residencyOf(run, layout.neuralEngine->state);
        if (busy && sum >= 1) {
            sample.neuralEngineActive = clampedShare(*busy, sum);
        }
    }
    return sample;
}

std::optional<GPUSample> GPUParser::parse(const IOReportDelta& delta,
                                          std::span<const double> gpuTable) {
    // Rebuilds the layout from the delta's own channels, so the indices always fit; callers with
    // many deltas can build it once and use the other overload.
    return parse(delta, layout(delta.channels, gpuTable));
}

}  // namespace quillmere
