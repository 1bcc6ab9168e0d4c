/*
 * Reads JSON values into C++ types with strict checks and writes JSON as compact text. A caller
 * parses, confirms a record with requireObject, looks up fields with member and converts them with
 * the fromJSON overloads. Those assign their output only after the checks pass, so a refused value
 * leaves it as it was.
 */
#include "Integration/StrictJSON.h"

#include <cmath>
#include <limits>

namespace quillmere::json_coding {

namespace {

// A JSON number as a signed 64-bit whole number, or nothing when it has a
// fraction or does not fit. A float without a fraction (3.0, 1e2) is taken.
std::optional<std::int64_t> wholeNumber(const Json& value) {
    // Tested first because the library also counts unsigned values as integers, and reading 2^63
    // or more as signed would wrap to a negative number.
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        constexpr double limit = 9223372036854775808.0;  // 2^63
        // -2^63 fits but 2^63 does not, hence the uneven comparisons. 3.5 differs from its
        // truncation, 3, and is refused.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -limit || d >= limit) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

}  // namespace

void fromJSON(const Json& value, double& out) {
    if (!value.is_number()) {
        throw DecodingError("expected a number");
    }
    double d = value.get<double>();
    // The parser turns a literal beyond the double range into an infinity.
    if (!std::isfinite(d)) {
        throw DecodingError("number out of range");
    }
    out = d;
}

void fromJSON(const Json& value, std::int64_t& out) {
    if (!value.is_number()) {
        throw DecodingError("expected a whole number");
    }
    auto whole = wholeNumber(value);
    if (!whole) {
        throw DecodingError("expected a whole number in range");
    }
    out = *whole;
}

void fromJSON(const Json& value, std::uint8_t& out) {
    std::int64_t whole = 0;
    // The 64-bit overload deals with type and fraction, so 3.0 is accepted and 2.5 is not; only
    // the range is left to check.
    fromJSON(value, whole);
    if (whole < 0 || whole > 255) {
        throw DecodingError("expected a whole number from 0 to 255");
    }
    out = static_cast<std::uint8_t>(whole);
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

// member finds nothing in a value that is not an object, so a caller that skipped this check could
// take [] for a record without fields.
void requireObject(const Json& value, std::string_view record) {
    if (!value.is_object()) {
        throw DecodingError("expected an object for " + std::string(record));
    }
}

// A null counts as absent. The pointer refers into object, so it holds only while object lives and
// is not changed.
const Json* member(const Json& object, std::string_view key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

// JSON has no form for NaN or infinity; the library would write null, which member then treats as
// absent.
Json number(double value) {
    if (!std::isfinite(value)) {
        throw EncodingError("a number is not finite");
    }
    return value;
}

Json parse(std::string_view bytes) {
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& error) {
        throw DecodingError(error.what());
    }
}

std::string compact(const Json& value) {
    // -1 keeps the output on one line, false leaves non-ASCII text as UTF-8, and replace writes
    // U+FFFD for ill-formed bytes where the default would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quillmere::json_coding
