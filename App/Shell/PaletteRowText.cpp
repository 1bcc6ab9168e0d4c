/*
 * Derives a palette row's caption and screen-reader strings from the command alone, keeping no
 * state.
 */
#include "App/Shell/PaletteRowText.h"

namespace quillmere {

std::string PaletteRowText::trailing(const PaletteCommand& command) {
    return command.disabledReason ? *command.disabledReason : std::string(title(command.category));
}

std::string PaletteRowText::accessibilityValue(const PaletteCommand& command) {
    // Starts from the category's title, so a checked, disabled page command reads "Page, Selected
    // option, Unavailable".
    std::string value(title(command.category));
    if (command.isChecked) {
        value += ", Selected option";
    }
    if (command.disabledReason) {
        value += ", Unavailable";
    }
    return value;
}

std::string PaletteRowText::accessibilityHint(const PaletteCommand& command) {
    return command.disabledReason.value_or(std::string());
}

}  // namespace quillmere
