#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "Core/StatusLevel.h"
#include "DesignSystem/DynamicColor.h"

namespace quillmere::Theme {

// How a status level looks: its colour, symbol and name.
enum class Status : std::uint8_t { normal, elevated, high, critical };

inline constexpr std::array<Status, 4> allStatuses{Status::normal, Status::elevated, Status::high,
                                                   Status::critical};

// Status colours keep at least this contrast ratio against the window and
// card backgrounds.
inline constexpr double minimumStatusContrast = 3;

// The look of a level measured elsewhere.
constexpr Status status(StatusLevel level) {
    return static_cast<Status>(rawValue(level));
}

// "checkmark.circle", "exclamationmark.circle", "exclamationmark.triangle",
// "xmark.octagon".
std::string_view symbolName(Status status);

// "Normal", "Elevated", "High", "Critical".
std::string_view label(Status status);

// The base colour: the label colour for normal, then yellow, orange, red.
DynamicColor nsColor(Status status);

// The base colour adjusted to keep the minimum contrast in the appearance it
// is drawn in. `foreground` and `color` are the same colour.
DynamicColor foreground(Status status);
DynamicColor color(Status status);

}  // namespace quillmere::Theme
