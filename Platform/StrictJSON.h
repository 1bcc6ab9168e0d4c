#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/CodingError.h"

namespace quillmere {

// The JSON coding shared by every record that crosses the app's boundary
// (files, peers) and by the samplers' raw records.
//
// Decoding is strict on purpose: whatever arrives from a file or a peer is
// either exactly what the record needs or refused as a whole. A missing or
// null required key, a wrong type, a fraction where a whole number belongs,
// and a number outside the target's range (1e400 included) all fail; they
// never turn into a default. Keys the record does not know are ignored, so a
// later version may add fields.
namespace json_coding {

using Json = nlohmann::json;

// Primitive readers. Each throws DecodingError on a value it cannot take.
void fromJSON(const Json& value, double& out);
void fromJSON(const Json& value, bool& out);
void fromJSON(const Json& value, std::string& out);

namespace detail {
// The whole number `value` holds, checked against [min, max]. A float
// without a fraction (3.0, 1e2) is taken like the integer it equals.
std::int64_t signedWholeNumber(const Json& value, std::int64_t min, std::int64_t max);
std::uint64_t unsignedWholeNumber(const Json& value, std::uint64_t max);
}  // namespace detail

// Any integer type, signed or not, of any width: a fraction, a negative
// number for an unsigned type and anything outside the type's range fail.
template <std::integral T>
requires(!std::same_as<T, bool>) void fromJSON(const Json& value, T& out) {
    if constexpr (std::is_signed_v<T>) {
        out = static_cast<T>(detail::signedWholeNumber(value, std::numeric_limits<T>::min(),
                                                       std::numeric_limits<T>::max()));
    } else {
        out = static_cast<T>(detail::unsignedWholeNumber(value, std::numeric_limits<T>::max()));
    }
}

template <typename T>
void fromJSON(const Json& value, std::vector<T>& out) {
    if (!value.is_array()) {
        throw DecodingError("expected an array");
    }
    std::vector<T> items;
    items.reserve(value.size());
    for (const auto& element : value) {
        T item{};
        fromJSON(element, item);
        items.push_back(std::move(item));
    }
    out = std::move(items);
}

// Throws unless `value` is an object.
void requireObject(const Json& value, std::string_view record);

// The value under `key`, or nullptr when the key is missing or holds null.
const Json* member(const Json& object, std::string_view key);

// The value under `key` read as T; a missing or null key fails, and a
// failure names the key. A record type reads through its own
// `fromJSON(const Json&, Record&)`, found in the record's namespace.
template <typename T>
T required(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (value == nullptr) {
        throw DecodingError("missing key \"" + std::string(key) + "\"");
    }
    T out{};
    try {
        fromJSON(*value, out);
    } catch (const DecodingError& error) {
        throw DecodingError("\"" + std::string(key) + "\": " + error.what());
    }
    return out;
}

// Nothing when `key` is missing or null; otherwise read as `required` does.
template <typename T>
std::optional<T> optional(const Json& object, std::string_view key) {
    if (member(object, key) == nullptr) {
        return std::nullopt;
    }
    return required<T>(object, key);
}

// A number for the encoder; a NaN or an infinity cannot be written.
Json number(double value);

inline Json toJSON(double value) {
    return number(value);
}
inline Json toJSON(std::int64_t value) {
    return value;
}
inline Json toJSON(const std::string& value) {
    return value;
}

template <typename T>
Json toJSON(const std::vector<T>& items) {
    Json array = Json::array();
    for (const auto& item : items) {
        array.push_back(toJSON(item));
    }
    return array;
}

template <typename T>
void setOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value) {
        object[key] = toJSON(*value);
    }
}

// Parses bytes as one JSON document; DecodingError when it is malformed or
// holds a raw NUL byte anywhere.
Json parse(std::string_view bytes);

// Compact JSON with keys in sorted order. Text that is not valid UTF-8 is
// written with U+FFFD in place of the bad bytes rather than failing.
std::string compact(const Json& value);

}  // namespace json_coding
}  // namespace quillmere
