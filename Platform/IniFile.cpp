/*
 * Splits INI text into entries of group, key and raw value, and decodes raw values by
 * desktop-entry or QSettings rules. value and localizedValue parse the whole text on each call and
 * return the value still escaped, so decoding is a separate step for the caller. The three
 * qsettings functions share unescapedList, which sends numeric escapes through Utf16Units for
 * UTF-8 text or straight out as single bytes. A line that is neither a group header nor holds "="
 * is skipped without an error.
 */
#include "Platform/IniFile.h"

#include <algorithm>

namespace quillmere::IniFile {

namespace {

// Line feed is left out because entries splits on it first. Carriage return counts, so lines
// ending in CR LF lose it when trimmed.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The -1 lets callers use one function both to test a character and to read its value.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Writes one to four bytes: U+20AC becomes E2 82 AC. Surrogates are not checked for here;
// Utf16Units keeps them out.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The text of one QSettings value as UTF-8. QSettings reads each escape as
// one UTF-16 code unit (keeping its last 16 bits), so a character beyond
// U+FFFF arrives as two escapes, a high and then a low surrogate; any other
// character passes through as written. A surrogate without its partner next
// to it cannot be written as UTF-8 and becomes U+FFFD.
class Utf16Units {
public:
    // Keeps a reference, so the string must outlive this object. Others may append to the same
    // string in between, which is how literal characters and escapes mix in one item.
    explicit Utf16Units(std::string& out) : out_(out) {}

    void append(unsigned escaped) {
        const char32_t unit = escaped & 0xFFFF;
        // The length check is what detects neighbours: if anything was appended after the high
        // surrogate, the string is longer than pendingEnd_ and the two do not pair.
        if (isLowSurrogate(unit) && pendingHigh_ != 0 && pendingEnd_ == out_.size()) {
            // Nothing came between: the pair is one character.
            out_.resize(out_.size() - replacementCharacter.size());
            // For D83D then DE00: 0x10000 + (0x3D << 10) + 0x200 is 0x1F600. The placeholder was
            // removed just above, so the character takes its place.
            appendUtf8(out_, 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (unit - 0xDC00));
            pendingHigh_ = 0;
            return;
        }
        pendingHigh_ = 0;
        if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            // Stands in for a high surrogate until its low one comes.
            out_.append(replacementCharacter);
            // After two high surrogates in a row the first remains U+FFFD and the second waits for
            // a partner. A lone low one never waits.
            if (isHighSurrogate(unit)) {
                pendingHigh_ = unit;
                pendingEnd_ = out_.size();
            }
            return;
        }
        appendUtf8(out_, unit);
    }

    // A new item begins: no surrogate pairs across items.
    void restart() { pendingHigh_ = 0; }

private:
    std::string& out_;
    // Zero is free to mean none because high surrogates start at 0xD800.
    char32_t pendingHigh_ = 0;  // none
    // Length of the string right after the placeholder was written.
    std::size_t pendingEnd_ = 0;
};

}  // namespace

// Entries keep file order and duplicates, and keys ahead of the first header get an empty group.
// Comment marks count only at the start of a line, so "a=1 # x" has the value "1 # x".
std::vector<Entry> entries(std::string_view text) {
    std::vector<Entry> found;
    std::string group;
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a line feed ends at the end of the text; the next position then lies
        // past it and stops the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            // Text after the bracket is ignored, and a header that never closes takes the rest of
            // the line as its name.
            const std::size_t close = line.find(']');
            group = std::string(close == std::string_view::npos ? line.substr(1)
                                                                : line.substr(1, close - 1));
            continue;
        }
        // The first "=" splits, so "Exec=env A=1" has the value "env A=1".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        found.push_back({group, std::string(trimmed(line.substr(0, equals))),
                         std::string(trimmed(line.substr(equals + 1)))});
    }
    return found;
}

std::optional<std::string> value(std::string_view text, std::string_view group,
                                 std::string_view key) {
    std::optional<std::string> found;
    for (Entry& entry : entries(text)) {
        if (entry.group == group && entry.key == key) {
            // No early exit: the last of several equal keys wins.
            found = std::move(entry.value);
        }
    }
    return found;
}

// Tries keys from most to least specific. For "sr_RS.UTF-8@latin" they are key[sr_RS@latin],
// key[sr_RS], key[sr@latin], key[sr] and then the plain key.
std::optional<std::string> localizedValue(std::string_view text, std::string_view group,
                                          std::string_view key, std::string_view locale) {
    // "lang_COUNTRY.ENCODING@MODIFIER": the encoding plays no part.
    std::string_view modifier;
    // The modifier is taken off before the encoding, since cutting at the dot first would lose it
    // too.
    if (const std::size_t at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, locale.find('.'));
    const std::size_t underscore = locale.find('_');
    const std::string_view lang = locale.substr(0, underscore);
    const std::string_view country =
        underscore == std::string_view::npos ? std::string_view() : locale.substr(underscore + 1);
    std::vector<std::string> keys;
    const auto add = [&](std::string_view tag) {
        keys.push_back(std::string(key) + "[" + std::string(tag) + "]");
    };
    // An empty, "C" or "POSIX" locale asks for the plain key alone.
    if (!lang.empty() && lang != "C" && lang != "POSIX") {
        const std::string langCountry = std::string(lang) + "_" + std::string(country);
        if (!country.empty() && !modifier.empty()) {
            add(langCountry + "@" + std::string(modifier));
        }
        if (!country.empty()) {
            add(langCountry);
        }
        if (!modifier.empty()) {
            add(std::string(lang) + "@" + std::string(modifier));
        }
        add(lang);
    }
    keys.emplace_back(key);
    const std::vector<Entry> all = entries(text);
    // Looping over keys outside and entries inside makes a more specific key win wherever it
    // stands in the file. Among duplicates of one key the last wins.
    for (const std::string& wanted : keys) {
        std::optional<std::string> found;
        for (const Entry& entry : all) {
            if (entry.group == group && entry.key == wanted) {
                found = entry.value;
            }
        }
        if (found) {
            return found;
        }
    }
    return std::nullopt;
}

// Decodes in one pass, so an escaped backslash followed by n stays a backslash and an n. Unknown
// escapes keep their backslash, and one at the very end is literal.
std::string desktopEntryString(std::string_view written) {
    std::string out;
    out.reserve(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] != '\\' || i + 1 == written.size()) {
            out.push_back(written[i]);
            continue;
        }
        const char next = written[++i];
        switch (next) {
            case 's':
                out.push_back(' ');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case '\\':
                out.push_back('\\');
                break;
            default:
                out.push_back('\\');
                out.push_back(next);
        }
    }
    return out;
}

namespace {

// Splits a raw value at unquoted commas and decodes each item. There is always at least one item:
// an empty value gives one empty string, and "a," gives "a" and an empty one.
std::vector<std::string> unescapedList(std::string_view written, bool bytes) {
    std::vector<std::string> items;
    std::string item;
    Utf16Units units(item);
    // Blanks outside quotes are kept only between other characters.
    std::size_t keptLength = 0;
    bool quoted = false;
    bool started = false;
    // Marks everything so far as safe from the trimming of trailing blanks.
    const auto keep = [&] { keptLength = item.size(); };
    const auto append = [&](unsigned code) {
        if (bytes) {
            item.push_back(static_cast<char>(code & 0xFF));
        } else {
            units.append(code);
        }
    };
    for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        // Quotes may open and close anywhere in an item and are not copied. Marking here also
        // keeps blanks before an opening quote, so the one in a "b" survives.
        if (c == '"') {
            quoted = !quoted;
            started = true;
            keep();
            continue;
        }
        if (c == ',' && !quoted) {
            // Drops blanks after the last kept character: "a b ," has four characters in the item
            // but a kept length of 3, giving "a b".
            item.resize(keptLength);
            items.push_back(std::move(item));
            // A moved-from string has no specified content, so it is emptied before the next item
            // reuses it.
            item.clear();
            units.restart();
            keptLength = 0;
            started = false;
            continue;
        }
        // A backslash with nothing after it falls through and is copied as an ordinary character.
        if (c == '\\' && i + 1 < written.size()) {
            const char next = written[++i];
            started = true;
            switch (next) {
                case 'a':
                    item.push_back('\a');
                    break;
                case 'b':
                    item.push_back('\b');
                    break;
                case 'f':
                    item.push_back('\f');
                    break;
                case 'n':
                    item.push_back('\n');
                    break;
                case 'r':
                    item.push_back('\r');
                    break;
                case 't':
                    item.push_back('\t');
                    break;
                case 'v':
                    item.push_back('\v');
                    break;
                case 'x': {
                    // A \x with no hex digit after it stands for nothing, as in Qt.
                    if (i + 1 >= written.size() || hexDigit(written[i + 1]) < 0) {
                        break;
                    }
                    unsigned code = 0;
                    // Takes as many hex digits as follow, not a fixed number. Masking at each step
                    // keeps the last 16 bits and prevents overflow: \x12345 gives 0x2345.
                    while (i + 1 < written.size() && hexDigit(written[i + 1]) >= 0) {
                        code = (code * 16 + static_cast<unsigned>(hexDigit(written[++i]))) & 0xFFFF;
                    }
                    append(code);
                    break;
                }
                default:
                    if (next >= '0' && next <= '7') {
                        unsigned code = static_cast<unsigned>(next - '0');
                        // Octal runs work the same way: \101 gives 65, the letter A.
                        while (i + 1 < written.size() && written[i + 1] >= '0' &&
                               written[i + 1] <= '7') {
                            code = (code * 8 + static_cast<unsigned>(written[++i] - '0')) & 0xFFFF;
                        }
                        append(code);
                    } else {
                        item.push_back(next);  // \" \\ \; \, \= and the rest as they are
                    }
            }
            // Escaped characters are always kept, so a \t at the end of an item is not trimmed as
            // a blank.
            keep();
            continue;
        }
        if (!quoted && isBlank(c) && !started) {
            continue;  // before the item
        }
        started = true;
        item.push_back(c);
        // An unquoted blank is added but not marked, so it stays only if something kept follows.
        if (quoted || !isBlank(c)) {
            keep();
        }
    }
    item.resize(keptLength);
    items.push_back(std::move(item));
    return items;
}

// A plain string with an unquoted comma was split like a list, so its items are put back together:
// "a,b" comes out as "a, b".
std::string joinedItems(std::string_view written, bool bytes) {
    std::string joined;
    for (const std::string& item : unescapedList(written, bytes)) {
        joined += (joined.empty() ? "" : ", ") + item;
    }
    return joined;
}

}  // namespace

std::vector<std::string> qsettingsList(std::string_view written) {
    return unescapedList(written, false);
}

// Here \xe9 yields the single byte E9, where qsettingsString would yield the UTF-8 pair C3 A9. The
// result need not be valid UTF-8.
std::string qsettingsBytes(std::string_view written) {
    return joinedItems(written, true);
}

std::string qsettingsString(std::string_view written) {
    return joinedItems(written, false);
}

}  // namespace quillmere::IniFile
