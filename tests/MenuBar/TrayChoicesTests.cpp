// What the app does its own way per tray, decided from one reading of the
// session: the items' presentation and the popover's kind of window.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/MenuBar/PopoverWindowKind.h"
#include "App/MenuBar/SessionDescription.h"
#include "App/MenuBar/StatusItemPresentation.h"

namespace quillmere {
namespace {

struct SessionCase {
    const char* desktop;         // XDG_CURRENT_DESKTOP; empty for unset
    const char* type;            // XDG_SESSION_TYPE; empty for unset
    const char* watcherProgram;  // empty when none could be read
};

SessionDescription sessionOf(const SessionCase& c) {
    std::map<std::string, std::string> values;
    if (*c.desktop != '\0') {
        values["XDG_CURRENT_DESKTOP"] = c.desktop;
    }
    if (*c.type != '\0') {
        values["XDG_SESSION_TYPE"] = c.type;
    }
    return SessionDescription::read(
        [&](std::string_view name) -> std::optional<std::string> {
            const auto found = values.find(std::string(name));
            return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
        },
        c.watcherProgram);
}

std::string traceOf(const SessionCase& c) {
    return std::string("desktop '") + c.desktop + "', " + (*c.type ? c.type : "no type") +
           ", watcher '" + c.watcherProgram + "'";
}

TEST(TrayChoicesTests, OnlyGnomeShellsTrayGetsItemsWithLabels) {
    struct Case {
        SessionCase session;
        StatusItemPresentation expected;
    };
    const std::vector<Case> cases = {
        {{"GNOME", "wayland", "/usr/bin/gnome-shell"}, StatusItemPresentation::iconAndLabel},
        {{"ubuntu:GNOME", "x11", ""}, StatusItemPresentation::iconAndLabel},
        {{"", "x11", "/usr/bin/gnome-shell"}, StatusItemPresentation::iconAndLabel},
        // Budgie names GNOME after itself but draws its own tray.
        {{"Budgie:GNOME", "x11", ""}, StatusItemPresentation::squareValue},
        {{"Budgie:GNOME", "x11", "/usr/bin/budgie-panel"}, StatusItemPresentation::squareValue},
        // Another tray under a GNOME session (the watcher's program wins).
        {{"GNOME", "x11", "/usr/bin/xfce4-panel"}, StatusItemPresentation::squareValue},
        {{"KDE", "x11", "/usr/bin/kded5"}, StatusItemPresentation::squareValue},
        {{"", "", ""}, StatusItemPresentation::squareValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceOf(c.session));
        EXPECT_EQ(presentationForTray(sessionOf(c.session).trayHost()), c.expected);
    }
}

// A popup opens where it is asked to and closes on any click elsewhere, on
// every tray but GNOME Shell's top bar, which needs a window that takes the
// keyboard on Wayland and on X11 alike.
TEST(TrayChoicesTests, OnlyGnomeShellsTopBarGetsAPopoverThatTakesTheKeyboard) {
    struct Case {
        SessionCase session;
        PopoverWindowKind expected;
    };
    const std::vector<Case> cases = {
        {{"GNOME", "wayland", "/usr/bin/gnome-shell"}, PopoverWindowKind::keyWindow},
        {{"GNOME", "x11", "/usr/bin/gnome-shell"}, PopoverWindowKind::keyWindow},
        {{"ubuntu:GNOME", "wayland", ""}, PopoverWindowKind::keyWindow},
        // Sway places a tool window in the middle of the screen.
        {{"sway", "wayland", "/usr/bin/waybar"}, PopoverWindowKind::popup},
        {{"", "wayland", ""}, PopoverWindowKind::popup},
        {{"KDE", "wayland", "/usr/bin/kded5"}, PopoverWindowKind::popup},
        {{"Budgie:GNOME", "x11", ""}, PopoverWindowKind::popup},
        {{"XFCE", "x11", "/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0"},
         PopoverWindowKind::popup},
        {{"LXQt", "x11", "/usr/bin/lxqt-panel"}, PopoverWindowKind::popup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(traceOf(c.session));
        EXPECT_EQ(popoverWindowKindFor(sessionOf(c.session)), c.expected);
    }
}

}  // namespace
}  // namespace quillmere
