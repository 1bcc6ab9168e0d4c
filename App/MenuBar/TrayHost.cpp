#include "App/MenuBar/TrayHost.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quillmere {

std::optional<TrayHost> trayHostOfProgram(std::string_view program) {
    static constexpr std::array<std::pair<std::string_view, TrayHost>, 6> programs{{
        {"gnome-shell", TrayHost::gnomeShell},
        {"xfce4-panel", TrayHost::xfcePanel},
        {"lxqt-panel", TrayHost::lxqtPanel},
        {"kded5", TrayHost::plasma},
        {"kded6", TrayHost::plasma},
        {"plasmashell", TrayHost::plasma},
    }};
    static constexpr std::string_view xfcePanelFolder = "/xfce4/panel/";
    const std::size_t slash = program.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? program : program.substr(slash + 1);
    for (const auto& [known, host] : programs) {
        if (name == known) {
            return host;
        }
    }
    if (slash != std::string_view::npos &&
        program.substr(0, slash + 1).find(xfcePanelFolder) != std::string_view::npos) {
        return TrayHost::xfcePanel;
    }
    return std::nullopt;
}

TrayHost trayHostServedBy(std::string_view program, TrayHost desktopHost) {
    if (program.empty()) {
        return desktopHost;
    }
    return trayHostOfProgram(program).value_or(TrayHost::other);
}

TrayHost trayHostOfDesktop(const std::vector<std::string>& desktopNames) {
    // Desktops that name GNOME after their own name but draw their own tray
    // are listed as `other`, so that their first name decides.
    static constexpr std::array<std::pair<std::string_view, TrayHost>, 15> desktops{{
        {"gnome", TrayHost::gnomeShell},
        {"gnome-classic", TrayHost::gnomeShell},
        {"ubuntu", TrayHost::gnomeShell},
        {"pop", TrayHost::gnomeShell},
        {"zorin", TrayHost::gnomeShell},
        {"xfce", TrayHost::xfcePanel},
        {"lxqt", TrayHost::lxqtPanel},
        {"kde", TrayHost::plasma},
        {"budgie", TrayHost::other},
        {"x-cinnamon", TrayHost::other},
        {"cinnamon", TrayHost::other},
        {"mate", TrayHost::other},
        {"pantheon", TrayHost::other},
        {"unity", TrayHost::other},
        {"lxde", TrayHost::other},
    }};
    for (const std::string& name : desktopNames) {
        const auto found = std::find_if(desktops.begin(), desktops.end(),
                                        [&](const auto& entry) { return entry.first == name; });
        if (found != desktops.end()) {
            return found->second;
        }
    }
    return TrayHost::other;
}

}  // namespace quillmere
