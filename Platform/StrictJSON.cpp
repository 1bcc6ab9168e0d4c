#include "Platform/StrictJSON.h"

#include <cmath>
#include <limits>

namespace quillmere::json_coding {

namespace {

// A whole number split into sign and magnitude, so that one reading serves
// both the signed and the unsigned 64-bit range.
struct WholeNumber {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// The whole number a JSON number holds, or nothing when it has a fraction or
// lies beyond 64 bits, so that the caller can name the range it wanted. A
// float without a fraction (3.0, 1e2) is taken. Throws on a non-number.
std::optional<WholeNumber> wholeNumber(const Json& value) {
    if (!value.is_number()) {
        throw DecodingError("expected a whole number");
    }
    if (value.is_number_unsigned()) {
        return WholeNumber{false, value.get<std::uint64_t>()};
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if (v < 0) {
            // -(v + 1) cannot overflow, even for the smallest int64.
            return WholeNumber{true, static_cast<std::uint64_t>(-(v + 1)) + 1};
        }
        return WholeNumber{false, static_cast<std::uint64_t>(v)};
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        constexpr double limit = 18446744073709551616.0;  // 2^64
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= limit) {
            return std::nullopt;
        }
        return WholeNumber{d < 0, static_cast<std::uint64_t>(std::fabs(d))};
    }
    return std::nullopt;
}

[[noreturn]] void throwOutOfRange(const std::string& min, const std::string& max) {
    throw DecodingError("expected a whole number from " + min + " to " + max);
}

}  // namespace

namespace detail {

std::int64_t signedWholeNumber(const Json& value, std::int64_t min, std::int64_t max) {
    auto whole = wholeNumber(value);
    // The value is -magnitude when negative; min is below zero for every signed type.
    const std::uint64_t lowest = static_cast<std::uint64_t>(-(min + 1)) + 1;
    if (!whole || (whole->negative && whole->magnitude > lowest) ||
        (!whole->negative && whole->magnitude > static_cast<std::uint64_t>(max))) {
        if (min == std::numeric_limits<std::int64_t>::min() &&
            max == std::numeric_limits<std::int64_t>::max()) {
            throw DecodingError("expected a whole number in range");
        }
        throwOutOfRange(std::to_string(min), std::to_string(max));
    }
    if (whole->negative) {
        return -static_cast<std::int64_t>(whole->magnitude - 1) - 1;
    }
    return static_cast<std::int64_t>(whole->magnitude);
}

std::uint64_t unsignedWholeNumber(const Json& value, std::uint64_t max) {
    auto whole = wholeNumber(value);
    if (!whole || whole->negative || whole->magnitude > max) {
        throwOutOfRange("0", std::to_string(max));
    }
    return whole->magnitude;
}

}  // namespace detail

void fromJSON(const Json& value, double& out) {
    if (!value.is_number()) {
        throw DecodingError("expected a number");
    }
    double d = value.get<double>();
    // The parser refuses a literal beyond the double range, but a value
    // built in code may still hold an infinity or a NaN.
    if (!std::isfinite(d)) {
        throw DecodingError("number out of range");
    }
    out = d;
}

void fromJSON(const Json& value, bool& out) {
    if (!value.is_boolean()) {
        throw DecodingError("expected true or false");
    }
    out = value.get<bool>();
}

void fromJSON(const Json& value, std::string& out) {
    if (!value.is_string()) {
        throw DecodingError("expected a string");
    }
    out = value.get<std::string>();
}

void requireObject(const Json& value, std::string_view record) {
    if (!value.is_object()) {
        throw DecodingError("expected an object for " + std::string(record));
    }
}

const Json* member(const Json& object, std::string_view key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

Json number(double value) {
    if (!std::isfinite(value)) {
        throw EncodingError("a number is not finite");
    }
    return value;
}

Json parse(std::string_view bytes) {
    // The parser takes a NUL byte for the end of its input, so
    // `{...}\0anything` would read as the document before it. A raw NUL is
    // never valid JSON (inside a string it must be escaped), so it fails here,
    // before the parser sees it.
    if (bytes.find('\0') != std::string_view::npos) {
        throw DecodingError("a NUL byte is not JSON");
    }
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& error) {
        throw DecodingError(error.what());
    }
}

std::string compact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quillmere::json_coding
