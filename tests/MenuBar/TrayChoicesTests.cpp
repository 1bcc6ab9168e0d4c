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

}  // namespace
}  // namespace quillmere
