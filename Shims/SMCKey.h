#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quillmere {

// A four-character SMC key, packed with the first character in the highest
// byte ("FNum" is 0x464E756D, "PSTR" is 0x50535452).
struct SMCKey {
    std::uint32_t code = 0;

    constexpr SMCKey() = default;
    constexpr explicit SMCKey(std::uint32_t packed) : code(packed) {}

    // A key written in the program: SMCKey key("PSTR") or SMCKey key = "TC0P".
    // A literal that is no valid key gives code 0 rather than failing, so a
    // table of keys never stops the program.
    template <std::size_t N>
    constexpr SMCKey(const char (&literal)[N])  // NOLINT: literals convert on purpose
        : code(N == 5 ? pack(std::string_view(literal, 4)).value_or(0) : 0) {}

    // The key of a text: none unless its UTF-8 form is exactly four bytes,
    // each below 0x80.
    static std::optional<SMCKey> parse(std::string_view text);

    // The four bytes of `code`, highest first, read as UTF-8 with invalid
    // sequences replaced (code 0 reads as four NUL characters).
    std::string description() const;

    friend constexpr bool operator==(SMCKey a, SMCKey b) { return a.code == b.code; }

private:
    static constexpr std::optional<std::uint32_t> pack(std::string_view text) {
        if (text.size() != 4) {
            return std::nullopt;
        }
        std::uint32_t packed = 0;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80) {
                return std::nullopt;
            }
            packed = (packed << 8) | byte;
        }
        return packed;
    }
};

// JSON: the key's text. A text that is no valid key fails with a
// DecodingError reading "bad SMC key".
void to_json(nlohmann::json& j, const SMCKey& key);
void from_json(const nlohmann::json& j, SMCKey& key);

}  // namespace quillmere

template <>
struct std::hash<quillmere::SMCKey> {
    std::size_t operator()(quillmere::SMCKey key) const noexcept {
        return std::hash<std::uint32_t>()(key.code);
    }
};
