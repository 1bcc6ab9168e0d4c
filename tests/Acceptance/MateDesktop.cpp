#include "tests/Acceptance/MateDesktop.h"

#include <QDBusConnectionInterface>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>

#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {

namespace fs = std::filesystem;
using testing::waitUntil;

namespace {

bool nameOwned(QDBusConnection bus, const QString& name) {
    return bus.interface()->isServiceRegistered(name).value();
}

// MATE's own default layout, as far as this session runs its applets: a top
// panel with the menus at its start and the notification area near its end,
// and a bottom panel. A tray at the screen's left edge would hide that the
// notification area tells a point in its own widget, not on the screen.
constexpr const char* layout = R"([org/mate/panel/general]
object-id-list=['menu-bar', 'notification-area']
toplevel-id-list=['top', 'bottom']
locked-down=true

[org/mate/panel/toplevels/top]
orientation='top'
size=24
expand=true
screen=0

[org/mate/panel/toplevels/bottom]
orientation='bottom'
size=24
expand=true
screen=0

[org/mate/panel/objects/menu-bar]
object-type='menu-bar'
toplevel-id='top'
position=0
locked=true

[org/mate/panel/objects/notification-area]
object-type='applet'
applet-iid='NotificationAreaAppletFactory::NotificationArea'
toplevel-id='top'
position=10
relative-to-edge='end'
locked=true
)";

}  // namespace

void MateDesktop::writeSettings() const {
    const fs::path folder = home.path() / "config/glib-2.0/settings";
    fs::create_directories(folder);
    std::ofstream settings(folder / "keyfile");
    settings << layout;
    if (!gtkTheme.empty()) {
        settings << "\n[org/mate/desktop/interface]\ngtk-theme='" << gtkTheme << "'\n";
    }
}

QString MateDesktop::hostProgram() const {
    return QStringLiteral("mate-panel");
}

void MateDesktop::addDesktopVariables(QProcessEnvironment& e) const {
    e.insert("XDG_CURRENT_DESKTOP", "MATE");
    e.insert("XDG_SESSION_TYPE", "x11");
}

bool MateDesktop::startHost() {
    if (display.display().empty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return false;
    }
    const QString applet = firstInstalled({"/usr/lib/mate-panel/notification-area-applet",
                                           "/usr/libexec/mate-panel/notification-area-applet"});
    if (applet.isEmpty()) {
        ADD_FAILURE() << "MATE's notification area applet is not installed (package mate-panel)";
        return false;
    }
    // The session's settings in a file of its own.
    writeSettings();
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.insert("DISPLAY", appDisplay());
    e.insert("GSETTINGS_BACKEND", "keyfile");
    QDBusConnection bus = sessionBus->connect(QStringLiteral("mate-names"));
    if (!gtkTheme.empty()) {
        hostProcesses.push_back(
            std::make_unique<HostProcess>(QStringLiteral("mate-settings-daemon"), QStringList{}, e,
                                          home.path() / "host-settings-daemon.log"));
        if (!waitUntil([&] { return nameOwned(bus, QStringLiteral("org.mate.SettingsDaemon")); },
                       10000)) {
            ADD_FAILURE() << "MATE's settings daemon did not start (package mate-settings-daemon)";
            return false;
        }
    }
    // The panel asks the bus for the applet's factory: it runs before the
    // panel looks for it, as the bus would start it in a MATE session.
    hostProcesses.push_back(
        std::make_unique<HostProcess>(applet, QStringList{}, e, home.path() / "host-applet.log"));
    if (!waitUntil(
            [&] {
                return nameOwned(
                    bus, QStringLiteral("org.mate.panel.applet.NotificationAreaAppletFactory"));
            },
            10000)) {
        ADD_FAILURE() << "the notification area applet did not take its name";
        return false;
    }
    hostProcesses.push_back(std::make_unique<HostProcess>(
        QStringLiteral("mate-panel"), QStringList{}, e, home.path() / "host-panel.log"));
    if (!waitUntil([&] { return nameOwned(bus, QStringLiteral("org.kde.StatusNotifierWatcher")); },
                   20000)) {
        ADD_FAILURE() << "MATE's notification area took no StatusNotifier watcher";
        return false;
    }
    return true;
}

}  // namespace quillmere::acceptance
