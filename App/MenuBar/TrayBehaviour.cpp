/*
 * Gives an item the category and title that a sorting tray orders it by, each worked out from the
 * arguments alone.
 */
#include "App/MenuBar/TrayBehaviour.h"

namespace quillmere {

TrayCategory trayCategoryOf(std::string_view itemId) {
    return itemId == "battery" || itemId == "sensors" ? TrayCategory::hardware
                                                      : TrayCategory::applicationStatus;
}

std::string_view trayCategoryName(TrayCategory category) {
    switch (category) {
        case TrayCategory::hardware:
            return "Hardware";
        case TrayCategory::applicationStatus:
            // Leaves the switch for the return below, so a value outside the enum gets this name
            // too.
            break;
    }
    return "ApplicationStatus";
}

std::string trayTitle(const TrayBehaviour& behaviour, std::string_view ownTitle) {
    if (!behaviour.sortsByTitle) {
        return std::string(ownTitle);
    }
    std::string title(trayApplicationName);
    title += ' ';
    title += ownTitle;
    return title;
}

}  // namespace quillmere
