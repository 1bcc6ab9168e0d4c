#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// Allocation-free helpers for the text formats of procfs and sysfs. They
// accept whatever a file holds: anything that does not parse gives nothing,
// so a truncated or odd line is skipped by the caller, never trusted.
struct ProcText {
    // (Whole decimal integers are DecimalText's.)
    // A hexadecimal number filling the whole text, with or without a leading "0x".
    static std::optional<std::uint64_t> parseHex(std::string_view text);
    // A decimal fraction such as "12.50"; no exponent.
    static std::optional<double> parseDecimal(std::string_view text);

    // The first line of `text` (without its line feed) and the rest after it.
    static std::string_view nextLine(std::string_view& text);
    // The next field separated by spaces or tabs; empty at the end.
    static std::string_view nextField(std::string_view& line);
    static std::string_view trim(std::string_view text);

    // In "Key:   value unit" lines (meminfo, status), the numeric value of `key`.
    static std::optional<std::uint64_t> keyedValue(std::string_view text, std::string_view key);
    // In "key value" lines (vmstat), the value of `key`.
    static std::optional<std::uint64_t> spacedValue(std::string_view text, std::string_view key);
    // The single unsigned number a sysfs attribute holds (trailing line feed allowed).
    static std::optional<std::uint64_t> attributeValue(std::string_view text);
};

}  // namespace quillmere
