#include "Platform/Utf8.h"

namespace quillmere {

// Follows the well-formed byte table of Unicode: the accepted range of the
// second byte rules out overlong forms, surrogates and values above
// U+10FFFF. An ill-formed sequence is replaced once for its maximal prefix
// of a valid sequence (the W3C/Unicode "substitution of maximal subparts"
// practice); any other bad byte counts alone.
Utf8::Step Utf8::decodeFront(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char lead = b[0];
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t scalar = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return {0xFFFD, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) {
            return {0xFFFD, i, false};
        }
        const unsigned char byte = b[i];
        const bool inRange = i == 1 ? (byte >= low && byte <= high) : (byte & 0xC0) == 0x80;
        if (!inRange) {
            return {0xFFFD, i, false};
        }
        scalar = (scalar << 6) | (byte & 0x3F);
    }
    return {scalar, length, true};
}

namespace {

// The next ill-formed sequence at or after `from`: where it starts and how
// long it is; `start` is the size of the text when there is none. ASCII
// needs no decoding.
struct Flaw {
    std::size_t start;
    std::size_t length;
};

Flaw nextFlaw(std::string_view bytes, std::size_t from) {
    std::size_t i = from;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8::Step step = Utf8::decodeFront(bytes.substr(i));
        if (!step.valid) {
            return {i, step.length};
        }
        i += step.length;
    }
    return {bytes.size(), 0};
}

}  // namespace

void Utf8::repair(std::string_view bytes, std::string& out) {
    out.clear();
    // Valid runs are copied whole.
    std::size_t copied = 0;
    for (Flaw flaw = nextFlaw(bytes, 0); flaw.start < bytes.size();
         flaw = nextFlaw(bytes, copied)) {
        out.append(bytes.substr(copied, flaw.start - copied));
        out.append(replacementCharacter);
        copied = flaw.start + flaw.length;
    }
    out.append(bytes.substr(copied));
}

std::string Utf8::repaired(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    repair(bytes, out);
    return out;
}

bool Utf8::isValid(std::string_view bytes) {
    return nextFlaw(bytes, 0).start == bytes.size();
}

}  // namespace quillmere
