#include "Shims/IOReportDelta.h"

namespace quillmere {

std::optional<std::int64_t> IOReportDelta::simpleValue(std::int64_t index) const {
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
    if (offset < 0 || static_cast<std::uint64_t>(offset) > values.size() ||
        length > values.size() - static_cast<std::size_t>(offset)) {
        return {};
    }
    return std::span<const std::int64_t>(values).subspan(static_cast<std::size_t>(offset), length);
}

std::optional<std::size_t> IOReportDelta::index(std::string_view channel,
                                                std::optional<std::string_view> group) const {
    for (std::size_t i = 0; i < channels.size(); ++i) {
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
        offsets.push_back(running);
        running += static_cast<std::int64_t>(channel.valueCount());
    }
    return offsets;
}

}  // namespace quillmere
