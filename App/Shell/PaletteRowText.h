#pragma once

#include <string>

#include "App/Shell/PaletteCommand.h"

namespace quillmere {

// The words of one palette row beyond its title: the caption at its end and
// what a screen reader hears.
struct PaletteRowText {
    // The disabled reason, else the category's title.
    static std::string trailing(const PaletteCommand& command);
    // The category's title, then "Selected option" when checked and
    // "Unavailable" when disabled, joined by ", ".
    static std::string accessibilityValue(const PaletteCommand& command);
    // The disabled reason, or nothing.
    static std::string accessibilityHint(const PaletteCommand& command);
};

}  // namespace quillmere
