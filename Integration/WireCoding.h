#pragma once

#include <string>
#include <string_view>

#include "Integration/MetricsSnapshotJSON.h"
#include "Platform/StrictJSON.h"

namespace quillmere {

// The JSON line the loopback endpoint answers with: compact JSON with the
// keys of every object sorted, slashes left as they are, and one line feed.
namespace WireCoding {

// The value's JSON followed by one line feed. Throws EncodingError, with no
// output, when the value holds a NaN or an infinity; publishers clean a
// snapshot with droppingNonFiniteValues() first.
template <typename T>
std::string line(const T& value) {
    std::string bytes = json_coding::compact(toJSON(value));
    bytes.push_back('\n');
    return bytes;
}

// The value of type T that the bytes hold; throws DecodingError.
template <typename T>
T decode(std::string_view bytes) {
    T value{};
    fromJSON(json_coding::parse(bytes), value);
    return value;
}

}  // namespace WireCoding
}  // namespace quillmere
