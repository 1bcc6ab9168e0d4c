#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere {

// The message buffers of the function loader: fixed-size, filled by cutting
// the text to fit and terminating it.
struct ShimMessage {
    static constexpr std::size_t capacity = 128;

    // Writes `text` into `buffer`, cut to `capacity - 1` bytes and
    // terminated. A null buffer or a capacity of 0 is left alone: there is no
    // room even for the terminator.
    static void copy(std::string_view text, char* buffer, std::size_t capacity) noexcept;

    // The text of a buffer filled by `copy` (or zeroed), as the typed layers
    // put it into their errors. A cut can split a UTF-8 sequence; the broken
    // tail is repaired so the error stays valid text.
    static std::string text(const char* buffer, std::size_t capacity);
};

}  // namespace quillmere
