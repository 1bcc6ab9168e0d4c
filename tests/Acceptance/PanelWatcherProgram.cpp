// A stand-in for a panel's tray watcher, run as a program of its own so that
// the app, which tells trays apart by the program that owns the watcher's
// name, reads it as the panel whose name its copy bears (a journey copies it
// to …/lxqt-panel, …/gnome-shell). It takes the watcher's name and hands
// every registration to the journey's own watcher, whose unique bus name is
// its only argument, so the journey sees the items as it always does.
//
//   panel_watcher_program :1.7      (DBUS_SESSION_BUS_ADDRESS: the journey's bus)

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>

#include <cstdio>

namespace {

class ForwardingWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

public:
    explicit ForwardingWatcher(QString journeyWatcher)
        : journeyWatcher_(std::move(journeyWatcher)) {}

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) {
        // Items name themselves by their unique name or by a path on the
        // sender's connection; the journey's watcher needs the bus name.
        const QString item = service.startsWith(QLatin1Char(':')) ? service : message().service();
        QDBusMessage forward = QDBusMessage::createMethodCall(
            journeyWatcher_, QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("RegisterStatusNotifierItem"));
        forward << item;
        QDBusConnection::sessionBus().asyncCall(forward);
    }

private:
    QString journeyWatcher_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: panel_watcher_program <journey watcher's unique name>\n", stderr);
        return 2;
    }
    ForwardingWatcher watcher(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportScriptableContents) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fputs("panel_watcher_program: the watcher's name is taken\n", stderr);
        return 1;
    }
    return QCoreApplication::exec();
}

#include "PanelWatcherProgram.moc"
