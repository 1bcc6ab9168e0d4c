#include "Store/ProcessActivity.h"

#include <cmath>
#include <vector>

namespace quillmere {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes UTF-8, turning every byte that cannot start a sequence, and every
// broken or overlong sequence, into U+FFFD.
std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t scalar = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, scalar = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, scalar = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, scalar = lead & 0x07, minimum = 0x10000;
        } else {
            out.push_back(replacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool valid = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            scalar = (scalar << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        if (!valid || scalar < minimum || scalar > 0x10FFFF ||
            (scalar >= 0xD800 && scalar <= 0xDFFF)) {
            out.push_back(replacement);
            i = j;
            continue;
        }
        out.push_back(scalar);
        i = j;
    }
    return out;
}

void encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// White space and newlines: the separators of Unicode category Z plus the
// control characters tab through carriage return and next-line.
bool isWhitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Scalars that attach to the character before them: combining marks of the
// general-purpose blocks, variation selectors, joiners, emoji modifiers and
// tag characters. Without the full Unicode tables this is an approximation
// that covers what process names carry in practice.
bool extendsCluster(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) ||
           (c >= 0x0591 && c <= 0x05BD) || (c >= 0x0610 && c <= 0x061A) ||
           (c >= 0x064B && c <= 0x065F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || c == 0x200C || c == 0x200D ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// The number of scalars that make up the first `limit` clusters.
std::size_t scalarsInClusters(const std::vector<char32_t>& scalars, std::size_t first,
                              std::size_t last, std::size_t limit) {
    std::size_t clusters = 0;
    std::size_t i = first;
    while (i < last) {
        if (clusters == limit) {
            break;
        }
        ++clusters;
        const char32_t c = scalars[i++];
        if (c == '\r' && i < last && scalars[i] == '\n') {
            ++i;
            continue;
        }
        if (isRegionalIndicator(c) && i < last && isRegionalIndicator(scalars[i])) {
            ++i;
        }
        while (i < last && extendsCluster(scalars[i])) {
            // A zero-width joiner also pulls in the character after it.
            const bool joiner = scalars[i] == 0x200D;
            ++i;
            if (joiner && i < last) {
                ++i;
            }
        }
    }
    return i - first;
}

float nonNegativeFinite(float value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

}  // namespace

std::optional<ProcessActivity> ProcessActivity::make(std::string_view name, float cpu, float watts,
                                                     std::uint64_t footprint) {
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    const auto scalars = decode(name);
    std::size_t first = 0;
    std::size_t last = scalars.size();
    while (first < last && isWhitespace(scalars[first])) {
        ++first;
    }
    while (last > first && isWhitespace(scalars[last - 1])) {
        --last;
    }
    if (first == last) {
        return std::nullopt;
    }
    const std::size_t kept = scalarsInClusters(scalars, first, last, maximumNameLength);
    std::string normalised;
    normalised.reserve(kept);
    for (std::size_t i = first; i < first + kept; ++i) {
        encode(scalars[i], normalised);
    }
    return ProcessActivity{std::move(normalised), nonNegativeFinite(cpu), nonNegativeFinite(watts),
                           footprint};
}

}  // namespace quillmere
