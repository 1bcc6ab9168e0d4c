// Feeds arbitrary bytes to the code that cuts outside text short without
// leaving a broken character: the recorded process names, cut at 64
// user-perceived characters (counted here by ICU's boundaries, as the cut
// counts them), and the loader's message buffers, cut at their
// size in bytes and repaired; and to the UTF-8 decoder under both.

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Utf8.h"
#include "Shims/ShimMessage.h"
#include "Store/ProcessActivity.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quillmere;

bool isAsciiBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Whether `text` (valid UTF-8) is all white space and newlines, as Unicode
// has them.
bool isWhiteSpace(std::string_view text) {
    for (std::string_view rest = text; !rest.empty();) {
        const Utf8::Step step = Utf8::decodeFront(rest);
        if (!u_isUWhiteSpace(static_cast<UChar32>(step.scalar))) {
            return false;
        }
        rest.remove_prefix(step.length);
    }
    return true;
}

// The user-perceived characters (extended grapheme clusters) in `text`
// (valid UTF-8), by ICU's character boundaries.
std::size_t characterCount(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    static const std::unique_ptr<icu::BreakIterator> boundaries(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    CHECK(U_SUCCESS(status) && boundaries);
    UText* utf8 =
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    boundaries->setText(utf8, status);
    CHECK(U_SUCCESS(status));
    std::size_t count = 0;
    boundaries->first();
    while (boundaries->next() != icu::BreakIterator::DONE) {
        ++count;
    }
    utext_close(utf8);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The decoder: a repaired text is valid and stays as it is.
    const std::string repaired = Utf8::repaired(bytes);
    CHECK(Utf8::isValid(repaired));
    CHECK(Utf8::repaired(repaired) == repaired);
    CHECK(Utf8::isValid(bytes) == (repaired == bytes));
    std::size_t steps = 0;
    for (std::string_view rest = bytes; !rest.empty(); ++steps) {
        const Utf8::Step step = Utf8::decodeFront(rest);
        CHECK(step.length >= 1 && step.length <= 4 && step.length <= rest.size());
        CHECK(step.valid
                  ? step.scalar <= 0x10FFFF && !(step.scalar >= 0xD800 && step.scalar <= 0xDFFF)
                  : step.scalar == 0xFFFD);
        rest.remove_prefix(step.length);
    }
    CHECK(steps <= size);

    // A message buffer of any size cut from the bytes: valid text, the
    // repaired start of the message.
    const std::size_t capacity = size > 0 ? data[0] % 48 + 1 : 1;
    std::vector<char> buffer(capacity, 'x');
    ShimMessage::copy(bytes, buffer.data(), capacity);
    CHECK(buffer[std::min(size, capacity - 1)] == '\0');
    const std::string message = ShimMessage::text(buffer.data(), capacity);
    CHECK(Utf8::isValid(message));
    std::string_view cut = bytes.substr(0, std::min(size, capacity - 1));
    cut = cut.substr(0, cut.find('\0'));
    CHECK(message == Utf8::repaired(cut));

    // A process name: valid text, no path, no blank first (the name is
    // trimmed before it is cut, so a cut may end at a blank), a part of what
    // the name says after its last slash.
    if (const auto activity = ProcessActivity::make(bytes, 1, 1, 1)) {
        const std::string& name = activity->name;
        CHECK(!name.empty() && Utf8::isValid(name));
        CHECK(name.find('/') == std::string::npos);
        CHECK(!isAsciiBlank(name.front()));
        std::string_view base = bytes;
        base.remove_prefix(base.rfind('/') == std::string_view::npos ? 0 : base.rfind('/') + 1);
        // The name's characters are the base's first, white space put aside:
        // all of them up to 64, and 64 of a longer base.
        const std::string whole = Utf8::repaired(base);
        const std::size_t at = whole.find(name);
        CHECK(at != std::string::npos);
        CHECK(isWhiteSpace(std::string_view(whole).substr(0, at)));
        const std::size_t characters = characterCount(name);
        CHECK(characters <= ProcessActivity::maximumNameLength);
        CHECK(characters == ProcessActivity::maximumNameLength ||
              isWhiteSpace(std::string_view(whole).substr(at + name.size())));
    }
    return 0;
}
