#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/MenuBar/TrayHost.h"

namespace quillmere {

// The kind of display session the app runs in.
enum class SessionType {
    x11,
    wayland,  // the app itself runs on Xwayland
    unknown,
};

// What the app knows of the desktop session it was started in, read once at
// launch and handed to everything that behaves differently per desktop: the
// tray items, the quick menu's shortcut names and the popover's window. One
// reading keeps them from disagreeing.
struct SessionDescription {
    // XDG_CURRENT_DESKTOP's names in lower case, in their order.
    std::vector<std::string> desktopNames;
    SessionType type = SessionType::unknown;
    // The tray the watcher's owner program names, when a watcher was on the
    // bus at launch and its program could be read.
    std::optional<TrayHost> trayProgram;

    // The tray the app serves: the watcher's program where it was read, else
    // the tray the desktop comes with.
    TrayHost trayHost() const;
    // The tray the desktop comes with, for when a watcher's program cannot be
    // read (another PID namespace, a watcher that appears later).
    TrayHost desktopTrayHost() const { return trayHostOfDesktop(desktopNames); }

    // Reads the session from its variables (XDG_CURRENT_DESKTOP,
    // XDG_SESSION_TYPE, WAYLAND_DISPLAY) and `watcherProgram`, the path of the
    // program that owns the tray's watcher (empty when none or unreadable).
    using Variable = std::function<std::optional<std::string>(std::string_view name)>;
    static SessionDescription read(const Variable& variable, std::string_view watcherProgram);
};

// XDG_CURRENT_DESKTOP's colon-separated names, in lower case, empty ones left out.
std::vector<std::string> desktopNamesOf(std::string_view currentDesktop);

}  // namespace quillmere
