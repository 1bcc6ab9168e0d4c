/*
 * Prints whole seconds through integer division, and other durations as a double in fmt's default
 * short form.
 */
#include "Core/Duration.h"

#include <fmt/format.h>

namespace quillmere {

std::string secondsText(Duration duration) {
    const auto ns = duration.count();
    if (ns % 1'000'000'000 == 0) {
        return fmt::format("{}", ns / 1'000'000'000);
    }
    return fmt::format("{}", static_cast<double>(ns) / 1e9);
}

}  // namespace quillmere
