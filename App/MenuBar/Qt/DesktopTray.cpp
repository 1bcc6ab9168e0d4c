#include "App/MenuBar/Qt/DesktopTray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSystemTrayIcon>

#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "App/MenuBar/Qt/TrayIconStatusItemHost.h"
#include "Core/LogSubsystem.h"
#include "Platform/Logger.h"

namespace quillmere {

std::unique_ptr<StatusBarHost> makeDesktopTray(bool darkAppearance) {
    const Logger logger(LogSubsystem::menuBar, "status-bar");
    const StatusItemPresentation presentation = SniStatusBarHost::presentationForThisDesktop();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool watcher = bus.isConnected() && bus.interface() != nullptr &&
                         bus.interface()->isServiceRegistered(QString::fromLatin1(SniStatusItem::watcherService)).value();
    if (!watcher && QSystemTrayIcon::isSystemTrayAvailable()) {
        logger.info("No StatusNotifierItem watcher: using the XEmbed tray");
        return std::make_unique<TrayIconStatusBarHost>(
            SniStatusBarHost::panelInkFor(StatusItemPresentation::squareValue, darkAppearance));
    }
    if (!watcher) {
        logger.warning("No tray host was found: menu-bar items show once a panel with a tray starts");
    }
    return std::make_unique<SniStatusBarHost>(QString(), presentation,
                                              SniStatusBarHost::panelInkFor(presentation, darkAppearance));
}

bool sessionHasTray() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool watcher =
        bus.isConnected() && bus.interface() != nullptr &&
        bus.interface()
            ->isServiceRegistered(QString::fromLatin1(SniStatusItem::watcherService))
            .value();
    return watcher || QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace quillmere
