#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// A small tagged set of named numbers attached to an event. It exists only in
// valid form: `make` refuses anything the rules below do not allow, and so
// does reading it back from stored text, which is treated as untrusted.
//
// Rules: the tag and every key are 1 to 40 bytes of a-z, 0-9 and '-',
// starting with a-z; at most 16 values; every value finite.
class EventPayload {
public:
    using Values = std::map<std::string, double>;

    static constexpr std::size_t maximumNameLength = 40;
    static constexpr std::size_t maximumValueCount = 16;
    // Stored text longer than this cannot be a valid payload and is not parsed.
    static constexpr std::size_t maximumTextLength = 4096;

    static std::optional<EventPayload> make(std::string tag, Values values = {});
    // The payload read back from its stored text; nothing when the text is not
    // JSON of the stored shape or breaks a rule.
    static std::optional<EventPayload> fromJSON(std::string_view text);

    static bool isValidName(std::string_view name);

    const std::string& tag() const { return tag_; }
    const Values& values() const { return values_; }

    // The stored text: {"tag":"...","values":{...}} with sorted keys and no
    // whitespace; integral values below 1e15 in magnitude as integers, others
    // in their shortest round-trip form.
    std::string json() const;

    friend bool operator==(const EventPayload&, const EventPayload&) = default;

private:
    EventPayload(std::string tag, Values values)
        : tag_(std::move(tag)), values_(std::move(values)) {}

    std::string tag_;
    Values values_;
};

}  // namespace quillmere
