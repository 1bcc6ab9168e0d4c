/*
 * Works out which tray is served by looking names up in the profiles, from the watcher's program
 * where it is known and from the desktop's names otherwise.
 */
#include "App/MenuBar/TrayHost.h"

#include <algorithm>

#include "App/MenuBar/TrayHostProfile.h"

namespace quillmere {

std::optional<TrayHost> trayHostOfProgram(std::string_view program) {
    const std::size_t slash = program.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? program : program.substr(slash + 1);
    // Keeps its last slash, so a profile's folder that ends in one can match.
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : program.substr(0, slash + 1);
    // Exact names are tried in every profile before any folder, so a folder match cannot override
    // a known program.
    for (const TrayHostProfile& profile : trayHostProfiles()) {
        if (std::find(profile.programs.begin(), profile.programs.end(), name) !=
            profile.programs.end()) {
            return profile.host;
        }
    }
    for (const TrayHostProfile& profile : trayHostProfiles()) {
        // An empty folder text would be found in any path, so profiles without one are skipped.
        if (!profile.programFolder.empty() && !folder.empty() &&
            folder.find(profile.programFolder) != std::string_view::npos) {
            return profile.host;
        }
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
    // Names form the outer loop, so their order decides and not that of the profiles.
    for (const std::string& name : desktopNames) {
        for (const TrayHostProfile& profile : trayHostProfiles()) {
            if (std::find(profile.desktopNames.begin(), profile.desktopNames.end(), name) !=
                profile.desktopNames.end()) {
                return profile.host;
            }
        }
    }
    return TrayHost::other;
}

}  // namespace quillmere
