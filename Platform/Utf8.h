#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// Names that come from the system (processes, mounts, interfaces, labels) are
// arbitrary bytes. They are decoded as UTF-8 with every invalid sequence
// replaced by U+FFFD, so what reaches the interface, logs and JSON is valid
// text.
struct Utf8 {
    static std::string repaired(std::string_view bytes);
    // Writes the repaired text into `out`, reusing its storage.
    static void repair(std::string_view bytes, std::string& out);
    static bool isValid(std::string_view bytes);
};

}  // namespace quillmere
