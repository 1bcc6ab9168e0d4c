/*
 * Ranks palette commands against a typed query. Each command is prepared once as an entry holding
 * several folded search texts, and a query goes through the same folding before it is split into
 * tokens, so both sides compare as equal grapheme clusters. Every token must match within one
 * text; the token scores are averaged, the text's penalty is taken off, and the command keeps its
 * best text. A bonus for recent use is added last, and ties keep the order of the entries.
 */
#include "App/Shell/CommandMatcher.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace quillmere {

namespace {

using Characters = std::vector<std::string>;

// Both penalties come off a text's averaged score, so the same quality of match counts for more in
// the bare title than through the category, and more there than through a keyword.
constexpr int categoryPenalty = 50;
constexpr int keywordPenalty = 100;

const icu::Normalizer2& normalizer(const icu::Normalizer2* (*instance)(UErrorCode&)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* made = instance(status);
    // ICU's data is linked in; the built-in normalizers cannot be missing.
    return *made;
}

const icu::Normalizer2& nfkd() {
    static const icu::Normalizer2& instance = normalizer(&icu::Normalizer2::getNFKDInstance);
    return instance;
}

const icu::Normalizer2& nfd() {
    static const icu::Normalizer2& instance = normalizer(&icu::Normalizer2::getNFDInstance);
    return instance;
}

const icu::Normalizer2& nfc() {
    static const icu::Normalizer2& instance = normalizer(&icu::Normalizer2::getNFCInstance);
    return instance;
}

// One grapheme-cluster iterator per thread: making one loads rule data.
icu::BreakIterator* graphemeIterator() {
    // The initializer runs once per thread, so a failure is remembered too: that thread gets null
    // on every call, and callers must check for it.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            made.reset();
        }
        return made;
    }();
    return iterator.get();
}

// The numeric type takes in more than decimal digits, for example fractions and superscript
// digits, so these can start a word as well.
bool isLetterOrNumber(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool startsLetterOrNumber(const std::string& character) {
    if (character.empty()) {
        return false;
    }
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(character);
    return isLetterOrNumber(text.char32At(0));
}

// The length test keeps the comparison from reading past the end of the text. An empty token would
// match anywhere, which is why scoreCharacters turns it away first.
bool equalAt(const Characters& text, std::size_t at, const Characters& token) {
    if (at + token.size() > text.size()) {
        return false;
    }
    return std::equal(token.begin(), token.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
}

// Tries four kinds of match from best to worst, in bands that do not overlap: a prefix gives 901
// to 1000, a word start 750 to 800, a match elsewhere 600, and scattered characters in order 300
// to 500. Changing a cap can make the bands overlap. No match gives nullopt, not a low score.
std::optional<int> scoreCharacters(const Characters& token,
                                   const CommandMatcher::SearchText& text) {
    const Characters& chars = text.characters;
    const int n = static_cast<int>(chars.size());
    const int m = static_cast<int>(token.size());
    if (m == 0) {
        return std::nullopt;
    }
    if (equalAt(chars, 0, token)) {
        // The less text is left over, the better: "mem" against "memory" gives 1000 - 3 = 997.
        return 1000 - std::min(n - m, 99);
    }
    for (std::size_t k = 0; k < text.wordStarts.size(); ++k) {
        if (equalAt(chars, static_cast<std::size_t>(text.wordStarts[k]), token)) {
            // Earlier words score higher: "mon" in "open monitor" matches the word start with
            // index 1 and gives 799.
            return 800 - std::min(static_cast<int>(k), 50);
        }
    }
    for (int at = 1; at + m <= n; ++at) {
        if (equalAt(chars, static_cast<std::size_t>(at), token)) {
            return 600;
        }
    }
    // Takes the leftmost place for each character in turn, which keeps the last match as early as
    // possible but does not look for the most word starts.
    int from = 0;
    int last = -1;
    int hits = 0;
    for (const std::string& wanted : token) {
        const auto found = std::find(chars.begin() + from, chars.end(), wanted);
        if (found == chars.end()) {
            return std::nullopt;
        }
        last = static_cast<int>(found - chars.begin());
        // The binary search relies on the word starts being in ascending order, as wordStarts()
        // builds them.
        if (std::binary_search(text.wordStarts.begin(), text.wordStarts.end(), last)) {
            ++hits;
        }
        from = last + 1;
    }
    // Counts the characters passed over up to the last match, including those before the first.
    // For "cu" in "cpu" the last match is at 2, so there is 1 gap and 1 word-start hit: 400 + 10 -
    // 1 = 409.
    const int gaps = last + 1 - m;
    return 400 + std::min(10 * hits, 100) - std::min(gaps, 100);
}

// The folded query split at every whitespace character, empty pieces dropped.
std::vector<Characters> tokens(std::string_view query) {
    const icu::UnicodeString folded = icu::UnicodeString::fromUTF8(CommandMatcher::fold(query));
    std::vector<Characters> out;
    icu::UnicodeString piece;
    const auto flush = [&] {
        if (!piece.isEmpty()) {
            std::string utf8;
            piece.toUTF8String(utf8);
            out.push_back(CommandMatcher::characters(utf8));
            piece.remove();
        }
    };
    for (int32_t i = 0; i < folded.length();) {
        const UChar32 c = folded.char32At(i);
        i += U16_LENGTH(c);
        if (u_isUWhiteSpace(c)) {
            flush();
        } else {
            piece.append(c);
        }
    }
    // The last token has no whitespace after it to end it, so it is flushed here.
    flush();
    return out;
}

}  // namespace

// Expects text that is already folded. Members are initialized in the order the class declares
// them, and each of these reads the one before, so the declarations must keep folded, characters
// and wordStarts in that order.
CommandMatcher::SearchText::SearchText(std::string foldedText, int penaltyValue)
    : folded(std::move(foldedText)),
      characters(CommandMatcher::characters(folded)),
      wordStarts(CommandMatcher::wordStarts(characters)),
      penalty(penaltyValue) {}

CommandMatcher::Entry::Entry(PaletteCommand made) : command(std::move(made)) {
    const std::string title = fold(command.title);
    texts.reserve(2 + command.keywords.size());
    texts.emplace_back(title, 0);
    // The title follows the category, and each keyword below, because all tokens must match in one
    // text: a query can then mix a keyword with a word of the title, but not two separate
    // keywords. The qualified call is needed as the local `title` hides the function.
    texts.emplace_back(fold(quillmere::title(command.category)) + " " + title, categoryPenalty);
    for (const std::string& keyword : command.keywords) {
        texts.emplace_back(fold(keyword) + " " + title, keywordPenalty);
    }
}

// Folds width, then case, then strips accents, so that "É" and a full-width "Ｅ" both become "e".
// Search texts and queries must both pass through here, or equal words would not compare equal.
std::string CommandMatcher::fold(std::string_view text) {
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Full-width and half-width forms become their ordinary forms; other
    // compatibility forms (ligatures, superscripts) stay.
    icu::UnicodeString widthFolded;
    for (int32_t i = 0; i < source.length();) {
        const UChar32 c = source.char32At(i);
        i += U16_LENGTH(c);
        const int type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        icu::UnicodeString decomposition;
        if ((type == U_DT_WIDE || type == U_DT_NARROW) &&
            nfkd().getDecomposition(c, decomposition)) {
            widthFolded.append(decomposition);
        } else {
            widthFolded.append(c);
        }
    }
    widthFolded.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = nfd().normalize(widthFolded, status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        // Decomposition has split accents off as separate non-spacing marks, so leaving these out
        // keeps the base letter.
        if (u_charType(c) != U_NON_SPACING_MARK) {
            bare.append(c);
        }
    }
    // Decomposition also splits characters that carry no such mark, such as Hangul syllables;
    // composing puts them together again.
    const icu::UnicodeString composed = nfc().normalize(bare, status);
    std::string out;
    (U_SUCCESS(status) ? composed : bare).toUTF8String(out);
    return out;
}

std::vector<std::string> CommandMatcher::characters(std::string_view text) {
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    // Composed, so canonically equivalent characters compare equal as bytes.
    const icu::UnicodeString composed = nfc().normalize(source, status);
    std::vector<std::string> out;
    icu::BreakIterator* iterator = graphemeIterator();
    if (iterator == nullptr) {
        // Without rule data every code point counts as one character.
        for (int32_t i = 0; i < composed.length();) {
            const UChar32 c = composed.char32At(i);
            i += U16_LENGTH(c);
            std::string one;
            icu::UnicodeString(c).toUTF8String(one);
            out.push_back(std::move(one));
        }
        return out;
    }
    // The iterator is shared by all calls on this thread and keeps its text and position, so each
    // call sets its own text before asking for boundaries. These are offsets into `composed`,
    // which must stay unchanged during the loop.
    iterator->setText(composed);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        std::string one;
        composed.tempSubStringBetween(start, end).toUTF8String(one);
        out.push_back(std::move(one));
    }
    return out;
}

// A word starts where a letter or number follows something else or opens the text: "wi-fi 2" gives
// 0, 3 and 6, while "ipv6" gives only 0. The results are indexes into `characters`, not byte
// offsets.
std::vector<int> CommandMatcher::wordStarts(const std::vector<std::string>& characters) {
    std::vector<int> out;
    bool previous = false;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const bool current = startsLetterOrNumber(characters[i]);
        if (current && !previous) {
            out.push_back(static_cast<int>(i));
        }
        previous = current;
    }
    return out;
}

std::vector<CommandMatcher::Entry> CommandMatcher::entries(
    const std::vector<PaletteCommand>& commands) {
    std::vector<Entry> out;
    out.reserve(commands.size());
    for (const PaletteCommand& command : commands) {
        out.emplace_back(command);
    }
    return out;
}

// The token must be folded already and is not split at spaces. The text's penalty is not taken off
// here; results() does that.
std::optional<int> CommandMatcher::score(std::string_view token, const SearchText& text) {
    return scoreCharacters(characters(token), text);
}

std::vector<PaletteCommand> CommandMatcher::results(std::string_view query,
                                                    const std::vector<Entry>& entries,
                                                    const std::vector<std::string>& recentIDs) {
    const std::vector<Characters> queryTokens = tokens(query);
    std::vector<PaletteCommand> out;
    if (queryTokens.empty()) {
        // Recent commands first, then the rest in catalog order; an id that is
        // listed already (stored twice) or names no command is skipped.
        std::unordered_set<std::string> listed;
        for (const std::string& id : recentIDs) {
            if (listed.count(id) != 0) {
                continue;
            }
            const auto found =
                std::find_if(entries.begin(), entries.end(),
                             [&](const Entry& entry) { return entry.command.id == id; });
            if (found != entries.end()) {
                listed.insert(id);
                out.push_back(found->command);
            }
        }
        for (const Entry& entry : entries) {
            if (listed.count(entry.command.id) == 0) {
                out.push_back(entry.command);
            }
        }
        return out;
    }

    std::unordered_map<std::string_view, int> recentRank;
    for (std::size_t r = 0; r < recentIDs.size(); ++r) {
        // emplace keeps the first rank when an id is repeated, so the more recent one counts. The
        // keys are views into recentIDs.
        recentRank.emplace(recentIDs[r], static_cast<int>(r));
    }

    struct Scored {
        int total;
        std::size_t index;
    };
    std::vector<Scored> scored;
    const int tokenCount = static_cast<int>(queryTokens.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        std::optional<int> best;
        for (const SearchText& text : entries[index].texts) {
            int sum = 0;
            bool matched = true;
            for (const Characters& token : queryTokens) {
                const std::optional<int> one = scoreCharacters(token, text);
                if (!one) {
                    matched = false;
                    break;
                }
                sum += *one;
            }
            if (!matched) {
                continue;
            }
            // Averaging keeps long and short queries on one scale, so the penalties weigh the
            // same. Tokens scoring 997 and 799 in a keyword text give 1796 / 2 - 100 = 798.
            const int value = sum / tokenCount - text.penalty;
            if (!best || value > *best) {
                best = value;
            }
        }
        if (!best) {
            continue;
        }
        int total = *best;
        if (const auto rank = recentRank.find(entries[index].command.id);
            rank != recentRank.end()) {
            // The first recent id adds 40, the twentieth 2 and later ones nothing. Only commands
            // that matched get here, so recent use moves a command up but never brings one in.
            total += 2 * std::max(20 - rank->second, 0);
        }
        scored.push_back({total, index});
    }
    // `scored` is filled in entry order, and a stable sort keeps that order between equal totals.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.total > b.total; });
    out.reserve(scored.size());
    for (const Scored& one : scored) {
        out.push_back(entries[one.index].command);
    }
    return out;
}

}  // namespace quillmere
