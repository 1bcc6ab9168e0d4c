/*
 * Decodes, checks, repairs and encodes UTF-8. decodeFront does the strict work on one sequence;
 * isValid and repaired walk a string by removing the length it reports, which is at least 1 even
 * on failure, so their loops end. append goes the other way, from scalar to bytes.
 */
#include "Integration/UTF8.h"

namespace quillmere::utf8 {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

// Needs non-empty input, since the first byte is read at once; the loops below test for that
// before they call.
Step decodeFront(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    const unsigned char lead = b[0];
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t scalar = 0;
    // The accepted range of the second byte rules out overlong forms,
    // surrogates and values above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Leads C0 and C1 are left out because they could only spell values below 0x80, which fit in
    // one byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0F;
        // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 would spell the
        // surrogate U+D800.
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07;
        // F0 8F BF BF would spell U+FFFF, which fits in three bytes, and F4 90 80 80 would come to
        // 0x110000.
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return {0xFFFD, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= size) {
            return {0xFFFD, i, false};
        }
        const unsigned char byte = b[i];
        const bool inRange = i == 1 ? (byte >= low && byte <= high) : isContinuation(byte);
        if (!inRange) {
            // The offending byte is not counted, so it is decoded afresh: E2 82 41 gives one
            // failure of length 2 and then "A".
            return {0xFFFD, i, false};
        }
        // Six payload bits join per byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        scalar = (scalar << 6) | (byte & 0x3F);
    }
    return {scalar, length, true};
}

bool isValid(std::string_view bytes) {
    while (!bytes.empty()) {
        // A shortcut for ASCII, with the same outcome as decodeFront.
        if (static_cast<unsigned char>(bytes.front()) < 0x80) {
            bytes.remove_prefix(1);
            continue;
        }
        auto step = decodeFront(bytes);
        if (!step.valid) {
            return false;
        }
        bytes.remove_prefix(step.length);
    }
    return true;
}

std::string repaired(std::string_view bytes) {
    if (isValid(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() + 8);
    while (!bytes.empty()) {
        auto step = decodeFront(bytes);
        if (step.valid) {
            out.append(bytes.substr(0, step.length));
        } else {
            out.append(replacementCharacter);
        }
        bytes.remove_prefix(step.length);
    }
    return out;
}

// The scalar is not checked, so the caller must not pass a surrogate or a value above U+10FFFF.
// The branches hold 7, 11, 16 and 21 payload bits: 0x20AC takes the third and gives E2 82 AC.
void append(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

}  // namespace quillmere::utf8
