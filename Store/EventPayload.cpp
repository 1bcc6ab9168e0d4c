#include "Store/EventPayload.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

#include "Platform/StrictJSON.h"

namespace quillmere {

bool EventPayload::isValidName(std::string_view name) {
    if (name.empty() || name.size() > maximumNameLength) {
        return false;
    }
    if (name.front() < 'a' || name.front() > 'z') {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::optional<EventPayload> EventPayload::make(std::string tag, Values values) {
    if (!isValidName(tag) || values.size() > maximumValueCount) {
        return std::nullopt;
    }
    for (const auto& [key, value] : values) {
        if (!isValidName(key) || !std::isfinite(value)) {
            return std::nullopt;
        }
    }
    return EventPayload(std::move(tag), std::move(values));
}

std::string EventPayload::json() const {
    // Tag and keys need no escaping: validation admits only a-z, 0-9 and '-'.
    // std::map keeps the keys in byte order.
    fmt::memory_buffer out;
    fmt::format_to(std::back_inserter(out), R"({{"tag":"{}","values":{{)", tag_);
    bool first = true;
    for (const auto& [key, value] : values_) {
        if (!first) {
            out.push_back(',');
        }
        first = false;
        fmt::format_to(std::back_inserter(out), R"("{}":)", key);
        if (value == std::round(value) && std::fabs(value) < 1e15) {
            // Minus zero prints as 0.
            fmt::format_to(std::back_inserter(out), "{}", static_cast<std::int64_t>(value));
        } else {
            // fmt prints the shortest text that reads back as the same double.
            fmt::format_to(std::back_inserter(out), "{}", value);
        }
    }
    out.append(std::string_view("}}"));
    return fmt::to_string(out);
}

std::optional<EventPayload> EventPayload::fromJSON(std::string_view text) {
    if (text.size() > maximumTextLength) {
        return std::nullopt;
    }
    // The shared strict parser: invalid JSON, invalid UTF-8 in a string and
    // a NUL byte anywhere (which the JSON library alone would take for the
    // end of the text) all fail.
    json_coding::Json document;
    try {
        document = json_coding::parse(text);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    if (!document.is_object()) {
        return std::nullopt;
    }
    const auto tag = document.find("tag");
    if (tag == document.end() || !tag->is_string()) {
        return std::nullopt;
    }
    Values values;
    const auto members = document.find("values");
    if (members != document.end() && members->is_object()) {
        if (members->size() > maximumValueCount) {
            return std::nullopt;
        }
        for (const auto& [key, value] : members->items()) {
            double number = 0;
            if (value.is_boolean()) {
                number = value.get<bool>() ? 1 : 0;
            } else if (value.is_number()) {
                number = value.get<double>();
            } else {
                return std::nullopt;
            }
            values[key] = number;
        }
    }
    return make(tag->get<std::string>(), std::move(values));
}

}  // namespace quillmere
