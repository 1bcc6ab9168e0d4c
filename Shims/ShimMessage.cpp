/*
 * Fills fixed-size message buffers with cut, terminated text and reads them back as valid UTF-8
 * strings.
 */
#include "Shims/ShimMessage.h"

#include <algorithm>
#include <cstring>

#include "Platform/Utf8.h"

namespace quillmere {

void ShimMessage::copy(std::string_view text, char* buffer, std::size_t capacity) noexcept {
    if (buffer == nullptr || capacity == 0) {
        return;
    }
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

std::string ShimMessage::text(const char* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) {
        return {};
    }
    const char* end = static_cast<const char*>(std::memchr(buffer, '\0', capacity));
    // Without a terminator the whole capacity counts as text, so reading stays inside the buffer;
    // "abc" and its terminator in 128 bytes give 3.
    const std::size_t length = end == nullptr ? capacity : static_cast<std::size_t>(end - buffer);
    return Utf8::repaired(std::string_view(buffer, length));
}

}  // namespace quillmere
