#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::utf8 {

inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// One step of decoding: the scalar at the front of `bytes` and how many
// bytes it took. An ill-formed sequence gives `valid` false and the length
// of its maximal invalid prefix (at least one byte), so a decoder that emits
// U+FFFD per step repairs text the way the platform's string types do.
struct Step {
    char32_t scalar;
    std::size_t length;
    bool valid;
};

Step decodeFront(std::string_view bytes);

bool isValid(std::string_view bytes);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string repaired(std::string_view bytes);

// Appends the UTF-8 form of a scalar.
void append(std::string& out, char32_t scalar);

}  // namespace quillmere::utf8
