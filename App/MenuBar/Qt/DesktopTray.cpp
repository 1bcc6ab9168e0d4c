#include "App/MenuBar/Qt/DesktopTray.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QSystemTrayIcon>

#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "App/MenuBar/Qt/TrayIconStatusItemHost.h"
#include "App/MenuBar/Qt/TrayWatcherProcess.h"
#include "Core/LogSubsystem.h"
#include "Platform/Logger.h"
#include "Platform/XdgDirectories.h"

namespace quillmere {

namespace {

bool hasWatcher(const QDBusConnection& bus) {
    return bus.isConnected() && bus.interface() != nullptr &&
           bus.interface()
               ->isServiceRegistered(QString::fromLatin1(SniStatusItem::watcherService))
               .value();
}

// The program that owns the watcher's name on `bus`; empty when there is no
// watcher or its program cannot be read (another PID namespace).
std::string watcherProgramOn(const QDBusConnection& bus) {
    QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (daemon == nullptr) {
        return {};
    }
    const QDBusReply<QString> owner =
        daemon->serviceOwner(QString::fromLatin1(SniStatusItem::watcherService));
    if (!owner.isValid() || owner.value().isEmpty()) {
        return {};
    }
    const QDBusReply<uint> pid = daemon->servicePid(owner.value());
    if (!pid.isValid() || pid.value() == 0) {
        return {};
    }
    return TrayWatcherProcess::read(pid.value()).program;
}

}  // namespace

SessionDescription readDesktopSession(const QDBusConnection& bus) {
    return SessionDescription::read(XdgEnvironment::process().variable, watcherProgramOn(bus));
}

std::unique_ptr<StatusBarHost> makeDesktopTray(const SessionDescription& session,
                                               const PanelInk& panelInk,
                                               std::shared_ptr<CurrentTrayHost> current,
                                               bool& trayFound) {
    const Logger logger(LogSubsystem::menuBar, "status-bar");
    current->set(session.trayHost());
    const bool watcher = hasWatcher(QDBusConnection::sessionBus());
    if (!watcher && QSystemTrayIcon::isSystemTrayAvailable()) {
        logger.info("No StatusNotifierItem watcher: using the XEmbed tray");
        return std::make_unique<TrayIconStatusBarHost>(panelInk);
    }
    if (!watcher) {
        logger.warning(
            "No tray host was found: menu-bar items show once a panel with a tray starts");
        trayFound = false;
    }
    // Where the watcher's program cannot be read when it comes (one in
    // another PID namespace), the tray the desktop comes with is the one to
    // go by.
    const TrayHostProfile& profile = trayHostProfile(current->get());
    auto tray = std::make_unique<SniStatusBarHost>(QString(), profile.presentation, panelInk,
                                                   nullptr, session.desktopTrayHost(), current);
    tray->setShortcutKeyNames(profile.keyNames);
    return tray;
}

}  // namespace quillmere
