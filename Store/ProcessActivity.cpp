#include "Store/ProcessActivity.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <cmath>
#include <memory>

#include "Platform/Utf8.h"

namespace quillmere {
namespace {

// White space and newlines: the separators of Unicode category Z plus the
// control characters tab through carriage return and next-line.
bool isWhitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// `text` (valid UTF-8) without white space at either end.
std::string_view trimmed(std::string_view text) {
    while (!text.empty()) {
        const Utf8::Step step = Utf8::decodeFront(text);
        if (!isWhitespace(step.scalar)) {
            break;
        }
        text.remove_prefix(step.length);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && isContinuationByte(text[start])) {
            --start;
        }
        if (!isWhitespace(Utf8::decodeFront(text.substr(start)).scalar)) {
            break;
        }
        text.remove_suffix(text.size() - start);
    }
    return text;
}

std::size_t scalarCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        count += isContinuationByte(byte) ? 0 : 1;
    }
    return count;
}

// The first `limit` scalars of `text` (valid UTF-8).
std::string_view firstScalars(std::string_view text, std::size_t limit) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < limit && i < text.size(); ++n) {
        i += Utf8::decodeFront(text.substr(i)).length;
    }
    return text.substr(0, i);
}

// The first `limit` user-perceived characters (extended grapheme clusters)
// of `text` (valid UTF-8), by ICU's character boundaries.
std::string_view firstCharacters(std::string_view text, std::size_t limit) {
    // A cluster holds at least one scalar, so a text of no more scalars than
    // the limit is whole; most names are, and need no break iterator.
    if (scalarCount(text) <= limit) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    // One iterator per thread: making one loads its rules each time.
    thread_local const std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!characters) {
        // ICU without its data: no cluster is cut through its first scalar.
        return firstScalars(text, limit);
    }
    status = U_ZERO_ERROR;
    UText* utf8 =
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    characters->setText(utf8, status);
    std::size_t end = 0;
    if (U_SUCCESS(status)) {
        characters->first();
        for (std::size_t n = 0; n < limit; ++n) {
            const std::int32_t next = characters->next();
            if (next == icu::BreakIterator::DONE) {
                break;
            }
            end = static_cast<std::size_t>(next);  // UTF-8 text: byte offsets
        }
    }
    utext_close(utf8);
    return U_SUCCESS(status) ? text.substr(0, end) : firstScalars(text, limit);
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
    const std::string text = Utf8::repaired(name);
    const std::string_view kept = trimmed(text);
    if (kept.empty()) {
        return std::nullopt;
    }
    return ProcessActivity{std::string(firstCharacters(kept, maximumNameLength)),
                           nonNegativeFinite(cpu), nonNegativeFinite(watts), footprint};
}

}  // namespace quillmere
