/*
 * Picks an encoding by the exact type text, checks that enough bytes came, and assembles them by
 * shifts, so the integer results do not depend on the host's byte order.
 */
#include "Shims/SMCDecoder.h"

#include <bit>
#include <cmath>

namespace quillmere {

std::optional<double> SMCDecoder::decode(std::span<const std::uint8_t> bytes,
                                         std::string_view type) {
    // Capped at 4, so the n != 4 tests refuse only shorter input; six bytes pass on their first
    // four.
    const std::size_t n = bytes.size() < 4 ? bytes.size() : 4;
    const auto b = [&bytes](std::size_t i) { return static_cast<std::uint32_t>(bytes[i]); };
    const auto unsigned16 = [&] { return static_cast<std::uint16_t>(b(0) << 8 | b(1)); };

    if (type == "flt ") {
        if (n != 4) {
            return std::nullopt;
        }
        // The first byte is the lowest here: 00 00 80 3F becomes 0x3F800000, which is 1.0.
        const std::uint32_t bits = b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
        const float value = std::bit_cast<float>(bits);
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
        return static_cast<double>(value);
    }
    if (type == "ui8 " || type == "si8 ") {
        if (n < 1) {
            return std::nullopt;
        }
        return type == "ui8 " ? static_cast<double>(b(0))
                              : static_cast<double>(static_cast<std::int8_t>(bytes[0]));
    }
    if (type == "ui32") {
        if (n != 4) {
            return std::nullopt;
        }
        return static_cast<double>(b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3));
    }
    if (type == "ui16" || type == "si16" || type == "sp78" || type == "fpe2") {
        if (n < 2) {
            return std::nullopt;
        }
        const std::uint16_t raw = unsigned16();
        const auto signed16 = static_cast<double>(static_cast<std::int16_t>(raw));
        if (type == "ui16") {
            return static_cast<double>(raw);
        }
        if (type == "si16") {
            return signed16;
        }
        if (type == "sp78") {
            // Signed with eight fraction bits: 19 80 is 6528, giving 25.5, and FF 80 is -128,
            // giving -0.5.
            return signed16 / 256.0;
        }
        // What remains is "fpe2", unsigned with two fraction bits: 1F 40 is 8000, giving 2000.
        return static_cast<double>(raw) / 4.0;
    }
    return std::nullopt;
}

}  // namespace quillmere
