#pragma once

#include <stdexcept>
#include <string>

namespace quillmere {

// A value could not be written as JSON (a NaN or an infinity in it).
class EncodingError : public std::runtime_error {
public:
    explicit EncodingError(const std::string& what) : std::runtime_error(what) {}
};

// Bytes did not decode as the expected record: malformed JSON, a required
// key missing or null, a value of the wrong type, a fraction where a whole
// number belongs, or a number out of range.
class DecodingError : public std::runtime_error {
public:
    explicit DecodingError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace quillmere
