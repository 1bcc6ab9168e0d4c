/*
 * Shortens an item's value to texts that fit a tray: a label beside the picture, or the value,
 * caption and line marks of a square cell. A value comes as a number text and a unit; the square
 * form reads most numbers back, rounds them and adds a short unit, and squareValueParts can later
 * cut that text again at its last digit. The label and its guide are joined in the same way, so
 * the guide can stand for the label's width.
 */
#include "App/MenuBar/StatusItemPresentation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include "Core/ByteUnit.h"

namespace quillmere {

namespace {

// Characters, not bytes: "↑" is one.
std::size_t characters(const std::string& text) {
    // In UTF-8 each byte after a character's first has the form 10xxxxxx, which the mask turns
    // into 0x80. "↑" is three bytes, and only its first counts.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string longest(const std::vector<std::string>& texts) {
    std::string best;
    for (const auto& text : texts) {
        // The first of equally long texts wins, and an empty list gives an empty string, which
        // itemLabelGuide relies on.
        if (characters(text) > characters(best)) {
            best = text;
        }
    }
    return best;
}

std::string prefix(const RendererSpec& spec, std::size_t line) {
    // The space comes only with a prefix, so a line without one starts directly with its value.
    if (line >= spec.linePrefixes.size() || spec.linePrefixes[line].empty()) {
        return {};
    }
    return spec.linePrefixes[line] + " ";
}

// Three significant characters at most: "888", "89", "8.9". The C library's
// conversions follow the user's locale, which Qt applies at start, and would
// write "8,9"; the value texts always use a decimal point.
std::string shortNumber(double x) {
    char buffer[32];
    // From 9.95 one decimal would give "10.0", a character too many, so 9.94 becomes "9.9" and
    // 9.95 becomes "10". The negated test also sends NaN here, where the next line turns it into
    // 0.
    const bool whole = !(x >= 0) || x >= 9.95;
    const double shown = whole ? (std::isfinite(x) ? std::round(x) : 0.0) : x;
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, shown,
                                       std::chars_format::fixed, whole ? 0 : 1);
    // A number with more digits than the buffer holds makes to_chars fail, and "0" is shown.
    return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string("0");
}

// The number of a value text, read back whatever the user's locale: "4.82"
// is 4.82, not 4.
double numberOf(const std::string& text) {
    double x = 0;
    // Reading stops at the first character that cannot belong to the number; a text that does not
    // start with one counts as 0.
    const auto read = std::from_chars(text.data(), text.data() + text.size(), x);
    return read.ec == std::errc() ? x : 0;
}

// "kB/s" -> "K", "MB" -> "M", "B/s" -> "B".
std::string unitLetter(std::string_view unit) {
    if (unit.empty()) {
        return {};
    }
    return std::string(1,
                       static_cast<char>(std::toupper(static_cast<unsigned char>(unit.front()))));
}

}  // namespace

std::string squareValueText(const DisplayValue& value) {
    const DisplayValue::Parts parts = value.parts();
    return std::visit(
        [&](const auto& payload) -> std::string {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, DisplayValue::Percent>) {
                return parts.number + "%";
            } else if constexpr (std::is_same_v<T, DisplayValue::Temperature>) {
                return parts.number + "\xC2\xB0";  // °
            } else if constexpr (std::is_same_v<T, DisplayValue::Bytes> ||
                                 std::is_same_v<T, DisplayValue::ByteRate>) {
                // Below a kilobyte the count is whole ("0B", "512B"): a
                // fraction of a byte is never shown.
                if (payload.scaled.unit == ByteUnit::bytes) {
                    return parts.number + unitLetter(parts.unit);
                }
                return shortNumber(numberOf(parts.number)) + unitLetter(parts.unit);
            } else if constexpr (std::is_same_v<T, DisplayValue::Frequency>) {
                return shortNumber(numberOf(parts.number)) + unitLetter(parts.unit);
            } else if constexpr (std::is_same_v<T, DisplayValue::Watts>) {
                return shortNumber(numberOf(parts.number)) + "W";
            } else if constexpr (std::is_same_v<T, DisplayValue::RPM>) {
                // From 1000 the speed is divided first: 5230 becomes 5.23 and shows as "5.2krpm",
                // while 840 keeps its own text.
                const double rpm = numberOf(parts.number);
                // The unit says it is a fan's speed, not a temperature.
                return rpm < 1000 ? parts.number + "rpm" : shortNumber(rpm / 1000) + "krpm";
            } else {
                return value.text();
            }
        },
        value.payload());
}

SquareCellContent squareCellContent(double side, ItemStyle style, bool hasSecondLine) {
    // The size is tested before the style, so a cell of 19 pixels shows the symbol even for two
    // lines.
    if (side < smallestCaptionedSide) {
        return SquareCellContent::symbol;
    }
    if (style == ItemStyle::twoLine && hasSecondLine) {
        return SquareCellContent::twoLines;
    }
    return SquareCellContent::captioned;
}

namespace {

struct CaptionRow {
    std::string_view id;
    std::string_view caption;
};

constexpr std::array<CaptionRow, 5> captionRows{{
    {"cpu", "CPU"},
    {"memory", "MEM"},
    {"network", "NET"},
    {"battery", "BAT"},
    {"sensors", "TEMP"},
}};

}  // namespace

std::string squareCaption(std::string_view itemId) {
    for (const CaptionRow& row : captionRows) {
        if (row.id == itemId) {
            return std::string(row.caption);
        }
    }
    return {};
}

const std::vector<std::string>& squareCaptions() {
    // Built once, at the first call, from the table squareCaption searches, so a new row reaches
    // both.
    static const std::vector<std::string> captions = [] {
        std::vector<std::string> all;
        for (const CaptionRow& row : captionRows) {
            all.emplace_back(row.caption);
        }
        return all;
    }();
    return captions;
}

std::string squareLineMark(const RendererSpec& spec, std::size_t line) {
    if (line >= spec.linePrefixes.size() || spec.linePrefixes[line].empty()) {
        return {};
    }
    const std::string& prefix = spec.linePrefixes[line];
    // Counted in characters, because "↑" has a size of three bytes and would otherwise be cut to
    // its first byte below.
    if (characters(prefix) == 1) {
        return prefix;
    }
    return prefix.substr(0, 1);
}

SquareValueParts squareValueParts(const std::string& text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto lastDigit = std::find_if(text.rbegin(), text.rend(), isDigit);
    if (lastDigit == text.rend()) {
        return {text, {}};
    }
    // The distance from the last digit to the reverse end is the length up to and including that
    // digit: for "8.9M" it is 3, which gives "8.9" and "M". Searching from the back keeps the
    // decimal point in the number.
    const auto cut = static_cast<std::size_t>(text.rend() - lastDigit);
    return {text.substr(0, cut), text.substr(cut)};
}

std::string itemLabel(const ItemContent& content, const RendererSpec& spec, ItemStyle style) {
    // With stacked symbols, a missing second value leaves the first alone, without a prefix;
    // without them, the placeholder takes the second line.
    if (style != ItemStyle::twoLine || (!content.secondary && !spec.stackedSymbols.empty())) {
        return content.value.text();
    }
    const DisplayValue second = content.secondary.value_or(DisplayValue::placeholder());
    return prefix(spec, 0) + content.value.text() + "  " + prefix(spec, 1) + second.text();
}

std::string itemLabelGuide(const RendererSpec& spec, ItemStyle style) {
    if (style != ItemStyle::twoLine) {
        return longest(spec.widestTexts);
    }
    std::string second = longest(spec.widestSecondaryTexts);
    // Without texts for the second line, the guide keeps room for the placeholder that itemLabel
    // may put there.
    if (second.empty()) {
        second = std::string(DisplayValue::placeholderText);
    }
    return prefix(spec, 0) + longest(spec.widestTexts) + "  " + prefix(spec, 1) + second;
}

}  // namespace quillmere
