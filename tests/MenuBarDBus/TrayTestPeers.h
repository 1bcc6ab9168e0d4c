#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

#include "App/MenuBar/Qt/DBusTrayTypes.h"

namespace quillmere::testing {

// The tray's side of the protocol, as a panel would run it: a watcher that
// items register with, and a host that reads an item and its menu.
class TestWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)

public:
    // Takes the watcher's well-known name on `connection`.
    explicit TestWatcher(QDBusConnection connection);
    ~TestWatcher() override;

    // The service named by each registration, in order, and who sent it.
    // Both grow whenever the event loop turns, also inside a D-Bus call made
    // while walking them: walk a copy, or use firstRegistered.
    QStringList registered;
    QStringList senders;

    // The first registered service for which `matches` holds; empty when
    // none does. `matches` may turn the event loop (reading the item's
    // properties does): it sees the registrations made before the walk
    // began, and those made meanwhile wait for the next call.
    QString firstRegistered(const std::function<bool(const QString& service)>& matches) const;
    // Whether it reads each registered item's properties, as a tray does
    // before it shows the item.
    bool readsItems = true;

    // Whether a host (a panel) is registered with the watcher; the change
    // is announced as a watcher does.
    bool isHostRegistered() const { return hostRegistered_; }
    void setHostRegistered(bool registered);

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service);

Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierHostRegistered();
    Q_SCRIPTABLE void StatusNotifierHostUnregistered();

private:
    QDBusConnection connection_;
    bool hostRegistered_ = true;
};

// Reads every property of the item at `service` once, as a tray does when an
// item registers; does not wait for the answer.
void readItem(QDBusConnection connection, const QString& service);

class TestHost {
public:
    explicit TestHost(QDBusConnection connection) : connection_(std::move(connection)) {}

    // A property of the item at `service`, or an invalid variant with the
    // error in `lastError`.
    QVariant itemProperty(const QString& service, const QString& name);
    QList<QImage> iconImages(const QString& service);
    DBusToolTip toolTip(const QString& service);

    // A method of the item or its menu; the reply (an error reply on failure).
    QDBusMessage callItem(const QString& service, const QString& method, const QVariantList& arguments);
    QDBusMessage callMenu(const QString& service, const QString& method, const QVariantList& arguments);

    DBusMenuLayoutItem layout(const QString& service, int parent = 0, int depth = -1);

    // Counts the item's signals by name from now on.
    void listen(const QString& service);
    int signalCount(const QString& name) const;
    // Every signal counted so far, by name, in the order they arrived.
    const QStringList& signalsHeard() const { return signals_; }
    // The label each XAyatanaNewLabel counted so far carried.
    const QStringList& labelsHeard() const { return labels_; }

    QString lastError;
    const QDBusConnection& connection() const { return connection_; }

private:
    QDBusConnection connection_;
    QObject receiver_;
    QStringList signals_;
    QStringList labels_;
    friend class SignalSink;
};

// Waits (turning the event loop) until `done` holds or five seconds pass.
bool waitFor(const std::function<bool()>& done);

}  // namespace quillmere::testing
