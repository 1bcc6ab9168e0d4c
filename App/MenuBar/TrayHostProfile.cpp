#include "App/MenuBar/TrayHostProfile.h"

#include <array>
#include <chrono>

namespace quillmere {

namespace {

using std::chrono::milliseconds;

constexpr std::array<std::string_view, 1> gnomePrograms{"gnome-shell"};
constexpr std::array<std::string_view, 5> gnomeDesktops{"gnome", "gnome-classic", "ubuntu", "pop",
                                                        "zorin"};
constexpr std::array<std::string_view, 1> xfcePrograms{"xfce4-panel"};
constexpr std::array<std::string_view, 1> xfceDesktops{"xfce"};
constexpr std::array<std::string_view, 1> lxqtPrograms{"lxqt-panel"};
constexpr std::array<std::string_view, 1> lxqtDesktops{"lxqt"};
constexpr std::array<std::string_view, 3> plasmaPrograms{"kded5", "kded6", "plasmashell"};
constexpr std::array<std::string_view, 1> plasmaDesktops{"kde"};
// The notification area runs as an applet of its own, or inside the panel.
constexpr std::array<std::string_view, 3> matePrograms{"notification-area-applet",
                                                       "notification-ar", "mate-panel"};
constexpr std::array<std::string_view, 1> mateDesktops{"mate"};
constexpr std::array<std::string_view, 1> waybarPrograms{"waybar"};
constexpr std::array<std::string_view, 1> swaybarPrograms{"swaybar"};
constexpr std::array<std::string_view, 1> swayDesktops{"sway"};
// Desktops that name GNOME after their own name but draw their own tray: their
// first name decides.
constexpr std::array<std::string_view, 6> otherDesktops{"budgie",   "x-cinnamon", "cinnamon",
                                                        "pantheon", "unity",      "lxde"};

constexpr std::array<TrayHostProfile, 8> profiles{{
    {
        .host = TrayHost::gnomeShell,
        .name = "GNOME Shell",
        .programs = gnomePrograms,
        .desktopNames = gnomeDesktops,
        // The extension reads an item 100 ms after its signal, once the
        // shell is idle.
        .behaviour = {.insertion = TrayInsertion::prepend, .quietBeforeLeaving = milliseconds(300)},
        .presentation = StatusItemPresentation::iconAndLabel,
        .ink = PanelInkSource::gnomeTopBar,
        .popoverKind = PopoverWindowKind::keyWindow,
        .coversTheDesktopOnWayland = true,
        .leavesOverviewFirst = true,
    },
    {
        .host = TrayHost::xfcePanel,
        .name = "xfce4-panel",
        .programs = xfcePrograms,
        // Its tray runs in the panel's plugin wrapper
        // (…/xfce4/panel/wrapper-2.0).
        .programFolder = "/xfce4/panel/",
        .desktopNames = xfceDesktops,
        .behaviour = {.insertion = TrayInsertion::prepend,
                      .keepsOwnOrder = true,
                      .toolTipFromNames = true},
        .ink = PanelInkSource::xfcePanel,
        .tellsCellSide = true,
    },
    {
        .host = TrayHost::lxqtPanel,
        .name = "lxqt-panel",
        .programs = lxqtPrograms,
        .desktopNames = lxqtDesktops,
        .behaviour = {.insertion = TrayInsertion::append},
        .ink = PanelInkSource::lxqtPanel,
        .keyNames = MenuKeyNames::qt,
    },
    {
        .host = TrayHost::plasma,
        .name = "Plasma",
        .programs = plasmaPrograms,
        .desktopNames = plasmaDesktops,
        // Among equal Titles, an item that comes while the tray runs goes
        // first; ours have Titles of their own.
        .behaviour = {.insertion = TrayInsertion::prepend, .sortsByTitle = true},
        .ink = PanelInkSource::plasmaColours,
        .keyNames = MenuKeyNames::qt,
        // Its own popups close when they lose the keyboard, so a click on
        // the next item reaches that item at once; a grab would swallow it.
        .popoverKind = PopoverWindowKind::keyWindow,
    },
    {
        .host = TrayHost::mateNotificationArea,
        .name = "MATE's notification area",
        .programs = matePrograms,
        .desktopNames = mateDesktops,
        .behaviour = {.insertion = TrayInsertion::append},
        .activatePoint = ActivatePoint::inTrayWidget,
    },
    // The bars of Wayland compositors: the app, an X client there, is placed
    // by the compositor (Sway centres it, then moves it where asked) and sees
    // no click outside its windows, so the popover is a key window that
    // closes when the keyboard goes elsewhere.
    {
        .host = TrayHost::waybar,
        .name = "waybar",
        .programs = waybarPrograms,
        // It shows the Title where the tool tip is empty.
        .behaviour = {.insertion = TrayInsertion::append, .toolTipFromNames = true},
        .activatePoint = ActivatePoint::inItem,
        .popoverKind = PopoverWindowKind::keyWindow,
    },
    {
        .host = TrayHost::swaybar,
        .name = "swaybar",
        .programs = swaybarPrograms,
        .desktopNames = swayDesktops,
        // It draws the first item at the bar's end, each later one before it.
        .behaviour = {.insertion = TrayInsertion::prepend},
        .popoverKind = PopoverWindowKind::keyWindow,
    },
    {
        .host = TrayHost::other,
        .name = "another tray",
        .desktopNames = otherDesktops,
        .behaviour = {.insertion = TrayInsertion::append},
    },
}};

}  // namespace

std::span<const TrayHostProfile> trayHostProfiles() {
    return profiles;
}

const TrayHostProfile& trayHostProfile(TrayHost host) {
    for (const TrayHostProfile& profile : profiles) {
        if (profile.host == host) {
            return profile;
        }
    }
    return profiles.back();
}

bool popoverCoversTheDesktop(
    TrayHost host, const std::function<std::optional<std::string>(std::string_view)>& variable) {
    const TrayHostProfile& profile = trayHostProfile(host);
    if (profile.popoverKind != PopoverWindowKind::keyWindow || !profile.coversTheDesktopOnWayland) {
        return false;
    }
    // The session's type decides where it is given; a Wayland display the
    // app can reach tells otherwise.
    const std::optional<std::string> sessionType = variable("XDG_SESSION_TYPE");
    if (sessionType && !sessionType->empty()) {
        return *sessionType == "wayland";
    }
    const std::optional<std::string> waylandDisplay = variable("WAYLAND_DISPLAY");
    return waylandDisplay && !waylandDisplay->empty();
}

}  // namespace quillmere
