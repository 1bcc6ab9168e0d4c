#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// The key that signs the release feed: 32 raw Ed25519 bytes, given in the
// build as base64. Verification goes through OpenSSL and checks the exact
// bytes as they arrived, before anything reads them.
class Ed25519PublicKey {
public:
    static constexpr std::size_t keySize = 32;
    static constexpr std::size_t signatureSize = 64;

    // Nothing unless `text` is plain base64 (no spaces or line breaks) of
    // exactly 32 bytes.
    static std::optional<Ed25519PublicKey> fromBase64(std::string_view text);
    explicit Ed25519PublicKey(const std::array<std::uint8_t, keySize>& bytes) : bytes_(bytes) {}

    // Whether `signature` (64 raw bytes) signs `message` under this key. Any
    // other signature length is false.
    bool verifies(std::string_view message, std::string_view signature) const;

    const std::array<std::uint8_t, keySize>& bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, keySize> bytes_;
};

}  // namespace quillmere
