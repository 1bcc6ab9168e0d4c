/*
 * Cuts kernel text into lines and fields and reads numbers from them, working on views of the
 * caller's text without copying. nextLine and nextField consume what they return from the view
 * passed in, so repeated calls walk through it. The lookups by key build on both and scan from the
 * top each time, while whole decimal integers are left to DecimalText.
 */
#include "Platform/ProcText.h"

#include "Platform/DecimalText.h"

namespace quillmere {

std::optional<std::uint64_t> ProcText::parseHex(std::string_view text) {
    // A bare "0x" keeps its prefix and then fails on the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    // Sixteen hex digits are exactly 64 bits, so value cannot overflow.
    if (text.empty() || text.size() > 16) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

std::optional<double> ProcText::parseDecimal(std::string_view text) {
    const auto dot = text.find('.');
    const auto whole = DecimalText::parseUnsigned(text.substr(0, dot));
    if (!whole) {
        return std::nullopt;
    }
    double value = static_cast<double>(*whole);
    if (dot == std::string_view::npos) {
        return value;
    }
    const std::string_view fraction = text.substr(dot + 1);
    if (fraction.empty() || fraction.size() > 9) {
        return std::nullopt;
    }
    const auto digits = DecimalText::parseUnsigned(fraction);
    if (!digits) {
        return std::nullopt;
    }
    // For "12.50" the fraction digits are 50 and the scale is 10 * 10 = 100, giving 12 + 0.5.
    // Scaling by the digit count keeps leading zeros: "1.05" adds 5 / 100.
    double scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) {
        scale *= 10;
    }
    return value + static_cast<double>(*digits) / scale;
}

std::string_view ProcText::nextLine(std::string_view& text) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a line feed the rest is the last line and text becomes empty, which ends the
    // callers' loops.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

std::string_view ProcText::nextField(std::string_view& line) {
    std::size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) {
        ++start;
    }
    std::size_t end = start;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
        ++end;
    }
    std::string_view field = line.substr(start, end - start);
    // The separator stays in line; the next call skips it.
    line.remove_prefix(end);
    return field;
}

std::string_view ProcText::trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::uint64_t> ProcText::keyedValue(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        // The colon must follow at once, so "Swap" does not match a line starting with
        // "SwapCached:".
        if (line.size() <= key.size() || line.substr(0, key.size()) != key ||
            line[key.size()] != ':') {
            continue;
        }
        line.remove_prefix(key.size() + 1);
        return DecimalText::parseUnsigned(nextField(line));
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ProcText::spacedValue(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        if (nextField(line) != key) {
            continue;
        }
        // The first line with the key decides, even if its value does not parse.
        return DecimalText::parseUnsigned(nextField(line));
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ProcText::attributeValue(std::string_view text) {
    return DecimalText::parseUnsigned(trim(text));
}

}  // namespace quillmere
