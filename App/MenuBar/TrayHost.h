#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Foundation/ObservableValue.h"

namespace quillmere {

// The program that shows our items in its tray, as far as the app can tell.
// Trays differ in what they do with items (where a new one goes, whether they
// draw labels, how their menus read shortcut keys, what their clicks' points
// mean), so the app asks which one it serves instead of guessing from one
// detail at a time; each one's ways are in its TrayHostProfile.
enum class TrayHost {
    gnomeShell,            // GNOME Shell's AppIndicator extension, inside gnome-shell
    xfcePanel,             // xfce4-panel's status tray plugin
    lxqtPanel,             // lxqt-panel's status notifier plugin
    plasma,                // Plasma's system tray (the watcher runs in kded)
    mateNotificationArea,  // mate-panel's notification area applet
    waybar,                // waybar's tray module
    swaybar,               // Sway's own bar
    other,                 // any other tray, or none known
};

// The tray whose StatusNotifierWatcher runs in `program`, the path (or only
// the name) of the watcher owner's executable; none when the program is not
// one we know, or is empty (it could not be read).
std::optional<TrayHost> trayHostOfProgram(std::string_view program);

// The tray that the desktop named by `desktopNames` (XDG_CURRENT_DESKTOP, in
// lower case) comes with. The first name is the desktop itself and later ones
// those it borrows from ("budgie:gnome", "ubuntu:gnome"), so the first name we
// know decides.
TrayHost trayHostOfDesktop(const std::vector<std::string>& desktopNames);

// The tray served when the watcher's owner runs `program`: the one we know it
// for; `desktopHost`, the tray the desktop comes with, when the program could
// not be read (empty: another PID namespace); any other program is another
// tray (gnome-flashback, snixembed), whatever the desktop is called.
TrayHost trayHostServedBy(std::string_view program, TrayHost desktopHost);

// The tray the app serves now, which changes when a panel starts after the
// app or another takes the watcher over. What looks or reads differently per
// tray (the items' pictures, the menus' key names, the popover's window)
// follows it.
using CurrentTrayHost = ObservableValue<TrayHost>;

}  // namespace quillmere
