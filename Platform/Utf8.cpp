#include "Platform/Utf8.h"

namespace quillmere {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `i`, or 0 when it is invalid.
// Follows the well-formed byte table of Unicode: no overlong forms, no
// surrogates, nothing above U+10FFFF.
std::size_t validSequence(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        return 1;
    }
    const std::size_t left = s.size() - i;
    const auto inRange = [&](std::size_t k, unsigned char lo, unsigned char hi) {
        return byte(k) >= lo && byte(k) <= hi;
    };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        return left >= 2 && inRange(i + 1, 0x80, 0xBF) ? 2 : 0;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3) {
            return 0;
        }
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        return inRange(i + 1, lo, hi) && inRange(i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4) {
            return 0;
        }
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return inRange(i + 1, lo, hi) && inRange(i + 2, 0x80, 0xBF) && inRange(i + 3, 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

// How many bytes one replacement character stands for: a maximal prefix of a
// valid sequence counts once (the W3C/Unicode "substitution of maximal
// subparts" practice), any other bad byte counts alone.
std::size_t invalidRun(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        lo = b0 == 0xE0 ? 0xA0 : 0x80;
        hi = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        lo = b0 == 0xF0 ? 0x90 : 0x80;
        hi = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    std::size_t taken = 1;
    for (std::size_t k = 0; k < need && i + taken < s.size(); ++k) {
        const auto b = static_cast<unsigned char>(s[i + taken]);
        const unsigned char low = k == 0 ? lo : 0x80;
        const unsigned char high = k == 0 ? hi : 0xBF;
        if (b < low || b > high) {
            break;
        }
        ++taken;
    }
    return taken;
}

}  // namespace

void Utf8::repair(std::string_view bytes, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = validSequence(bytes, i);
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append(replacement);
            i += invalidRun(bytes, i);
        }
    }
}

std::string Utf8::repaired(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    repair(bytes, out);
    return out;
}

bool Utf8::isValid(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = validSequence(bytes, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace quillmere
