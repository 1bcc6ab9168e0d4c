/*
 * Decodes a base64 Ed25519 public key and checks detached signatures with it through OpenSSL.
 * Input of the wrong shape and failures reported by OpenSSL end in nullopt or false, and the
 * OpenSSL objects are freed on each return path.
 */
#include "App/Shell/Ed25519PublicKey.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace quillmere {

namespace {

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '/';
}

}  // namespace

std::optional<Ed25519PublicKey> Ed25519PublicKey::fromBase64(std::string_view text) {
    // 32 bytes are 44 characters, the last one padding.
    if (text.size() != 44 || text[43] != '=') {
        return std::nullopt;
    }
    // EVP_DecodeBlock skips surrounding white space itself, so the alphabet is checked here first;
    // this also refuses a second '='.
    for (std::size_t i = 0; i < 43; ++i) {
        if (!isBase64Character(text[i])) {
            return std::nullopt;
        }
    }
    // 44 characters are 11 groups of four, each decoded to three bytes: 33, one more than the key.
    // The extra byte belongs to the padding and is left out of the copy.
    unsigned char decoded[33] = {};
    // EVP_DecodeBlock writes whole groups of three, padding included.
    const int length = EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length != 33) {
        return std::nullopt;
    }
    std::array<std::uint8_t, keySize> bytes{};
    std::copy(decoded, decoded + keySize, bytes.begin());
    return Ed25519PublicKey(bytes);
}

bool Ed25519PublicKey::verifies(std::string_view message, std::string_view signature) const {
    if (signature.size() != signatureSize) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes_.data(), bytes_.size()),
        &EVP_PKEY_free);
    if (!key) {
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing and takes the message in one call.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // Failures may be 0 or negative, so only 1 counts as a match.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

}  // namespace quillmere
