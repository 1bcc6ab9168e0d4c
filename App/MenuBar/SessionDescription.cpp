/*
 * Turns the desktop's environment value and the watcher's program path into a session record, from
 * which the launch tray is worked out on request.
 */
#include "App/MenuBar/SessionDescription.h"

#include <algorithm>
#include <cctype>

namespace quillmere {

std::vector<std::string> desktopNamesOf(std::string_view currentDesktop) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // For "ubuntu:GNOME" (size 12) the first pass ends at 6 and the second starts at 7 and ends at
    // 12; start is then 13 and the loop stops. Without the min, a last name would end at npos.
    while (start <= currentDesktop.size()) {
        const std::size_t end = std::min(currentDesktop.find(':', start), currentDesktop.size());
        std::string name(currentDesktop.substr(start, end - start));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
        start = end + 1;
    }
    return names;
}

TrayHost SessionDescription::trayHost() const {
    return trayHostServedBy(watcherProgram, desktopTrayHost());
}

SessionDescription SessionDescription::read(const Variable& variable,
                                            std::string_view watcherProgram) {
    SessionDescription session;
    session.desktopNames = desktopNamesOf(variable("XDG_CURRENT_DESKTOP").value_or(""));
    session.watcherProgram = std::string(watcherProgram);
    return session;
}

}  // namespace quillmere
