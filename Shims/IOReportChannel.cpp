/*
 * Describes one IOReport channel: how many values it contributes, how its texts are trimmed, and
 * how it is turned into JSON and back. The format drives most of this, arriving either as an
 * integer code from the library or as a raw text from JSON. Both JSON directions share the same
 * raw texts, so what is written can be read again.
 */
#include "Shims/IOReportChannel.h"

#include "Platform/StrictJSON.h"
#include "Platform/Utf8.h"

namespace quillmere {
namespace {

// Unicode's white space and line ends: the space separators (Zs), tab,
// the line ends U+000A to U+000D, U+0085 and the line and paragraph
// separators.
bool isWhiteSpace(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // The run of space separators ends at U+200A; the zero width space U+200B after it is
            // not white space and is kept.
            return c >= 0x2000 && c <= 0x200A;
    }
}

}  // namespace

// A state channel without state names contributes nothing. Offsets in a delta are sums of these
// counts, so a change here moves the position of all later channels' values.
std::size_t IOReportChannel::valueCount() const {
    switch (format) {
        case Format::simple:
            return 1;
        case Format::state:
            return states.size();
        case Format::other:
            return 0;
    }
    return 0;
}

IOReportChannel::Format IOReportChannel::formatFromCode(int code) {
    switch (code) {
        case 1:
            return Format::simple;
        case 2:
            return Format::state;
        default:
            return Format::other;
    }
}

std::string IOReportChannel::trimmed(std::string_view text) {
    // Find the first and last scalars that are not white space; ill-formed
    // bytes count as text and stay.
    std::size_t begin = text.size();
    // The starting pair, begin at the size and end at 0, means that no text has been found yet.
    std::size_t end = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const Utf8::Step step = Utf8::decodeFront(text.substr(position));
        if (!step.valid || !isWhiteSpace(step.scalar)) {
            if (begin == text.size()) {
                begin = position;
            }
            // The end moves on with each text scalar, so white space between words is kept. For "
            // mJ " begin becomes 1 and end finishes at 3, which gives "mJ".
            end = position + step.length;
        }
        // The loop relies on each step being at least one byte long, for ill-formed input too.
        position += step.length;
    }
    // Empty or all-blank text never moves the starting pair, so begin is not below end and the
    // result is empty.
    return begin >= end ? std::string() : std::string(text.substr(begin, end - begin));
}

std::string_view rawValue(IOReportChannel::Format format) {
    switch (format) {
        case IOReportChannel::Format::simple:
            return "simple";
        case IOReportChannel::Format::state:
            return "state";
        case IOReportChannel::Format::other:
            return "other";
    }
    return "other";
}

// Compares against rawValue instead of keeping a second list of texts. The match is exact, so
// "Simple" is not accepted. A new format must be added to this list as well, or its text will not
// decode.
std::optional<IOReportChannel::Format> parseIOReportChannelFormat(std::string_view raw) {
    for (const auto format : {IOReportChannel::Format::simple, IOReportChannel::Format::state,
                              IOReportChannel::Format::other}) {
        if (rawValue(format) == raw) {
            return format;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& j, const IOReportChannel& channel) {
    j = nlohmann::json::object();
    j["group"] = channel.group;
    j["subgroup"] = channel.subgroup;
    j["name"] = channel.name;
    j["unit"] = channel.unit;
    j["format"] = rawValue(channel.format);
    j["states"] = channel.states;
}

void from_json(const nlohmann::json& j, IOReportChannel& channel) {
    using namespace json_coding;
    requireObject(j, "an IOReport channel");
    channel.group = required<std::string>(j, "group");
    channel.subgroup = required<std::string>(j, "subgroup");
    channel.name = required<std::string>(j, "name");
    channel.unit = required<std::string>(j, "unit");
    const auto raw = required<std::string>(j, "format");
    // An unknown text is an error here, unlike an unknown integer code, which formatFromCode maps
    // to other.
    const auto format = parseIOReportChannelFormat(raw);
    if (!format) {
        throw DecodingError("\"format\": unknown IOReport channel format \"" + raw + "\"");
    }
    channel.format = *format;
    channel.states = required<std::vector<std::string>>(j, "states");
}

}  // namespace quillmere
