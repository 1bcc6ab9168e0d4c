#include "App/MenuBar/Qt/TrayHostPresence.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <utility>

#include "App/Foundation/Qt/QtMainExecutor.h"
#include "App/MenuBar/Qt/SniStatusItem.h"
#include "Core/LogSubsystem.h"

namespace quillmere {

TrayHostPresence::TrayHostPresence(QString connectionName, std::shared_ptr<MainExecutor> main)
    : connectionName_(std::move(connectionName)),
      registered_(main ? std::move(main) : std::make_shared<QtMainExecutor>(), settle, false),
      logger_(LogSubsystem::menuBar, "status-bar") {
    registered_.onChanged = [this] { changed(); };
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
    // Until it answers, a new watcher is taken to have a host; its first
    // answer replaces that guess at once.
    guessed_ = !owner_.isEmpty();
    readSinceAnswer_ = false;
    registered_.reset(!owner_.isEmpty());
    if (!owner_.isEmpty()) {
        ask();
    }
}

void TrayHostPresence::hostRead() {
    if (owner_.isEmpty()) {
        return;
    }
    if (guessed_ || !registered_.latest()) {
        // Before the watcher's word that a host came: taken with that word.
        // A last read from a host that has gone does not bring it back.
        readSinceAnswer_ = true;
        return;
    }
    registered_.reset(true);
}

void TrayHostPresence::answered(bool registered) {
    const bool read = std::exchange(readSinceAnswer_, false);
    if (!std::exchange(guessed_, false)) {
        if (registered && read) {
            registered_.reset(true);
        } else {
            registered_.read(registered);
        }
        return;
    }
    if (registered == registered_.present()) {
        logState();  // the guess was right: said now that it is known
    } else {
        registered_.reset(registered);
    }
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
                answered(value.typeId() == QMetaType::Bool ? value.toBool() : true);
            });
}

void TrayHostPresence::changed() {
    if (!guessed_) {
        logState();
    }
    if (onChanged) {
        onChanged();
    }
}

void TrayHostPresence::logState() {
    if (owner_.isEmpty()) {
        // The watcher went: said where that is followed.
    } else if (registered_.present()) {
        logger_.info("The tray watcher has a host: the items show once it reads them");
    } else {
        logger_.info("The tray watcher has no host: no item shows, and none samples");
    }
}

}  // namespace quillmere
