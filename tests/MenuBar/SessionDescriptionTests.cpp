/*
 * Checks how a desktop session is mapped to the tray that will draw the item. There are two
 * sources of evidence, the program that runs the tray's watcher and the names in
 * XDG_CURRENT_DESKTOP, and each is first tested by itself. The last test joins them through
 * SessionDescription::read, where a program that could be read outranks the desktop's names. The
 * environment is replaced by a lookup over a map, so the results do not depend on the machine
 * running the tests.
 */
#include "App/MenuBar/SessionDescription.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace quillmere {
namespace {

// Turns a host into a word so that a failed comparison prints something readable. The switch has
// no default, which lets compilers warn when an enumerator is added without a case; the return
// after it covers values outside the enumeration.
const char* hostName(TrayHost host) {
    switch (host) {
        case TrayHost::gnomeShell:
            return "gnomeShell";
        case TrayHost::xfcePanel:
            return "xfcePanel";
        case TrayHost::lxqtPanel:
            return "lxqtPanel";
        case TrayHost::plasma:
            return "plasma";
        case TrayHost::mateNotificationArea:
            return "mateNotificationArea";
        case TrayHost::waybar:
            return "waybar";
        case TrayHost::swaybar:
            return "swaybar";
        case TrayHost::other:
            return "other";
    }
    return "?";
}

// Stands in for the environment. The map is moved into the returned function, which therefore
// stays valid after the argument is gone. A missing name gives an empty optional, not an empty
// string.
SessionDescription::Variable variables(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        // The map's default comparison does not accept a string_view as a key, so a string is
        // built for the lookup.
        const auto found = values.find(std::string(name));
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

// The file name must match whole, with or without a folder. "wrapper-2.0" says too little by
// itself and counts only under an xfce4 folder. No result means that the program decides nothing,
// which is not the same as TrayHost::other.
TEST(SessionDescriptionTests, TheWatchersProgramNamesItsTray) {
    struct Case {
        const char* program;
        std::optional<TrayHost> host;
    };
    const Case cases[] = {
        {"/usr/bin/gnome-shell", TrayHost::gnomeShell},
        {"gnome-shell", TrayHost::gnomeShell},  // a name alone, from /proc/<pid>/comm
        // xfce4-panel's tray runs in its plugin wrapper, known by its folder.
        {"/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0", TrayHost::xfcePanel},
        {"/usr/bin/xfce4-panel", TrayHost::xfcePanel},
        {"/usr/bin/lxqt-panel", TrayHost::lxqtPanel},
        {"/usr/bin/kded5", TrayHost::plasma},
        {"/usr/bin/plasmashell", TrayHost::plasma},
        // MATE's notification area: its applet, or its name as the kernel
        // keeps it (15 characters).
        {"/usr/lib/mate-panel/notification-area-applet", TrayHost::mateNotificationArea},
        {"notification-ar", TrayHost::mateNotificationArea},
        {"/usr/bin/waybar", TrayHost::waybar},
        {"/usr/bin/swaybar", TrayHost::swaybar},
        {"", std::nullopt},                                          // could not be read
        {"/usr/bin/some-panel", std::nullopt},                       // not one we know
        {"/usr/libexec/gnome-shell-calendar-server", std::nullopt},  // names match whole
        {"/usr/lib/other/panel/wrapper-2.0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(trayHostOfProgram(c.program), c.host);
    }
}

// The names are tried from left to right and the first known one ends the search. "Budgie:GNOME"
// stops at Budgie and gives other without reaching GNOME, while "X-Custom:KDE" skips its unknown
// first name. An empty list, or one made of separators alone, gives other.
TEST(SessionDescriptionTests, TheDesktopsFirstKnownNameDecidesItsTray) {
    struct Case {
        const char* currentDesktop;
        TrayHost host;
    };
    const Case cases[] = {
        {"GNOME", TrayHost::gnomeShell},
        {"ubuntu:GNOME", TrayHost::gnomeShell},
        {"GNOME-Classic:GNOME", TrayHost::gnomeShell},
        {"Budgie:GNOME", TrayHost::other},  // Budgie draws its own tray
        {"X-Cinnamon", TrayHost::other},
        {"XFCE", TrayHost::xfcePanel},
        {"LXQt", TrayHost::lxqtPanel},
        {"KDE", TrayHost::plasma},
        {"MATE", TrayHost::mateNotificationArea},
        {"X-Custom:KDE", TrayHost::plasma},  // an unknown first name is passed over
        {"sway", TrayHost::swaybar},
        {"", TrayHost::other},
        {"::", TrayHost::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentDesktop);
        EXPECT_EQ(hostName(trayHostOfDesktop(desktopNamesOf(c.currentDesktop))), hostName(c.host));
    }
}

// An empty program and an unknown one lead to different results. With XFCE as the desktop, an
// empty program falls back to the name and gives xfcePanel, but "/usr/bin/snixembed" gives other.
TEST(SessionDescriptionTests, ReadingTheSessionTakesTheWatchersProgramOverTheDesktopsNames) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> variables;
        const char* watcherProgram;
        TrayHost host;
    };
    const Case cases[] = {
        {"GNOME", {{"XDG_CURRENT_DESKTOP", "GNOME"}}, "/usr/bin/gnome-shell", TrayHost::gnomeShell},
        {"LXQt without its desktop name: the panel says it",
         {{"DISPLAY", ":0"}},
         "/usr/bin/lxqt-panel",
         TrayHost::lxqtPanel},
        {"Xfce's watcher in another PID namespace: the desktop's names say it",
         {{"XDG_CURRENT_DESKTOP", "XFCE"}},
         "",
         TrayHost::xfcePanel},
        // A program that was read and is none we know is another tray, not
        // the one the desktop's name suggests.
        {"GNOME Flashback's watcher",
         {{"XDG_CURRENT_DESKTOP", "GNOME-Flashback:GNOME"}},
         "/usr/libexec/gnome-flashback",
         TrayHost::other},
        {"snixembed on Xfce",
         {{"XDG_CURRENT_DESKTOP", "XFCE"}},
         "/usr/bin/snixembed",
         TrayHost::other},
        {"nothing known", {}, "", TrayHost::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The watcher's program is passed in separately, since it does not come from the
        // environment.
        const SessionDescription session =
            SessionDescription::read(variables(c.variables), c.watcherProgram);
        EXPECT_EQ(hostName(session.trayHost()), hostName(c.host));
    }
}

}  // namespace
}  // namespace quillmere
