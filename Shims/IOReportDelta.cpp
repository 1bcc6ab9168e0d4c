/*
 * Gives access to a flattened sample difference, where one values array serves all channels and
 * offsets tell where each channel's run begins. The accessors check the index, the format and the
 * offset on each call, because the fields are public and can be set out of step. Decoding from
 * JSON is stricter and rejects a delta whose offsets or value count do not follow from its
 * channels.
 */
#include "Shims/IOReportDelta.h"

#include "Platform/StrictJSON.h"

namespace quillmere {

std::optional<std::int64_t> IOReportDelta::simpleValue(std::int64_t index) const {
    // The sign is tested before the cast, and the index is checked against both lists because they
    // can differ in length in a delta filled by hand.
    if (index < 0 || static_cast<std::uint64_t>(index) >= channels.size() ||
        static_cast<std::uint64_t>(index) >= offsets.size()) {
        return std::nullopt;
    }
    const auto i = static_cast<std::size_t>(index);
    if (channels[i].format != IOReportChannel::Format::simple) {
        return std::nullopt;
    }
    const std::int64_t offset = offsets[i];
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= values.size()) {
        return std::nullopt;
    }
    return values[static_cast<std::size_t>(offset)];
}

std::span<const std::int64_t> IOReportDelta::stateResidencies(std::int64_t index) const {
    if (index < 0 || static_cast<std::uint64_t>(index) >= channels.size() ||
        static_cast<std::uint64_t>(index) >= offsets.size()) {
        return {};
    }
    const auto i = static_cast<std::size_t>(index);
    if (channels[i].format != IOReportChannel::Format::state) {
        return {};
    }
    const std::int64_t offset = offsets[i];
    const std::size_t length = channels[i].states.size();
    // The length is compared with the room left after the offset, so no sum can overflow. With 5
    // values, offset 3 and 3 states, only 2 values remain and the result is empty.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > values.size() ||
        length > values.size() - static_cast<std::size_t>(offset)) {
        return {};
    }
    // The span points into values, so it is valid only while this delta lives and its values are
    // not resized or replaced.
    return std::span<const std::int64_t>(values).subspan(static_cast<std::size_t>(offset), length);
}

std::optional<std::size_t> IOReportDelta::index(std::string_view channel,
                                                std::optional<std::string_view> group) const {
    for (std::size_t i = 0; i < channels.size(); ++i) {
        // Without a group the name alone decides, so the earliest channel wins when several groups
        // use the same name.
        if (channels[i].name == channel && (!group || channels[i].group == *group)) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<std::int64_t> IOReportDelta::offsetsFor(const std::vector<IOReportChannel>& channels) {
    std::vector<std::int64_t> offsets;
    offsets.reserve(channels.size());
    std::int64_t running = 0;
    for (const IOReportChannel& channel : channels) {
        // The offset is recorded before the channel's own count is added. A simple channel, a
        // state channel with 3 states, one of another format and a simple one give 0, 1, 4, 4, so
        // a channel without values shares its offset with the next.
        offsets.push_back(running);
        running += static_cast<std::int64_t>(channel.valueCount());
    }
    return offsets;
}

// Channels decode through their own reader, found by this name.
static void fromJSON(const nlohmann::json& j, IOReportChannel& channel) {
    from_json(j, channel);
}

void to_json(nlohmann::json& j, const IOReportDelta& delta) {
    j = nlohmann::json::object();
    j["channels"] = delta.channels;
    j["offsets"] = delta.offsets;
    j["values"] = delta.values;
    j["intervalNanoseconds"] = delta.intervalNanoseconds;
}

void from_json(const nlohmann::json& j, IOReportDelta& delta) {
    using namespace json_coding;
    requireObject(j, "an IOReport delta");
    // Decoding fills a local value first, so a failure leaves the caller's delta as it was.
    IOReportDelta decoded;
    decoded.channels = required<std::vector<IOReportChannel>>(j, "channels");
    decoded.offsets = required<std::vector<std::int64_t>>(j, "offsets");
    decoded.values = required<std::vector<std::int64_t>>(j, "values");
    decoded.intervalNanoseconds = required<std::uint64_t>(j, "intervalNanoseconds");
    std::size_t total = 0;
    for (const IOReportChannel& channel : decoded.channels) {
        total += channel.valueCount();
    }
    // Offsets are recomputed from the channels and compared whole, which also catches an offsets
    // list of the wrong length.
    if (decoded.offsets != IOReportDelta::offsetsFor(decoded.channels) ||
        decoded.values.size() != total) {
        throw DecodingError("an IOReport delta whose values do not match its channels");
    }
    delta = std::move(decoded);
}

}  // namespace quillmere
