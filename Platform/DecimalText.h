#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// The one parser of whole-text decimal integers, for kernel files, names,
// stored settings and state names alike. Only ASCII digits count (other
// scripts' numerals are not digits here), the whole text must be the number
// (no spaces, no other base), a value outside the target type is no value,
// and nothing throws.
struct DecimalText {
    static constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // One or more ASCII digits and nothing else.
    static constexpr bool isDigits(std::string_view text) {
        if (text.empty()) {
            return false;
        }
        for (const char c : text) {
            if (!isDigit(c)) {
                return false;
            }
        }
        return true;
    }

    // One or more digits, nothing else.
    static std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
        if (!isDigits(text)) {
            return std::nullopt;
        }
        return parse<std::uint64_t>(text);
    }

    // An optional "+" or "-" and one or more digits, nothing else.
    static std::optional<std::int64_t> parseSigned(std::string_view text) {
        const bool plus = !text.empty() && text.front() == '+';
        if (plus) {
            text.remove_prefix(1);
        }
        const std::string_view digits =
            (!plus && !text.empty() && text.front() == '-') ? text.substr(1) : text;
        if (!isDigits(digits)) {
            return std::nullopt;
        }
        return parse<std::int64_t>(text);
    }

    // A sysfs attribute: an optional "-" (the kernel never writes "+"),
    // digits, and at most one trailing line feed.
    static std::optional<std::int64_t> parseAttribute(std::string_view text) {
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        }
        if (!text.empty() && text.front() == '+') {
            return std::nullopt;
        }
        return parseSigned(text);
    }

private:
    template <class T>
    static std::optional<T> parse(std::string_view text) {
        T value{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc{} || end != text.data() + text.size()) {
            return std::nullopt;
        }
        return value;
    }
};

}  // namespace quillmere
