/*
 * Holds one callback back until the shell's overview is closed, asking over D-Bus without
 * blocking. A request reads the property, sets it to false if it is true, then waits for the
 * change signal or a timer. Each of these paths ends in finish(), and the attempt number tells
 * current answers from stale ones.
 */
#include "App/MenuBar/Qt/ShellOverview.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

namespace quillmere {

namespace {

const QString shellService = QStringLiteral("org.gnome.Shell");
const QString shellPath = QStringLiteral("/org/gnome/Shell");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString overviewActive = QStringLiteral("OverviewActive");

}  // namespace

ShellOverview::ShellOverview(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    bus_.connect(shellService, shellPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
                 this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void ShellOverview::leaveThen(std::function<void()> then) {
    // A click that comes while one waits replaces it: the latest counts.
    pending_ = std::move(then);
    // With requests 1 and 2 in quick succession, the reply to 1 finds the counter at 2 and does
    // nothing.
    const int attempt = ++*attempt_;
    QDBusMessage ask =
        QDBusMessage::createMethodCall(shellService, shellPath, propertiesInterface, "Get");
    ask << shellService << overviewActive;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, longestWait), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, attempt](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (attempt != *attempt_) {
                    return;
                }
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // An error, a timeout included, counts as not showing, so the callback still runs.
                if (reply.isError() || !reply.value().variant().toBool()) {
                    finish();
                    return;
                }
                QDBusMessage leave = QDBusMessage::createMethodCall(shellService, shellPath,
                                                                    propertiesInterface, "Set");
                leave << shellService << overviewActive << QVariant::fromValue(QDBusVariant(false));
                bus_.asyncCall(leave, longestWait);
                // Counted from the Get's answer: if that took 300 ms, the callback waits at most
                // about 1300 ms in all.
                QTimer::singleShot(longestWait, this, [this, attempt] {
                    if (attempt == *attempt_) {
                        finish();
                    }
                });
            });
}

void ShellOverview::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                      const QStringList&) {
    if (interface == shellService && changed.contains(overviewActive) &&
        !changed.value(overviewActive).toBool()) {
        finish();
    }
}

void ShellOverview::finish() {
    // Makes a reply or timer still on its way stale.
    ++*attempt_;
    // Emptied before the call, so the callback may itself start a new request.
    if (auto then = std::exchange(pending_, nullptr)) {
        then();
    }
}

}  // namespace quillmere
