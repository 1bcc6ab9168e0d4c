#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/MenuBar/TrayHost.h"

namespace quillmere {

// What the app knows at launch of the desktop session it was started in: the
// desktop's names and the program that owns the tray's watcher then. It gives
// the tray to serve first; a panel that starts later or takes over changes
// that while the app runs (CurrentTrayHost).
struct SessionDescription {
    // XDG_CURRENT_DESKTOP's names in lower case, in their order.
    std::vector<std::string> desktopNames;
    // The path of the program that owned the tray's watcher at launch; empty
    // when there was none or it could not be read.
    std::string watcherProgram;

    // The tray the app serves at launch (trayHostServedBy).
    TrayHost trayHost() const;
    // The tray the desktop comes with, for when a watcher's program cannot be
    // read (another PID namespace).
    TrayHost desktopTrayHost() const { return trayHostOfDesktop(desktopNames); }

    // Reads the session from XDG_CURRENT_DESKTOP and `watcherProgram`.
    using Variable = std::function<std::optional<std::string>(std::string_view name)>;
    static SessionDescription read(const Variable& variable, std::string_view watcherProgram);
};

// XDG_CURRENT_DESKTOP's colon-separated names, in lower case, empty ones left out.
std::vector<std::string> desktopNamesOf(std::string_view currentDesktop);

}  // namespace quillmere
