#include "App/MenuBar/Qt/TrayHostPresence.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <utility>

#include "App/MenuBar/Qt/SniStatusItem.h"

namespace quillmere {

TrayHostPresence::TrayHostPresence(QString connectionName)
    : connectionName_(std::move(connectionName)) {
    QDBusConnection bus(connectionName_);
    const QString service = QString::fromLatin1(SniStatusItem::watcherService);
    const QString path = QString::fromLatin1(SniStatusItem::watcherPath);
    for (const char* news : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        bus.connect(service, path, service, QString::fromLatin1(news), this, SLOT(ask()));
    }
}

void TrayHostPresence::follow(const QString& owner) {
    owner_ = owner;
    ++asked_;
    if (owner_.isEmpty()) {
        set(false);
        return;
    }
    // Until it answers, the new watcher is taken to have a host.
    set(true);
    ask();
}

void TrayHostPresence::ask() {
    if (owner_.isEmpty()) {
        return;
    }
    const unsigned question = ++asked_;
    QDBusMessage get = QDBusMessage::createMethodCall(
        owner_, QString::fromLatin1(SniStatusItem::watcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(SniStatusItem::watcherService)
        << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending =
        new QDBusPendingCallWatcher(QDBusConnection(connectionName_).asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (question != asked_) {
                    return;
                }
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // No answer, or no such property: the watcher does not say.
                const QVariant value = reply.isError() ? QVariant() : reply.value().variant();
                set(value.typeId() == QMetaType::Bool ? value.toBool() : true);
            });
}

void TrayHostPresence::set(bool registered) {
    if (registered == registered_) {
        return;
    }
    registered_ = registered;
    if (onChanged) {
        onChanged();
    }
}

}  // namespace quillmere
