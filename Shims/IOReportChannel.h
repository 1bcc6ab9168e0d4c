#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

// One IOReport channel as read from a sample or a channel list. The texts
// are trimmed of white space at both ends; a text the library does not give
// is empty.
struct IOReportChannel {
    // How a channel's values are shaped: one integer (the library's format
    // 1), one residency per state (format 2), or anything else, including
    // the -1 the loader gives for a missing channel.
    enum class Format { simple, state, other };

    std::string group;
    std::string subgroup;
    std::string name;
    std::string unit;  // for example "mJ" or "nJ"
    Format format = Format::other;
    std::vector<std::string> states;  // state names by index; empty unless `state`

    // The values the channel contributes to a delta: 1 for simple, one per
    // state, 0 otherwise.
    std::size_t valueCount() const;

    static Format formatFromCode(int code);

    // The text with every leading and trailing white-space character (space,
    // tab, line ends and the other white space of Unicode) removed.
    static std::string trimmed(std::string_view text);

    friend bool operator==(const IOReportChannel&, const IOReportChannel&) = default;
};

std::string_view rawValue(IOReportChannel::Format format);
std::optional<IOReportChannel::Format> parseIOReportChannelFormat(std::string_view raw);

// JSON: an object keyed "group", "subgroup", "name", "unit", "format" (its
// raw value) and "states". Decoding throws DecodingError; an unknown format
// fails.
void to_json(nlohmann::json& j, const IOReportChannel& channel);
void from_json(const nlohmann::json& j, IOReportChannel& channel);

}  // namespace quillmere
