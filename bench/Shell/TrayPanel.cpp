// A stand-in for a desktop panel's tray, for the app's run benchmark: it owns
// org.kde.StatusNotifierWatcher on the session bus given by the environment,
// takes the registrations of status items, reads each new item whole, and
// then re-reads the one property an item says changed (its icon, title, tool
// tip or status), as a panel does to redraw. It prints "ready" once the name is its own and the
// number of registrations so far each time one comes.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>

#include <cstdio>

namespace {

class Panel : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit Panel(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) {
        // An item names its bus name, or only its path on the sender's name.
        const QString owner = service.startsWith(QLatin1Char('/')) ? message().service() : service;
        const QString path =
            service.startsWith(QLatin1Char('/')) ? service : QStringLiteral("/StatusNotifierItem");
        for (const char* change : {"NewIcon", "NewTitle", "NewToolTip", "NewStatus"}) {
            bus_.connect(owner, path, QStringLiteral("org.kde.StatusNotifierItem"),
                         QString::fromLatin1(change), this, SLOT(itemChanged(QDBusMessage)));
        }
        readItem(owner, path);
        std::printf("registered %d\n", ++registrations_);
        std::fflush(stdout);
    }

private Q_SLOTS:
    void itemChanged(const QDBusMessage& signal) {
        const QString changed = signal.member().mid(3);  // "NewIcon" -> "Icon"
        readProperty(signal.service(), signal.path(),
                     changed == QLatin1String("Icon") ? QStringLiteral("IconPixmap") : changed);
    }

private:
    void readItem(const QString& owner, const QString& path) {
        auto call = QDBusMessage::createMethodCall(
            owner, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("GetAll"));
        call << QStringLiteral("org.kde.StatusNotifierItem");
        bus_.asyncCall(call);
    }

    void readProperty(const QString& owner, const QString& path, const QString& name) {
        auto call = QDBusMessage::createMethodCall(
            owner, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.kde.StatusNotifierItem") << name;
        bus_.asyncCall(call);
    }

    QDBusConnection bus_;
    int registrations_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Panel panel(bus);
    if (!bus.registerObject(
            QStringLiteral("/StatusNotifierWatcher"), &panel,
            QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "no session bus or the watcher name is taken\n");
        return 69;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "TrayPanel.moc"
