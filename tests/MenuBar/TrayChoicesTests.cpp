// What the app does its own way per tray, decided by the tray the app serves:
// the items' presentation and the popover's kind of window.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/MenuBar/SessionDescription.h"
#include "App/MenuBar/TrayHostProfile.h"

namespace quillmere {
namespace {

struct SessionCase {
    const char* desktop;         // XDG_CURRENT_DESKTOP; empty for unset
    const char* watcherProgram;  // empty when none could be read
};

SessionDescription sessionOf(const SessionCase& c) {
    std::map<std::string, std::string> values;
    if (*c.desktop != '\0') {
        values["XDG_CURRENT_DESKTOP"] = c.desktop;
    }
    return SessionDescription::read(
        [&](std::string_view name) -> std::optional<std::string> {
            const auto found = values.find(std::string(name));
            return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
        },
        c.watcherProgram);
}

std::string traceOf(const SessionCase& c) {
    return std::string("desktop '") + c.desktop + "', watcher '" + c.watcherProgram + "'";
}

TEST(TrayChoicesTests, OnlyGnomeShellsTrayGetsItemsWithLabels) {
    struct Case {
        SessionCase session;
        StatusItemPresentation expected;
    };
    const std::vector<Case> cases = {
        {{"GNOME", "/usr/bin/gnome-shell"}, StatusItemPresentation::iconAndLabel},
        {{"ubuntu:GNOME", ""}, StatusItemPresentation::iconAndLabel},
        {{"", "/usr/bin/gnome-shell"}, StatusItemPresentation::iconAndLabel},
        // Budgie names GNOME after itself but draws its own tray.
        {{"Budgie:GNOME", ""}, StatusItemPresentation::squareValue},
        {{"Budgie:GNOME", "/usr/bin/budgie-panel"}, StatusItemPresentation::squareValue},
        // Another tray under a GNOME session (the watcher's program wins).
        {{"GNOME", "/usr/bin/xfce4-panel"}, StatusItemPresentation::squareValue},
        {{"KDE", "/usr/bin/kded5"}, StatusItemPresentation::squareValue},
        {{"", ""}, StatusItemPresentation::squareValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceOf(c.session));
        EXPECT_EQ(trayHostProfile(sessionOf(c.session).trayHost()).presentation, c.expected);
    }
}

// A popup opens where it is asked to and closes on any click elsewhere, on
// every tray but GNOME Shell's top bar, which needs a window that takes the
// keyboard on Wayland and on X11 alike, Plasma's, and the bars on Sway, where
// a popup never sees a click or a key that goes to a Wayland window. A
// watcher that GNOME Flashback runs is another tray, though the desktop names
// GNOME.
TEST(TrayChoicesTests, GnomePlasmaAndSwayGetAPopoverThatTakesTheKeyboard) {
    struct Case {
        SessionCase session;
        PopoverWindowKind expected;
    };
    const std::vector<Case> cases = {
        {{"GNOME", "/usr/bin/gnome-shell"}, PopoverWindowKind::keyWindow},
        {{"ubuntu:GNOME", ""}, PopoverWindowKind::keyWindow},
        {{"sway", "/usr/bin/waybar"}, PopoverWindowKind::keyWindow},
        {{"sway", "/usr/bin/swaybar"}, PopoverWindowKind::keyWindow},
        {{"sway", ""}, PopoverWindowKind::keyWindow},
        {{"", ""}, PopoverWindowKind::popup},
        // Plasma's own popups switch at once on a click on the next item,
        // which a popup's grab would swallow.
        {{"KDE", "/usr/bin/kded5"}, PopoverWindowKind::keyWindow},
        {{"Budgie:GNOME", ""}, PopoverWindowKind::popup},
        {{"GNOME-Flashback:GNOME", "/usr/libexec/gnome-flashback"}, PopoverWindowKind::popup},
        {{"XFCE", "/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0"}, PopoverWindowKind::popup},
        {{"LXQt", "/usr/bin/lxqt-panel"}, PopoverWindowKind::popup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceOf(c.session));
        EXPECT_EQ(trayHostProfile(sessionOf(c.session).trayHost()).popoverKind, c.expected);
    }
}

// Only GNOME Shell's popover covers the desktop, and only with the app on
// the shell's Xwayland: there no press on the top bar, the desktop or a
// Wayland window reaches the X server. In the shell's X11 session the X
// server hears them all; Sway's and Plasma's key windows close by the
// keyboard, and a popup holds the pointer.
TEST(TrayChoicesTests, OnlyGnomeShellOnWaylandCoversTheDesktopUnderAPopover) {
    struct Row {
        const char* name;
        TrayHost host;
        const char* sessionType;     // XDG_SESSION_TYPE; empty for unset
        const char* waylandDisplay;  // WAYLAND_DISPLAY; empty for unset
        bool covers;
    };
    const Row rows[] = {
        {"GNOME on Wayland", TrayHost::gnomeShell, "wayland", "wayland-0", true},
        {"GNOME on Wayland, no display named", TrayHost::gnomeShell, "wayland", "", true},
        {"GNOME on Wayland, no session type", TrayHost::gnomeShell, "", "wayland-0", true},
        {"GNOME on X11", TrayHost::gnomeShell, "x11", "", false},
        {"GNOME on X11 beside a Wayland display", TrayHost::gnomeShell, "x11", "wayland-1", false},
        {"GNOME, nothing said", TrayHost::gnomeShell, "", "", false},
        {"waybar on Sway", TrayHost::waybar, "wayland", "wayland-1", false},
        {"swaybar on Sway", TrayHost::swaybar, "wayland", "wayland-1", false},
        {"Plasma on Wayland", TrayHost::plasma, "wayland", "wayland-0", false},
        {"xfce4-panel", TrayHost::xfcePanel, "x11", "", false},
        {"lxqt-panel", TrayHost::lxqtPanel, "x11", "", false},
        {"MATE", TrayHost::mateNotificationArea, "x11", "", false},
        {"another tray on Wayland", TrayHost::other, "wayland", "wayland-0", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::map<std::string, std::string> values;
        if (*row.sessionType != '\0') {
            values["XDG_SESSION_TYPE"] = row.sessionType;
        }
        if (*row.waylandDisplay != '\0') {
            values["WAYLAND_DISPLAY"] = row.waylandDisplay;
        }
        const auto variable = [&](std::string_view name) -> std::optional<std::string> {
            const auto found = values.find(std::string(name));
            return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        EXPECT_EQ(popoverCoversTheDesktop(row.host, variable), row.covers);
    }
}

}  // namespace
}  // namespace quillmere
