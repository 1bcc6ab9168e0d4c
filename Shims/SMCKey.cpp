/*
 * Converts keys between text and packed code, and carries them through JSON as text.
 */
#include "Shims/SMCKey.h"

#include "Platform/CodingError.h"
#include "Platform/StrictJSON.h"
#include "Platform/Utf8.h"

namespace quillmere {

std::optional<SMCKey> SMCKey::parse(std::string_view text) {
    const auto packed = pack(text);
    if (!packed) {
        return std::nullopt;
    }
    return SMCKey(*packed);
}

std::string SMCKey::description() const {
    // Each cast keeps the low eight bits: 0x464E756D >> 16 is 0x464E, leaving 0x4E, 'N'.
    const char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                           static_cast<char>(code >> 8), static_cast<char>(code)};
    // The length is explicit because the array has no terminator and may contain NULs.
    return Utf8::repaired(std::string_view(bytes, 4));
}

void to_json(nlohmann::json& j, const SMCKey& key) {
    j = key.description();
}

void from_json(const nlohmann::json& j, SMCKey& key) {
    std::string text;
    json_coding::fromJSON(j, text);
    const auto parsed = SMCKey::parse(text);
    if (!parsed) {
        throw DecodingError("bad SMC key");
    }
    key = *parsed;
}

}  // namespace quillmere
