#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere {

// Names that come from the system (processes, mounts, interfaces, labels) are
// arbitrary bytes. They are decoded as UTF-8 with every invalid sequence
// replaced by U+FFFD, so what reaches the interface, logs and JSON is valid
// text.
struct Utf8 {
    static constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

    // One step of decoding: the scalar at the front of the bytes and how
    // many bytes it took. An ill-formed sequence gives `valid` false and the
    // length of its maximal invalid prefix (at least one byte), so a decoder
    // that emits U+FFFD per step repairs text the way `repaired` does.
    struct Step {
        char32_t scalar;
        std::size_t length;
        bool valid;
    };

    // `bytes` must not be empty.
    static Step decodeFront(std::string_view bytes);

    static std::string repaired(std::string_view bytes);
    // Writes the repaired text into `out`, reusing its storage.
    static void repair(std::string_view bytes, std::string& out);
    static bool isValid(std::string_view bytes);
};

}  // namespace quillmere
