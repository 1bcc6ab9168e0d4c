#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Shims/IOReportChannel.h"

namespace quillmere {

// The difference of two IOReport samples, flattened: the channels in the
// order of the samples' channel array, each channel's first position in
// `values`, and the values themselves (one per simple channel, one
// residency per state of a state channel, none for other formats). A plain
// value, independent of the sampler that made it.
//
// Invariant: offsets[i] is the sum of valueCount() over the channels before
// i, and `values` holds exactly the sum over all channels.
struct IOReportDelta {
    std::vector<IOReportChannel> channels;
    std::vector<std::int64_t> offsets;
    std::vector<std::int64_t> values;
    std::uint64_t intervalNanoseconds = 0;

    // The value of a simple channel; none for another format, an index
    // outside the channels or an offset outside `values`.
    std::optional<std::int64_t> simpleValue(std::int64_t index) const;
    // The residencies of a state channel, one per state name; empty unless
    // the index is valid, the channel is a state channel and its whole run
    // lies inside `values`.
    std::span<const std::int64_t> stateResidencies(std::int64_t index) const;
    // The first channel of that name (and group, when one is given).
    std::optional<std::size_t> index(std::string_view channel,
                                     std::optional<std::string_view> group = std::nullopt) const;
    double intervalSeconds() const { return static_cast<double>(intervalNanoseconds) / 1e9; }

    // The offsets of a channel list by the invariant above.
    static std::vector<std::int64_t> offsetsFor(const std::vector<IOReportChannel>& channels);

    friend bool operator==(const IOReportDelta&, const IOReportDelta&) = default;
};

// JSON: an object keyed "channels", "offsets", "values" and
// "intervalNanoseconds". Decoding throws DecodingError, also for a delta
// whose offsets or value count break the invariant.
void to_json(nlohmann::json& j, const IOReportDelta& delta);
void from_json(const nlohmann::json& j, IOReportDelta& delta);

}  // namespace quillmere
