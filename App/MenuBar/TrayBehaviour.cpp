#include "App/MenuBar/TrayBehaviour.h"

namespace quillmere {

TrayBehaviour trayBehaviourOf(TrayHost host) {
    switch (host) {
        case TrayHost::gnomeShell:
            return {TrayInsertion::prepend, false, false, false, std::chrono::milliseconds(300)};
        case TrayHost::xfcePanel:
            return {TrayInsertion::prepend, true, false, true};
        case TrayHost::plasma:
            // Among equal Titles, an item that comes while the tray runs goes
            // first; ours have Titles of their own.
            return {TrayInsertion::prepend, false, true};
        case TrayHost::lxqtPanel:
        case TrayHost::other:
            break;
    }
    return {TrayInsertion::append, false, false};
}

TrayCategory trayCategoryOf(std::string_view itemId) {
    return itemId == "battery" || itemId == "sensors" ? TrayCategory::hardware
                                                      : TrayCategory::applicationStatus;
}

std::string_view trayCategoryName(TrayCategory category) {
    switch (category) {
        case TrayCategory::hardware:
            return "Hardware";
        case TrayCategory::applicationStatus:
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
