#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "App/MenuBar/PopoverPlacement.h"
#include "App/MenuBar/PopoverWindowKind.h"
#include "App/MenuBar/StatusItemPresentation.h"
#include "App/MenuBar/TrayBehaviour.h"
#include "App/MenuBar/TrayHost.h"

namespace quillmere {

// Where the colours of the panel an item stands on are read.
enum class PanelInkSource {
    gnomeTopBar,     // GNOME Shell's top bar, dark whatever the theme
    xfcePanel,       // the GTK theme, with xfconf's dark mode and XSETTINGS
    lxqtPanel,       // lxqt-panel's theme
    plasmaColours,   // Plasma's colour scheme
    gtkWhereShared,  // the GTK theme a settings manager shares, if one runs
};

// How a tray reads the key of a shortcut in an item's menu. GTK hosts
// (libdbusmenu-gtk: Xfce, MATE) take X keysym names ("comma"), the
// protocol's own, and show nothing for ","; Qt hosts (libdbusmenu-qt:
// Plasma, LXQt) take Qt's key text (",") and show nothing for "comma". Both
// read "plus" and "minus".
enum class MenuKeyNames { keysym, qt };

// Everything that differs between the trays the app serves, one record per
// tray host. The host is recognised by the program that owns the watcher
// (`programs`, or a program in `programFolder`) or, where that cannot be
// read, by the desktop's name (`desktopNames`, lower case); a new tray is one
// new record.
struct TrayHostProfile {
    TrayHost host = TrayHost::other;
    // For the log: "xfce4-panel".
    std::string_view name;
    // Executable names (or the first 15 characters the kernel keeps as a
    // process's name), and a folder whose programs serve this tray.
    std::span<const std::string_view> programs;
    std::string_view programFolder;
    std::span<const std::string_view> desktopNames;

    // Where new items go, whether the tray keeps its own saved list (then
    // the app adds ours to it), how long an item waits before it leaves.
    TrayBehaviour behaviour;
    StatusItemPresentation presentation = StatusItemPresentation::squareValue;
    PanelInkSource ink = PanelInkSource::gtkWhereShared;
    // Whether the tray says how large its cells are (xfconf's icon size).
    bool tellsCellSide = false;
    MenuKeyNames keyNames = MenuKeyNames::keysym;
    ActivatePoint activatePoint = ActivatePoint::onScreen;
    PopoverWindowKind popoverKind = PopoverWindowKind::popup;
    // Whether, with the app on a Wayland compositor's Xwayland, a key
    // window covers the rest of the desktop while it shows, to hear a press
    // outside it: GNOME Shell tells the X server of no press on its top bar,
    // its desktop or a Wayland window, and moves the keyboard for none of
    // the first two.
    bool coversTheDesktopOnWayland = false;
    // Whether a click first leaves the desktop's overview, which covers
    // every window (GNOME Shell's).
    bool leavesOverviewFirst = false;
};

const TrayHostProfile& trayHostProfile(TrayHost host);

// Whether a popover shown for `host`'s tray covers the rest of the desktop
// while it shows (coversTheDesktopOnWayland), in a session whose variables
// `variable` reads: the app is on a Wayland compositor's Xwayland when
// XDG_SESSION_TYPE says "wayland", or, where it is not set, when
// WAYLAND_DISPLAY names a display.
bool popoverCoversTheDesktop(
    TrayHost host, const std::function<std::optional<std::string>(std::string_view)>& variable);

// Every record, `other` last.
std::span<const TrayHostProfile> trayHostProfiles();

}  // namespace quillmere
