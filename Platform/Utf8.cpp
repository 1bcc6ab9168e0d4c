#include "Platform/Utf8.h"

namespace quillmere {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The sequence starting at `i`: how many bytes it takes and whether they
// form a whole valid character. Follows the well-formed byte table of
// Unicode (no overlong forms, no surrogates, nothing above U+10FFFF). An
// invalid sequence takes a maximal prefix of a valid one (the W3C/Unicode
// "substitution of maximal subparts" practice), else the bad byte alone, so
// one replacement character stands for it.
struct Sequence {
    std::size_t length = 1;
    bool valid = false;
};

Sequence sequenceAt(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        return {1, true};
    }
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
        return {1, false};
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
    return {taken, taken == need + 1};
}

}  // namespace

void Utf8::repair(std::string_view bytes, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Sequence sequence = sequenceAt(bytes, i);
        if (sequence.valid) {
            out.append(bytes.substr(i, sequence.length));
        } else {
            out.append(replacement);
        }
        i += sequence.length;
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
        const Sequence sequence = sequenceAt(bytes, i);
        if (!sequence.valid) {
            return false;
        }
        i += sequence.length;
    }
    return true;
}

}  // namespace quillmere
