/*
 * Shows findings as desktop notifications through the org.freedesktop.Notifications service. A
 * post first asks for the server's capabilities unless they are cached, then sends Notify, with
 * one call per finding kind in flight at a time. The id from each reply is kept by kind, so a
 * later finding replaces the notification on screen and a click or close signal can be matched to
 * it. Signals count only when they come from the sender of the last successful reply, and a change
 * of server clears capabilities, ids and sender together.
 */
#include "App/Recording/Qt/SystemInsightNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include "App/Recording/InsightNotificationText.h"

namespace quillmere {

namespace {

constexpr const char* interfaceName = "org.freedesktop.Notifications";

QString errorText(const QDBusError& error) {
    return error.name() + QStringLiteral(": ") + error.message();
}

// Runs `handle` once with the finished call. A call that failed at once (no
// bus) comes back already finished, and its watcher would never signal.
template <class Handler>
void whenFinished(const QDBusPendingCall& call, QObject* owner, Handler handle) {
    if (call.isFinished()) {
        handle(call);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(call, owner);
    // With owner as the context, destroying it drops the connection, so a handler that captured it
    // cannot run afterwards.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [handle = std::move(handle)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         handle(*w);
                     });
}

}  // namespace

SystemInsightNotifier::SystemInsightNotifier(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {
    // Subscribing under the well-known name makes the bus deliver these only
    // from its current owner; the slots check the sender once more.
    connection_.connect(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                        QString::fromLatin1(interfaceName), QStringLiteral("ActionInvoked"), this,
                        SLOT(actionInvoked(uint, QString, QDBusMessage)));
    connection_.connect(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                        QString::fromLatin1(interfaceName), QStringLiteral("NotificationClosed"),
                        this, SLOT(notificationClosed(uint, uint, QDBusMessage)));
    ownerWatcher_ = new QDBusServiceWatcher(QString::fromLatin1(serviceName), connection_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    QObject::connect(ownerWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                     &SystemInsightNotifier::serverOwnerChanged);
}

SystemInsightNotifier::~SystemInsightNotifier() = default;

void SystemInsightNotifier::requestAuthorization(std::function<void(bool)> done) {
    // Always asks again: a server may have started or gone since.
    capabilities_.reset();
    // If a question is already out, this caller shares its answer. Permission means that the
    // server answered: an empty capability list still gives true, an error gives false.
    withCapabilities(
        [this, done = std::move(done)](std::optional<QStringList> capabilities, QString error) {
            if (!capabilities) {
                logger_.error("Notification permission failed: {}", error.toStdString());
            }
            done(capabilities.has_value());
        });
}

void SystemInsightNotifier::withCapabilities(CapabilitiesDone then) {
    if (capabilities_) {
        then(capabilities_, QString());
        return;
    }
    // Queued before the call is made, because a call that fails at once runs the reply handler,
    // which empties this list, before whenFinished returns.
    waitingForCapabilities_.push_back(std::move(then));
    if (waitingForCapabilities_.size() > 1) {
        return;  // one question at a time; every waiter gets its answer
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(interfaceName), QStringLiteral("GetCapabilities"));
    whenFinished(connection_.asyncCall(call, callTimeoutMilliseconds), this,
                 [this](const QDBusPendingCall& call) {
                     const QDBusPendingReply<QStringList> reply = call;
                     std::optional<QStringList> capabilities;
                     QString error;
                     if (reply.isError()) {
                         error = errorText(reply.error());
                     } else {
                         capabilities = reply.value();
                         // Cached only on success, so after an error the next caller asks again.
                         capabilities_ = capabilities;
                         serverName_ = reply.reply().service();
                     }
                     // The list is emptied before the callbacks run, so one that calls
                     // withCapabilities again after an error starts a new question and does not
                     // change the list being walked.
                     auto waiting = std::move(waitingForCapabilities_);
                     waitingForCapabilities_.clear();
                     for (auto& then : waiting) {
                         then(capabilities, error);
                     }
                 });
}

// The text is made now and captured by value, since the capabilities may arrive after the caller's
// finding is gone.
void SystemInsightNotifier::post(const Finding& finding) {
    const InsightNotificationText text = insightNotificationText(finding);
    const FindingKind kind = finding.id.kind;
    // Capabilities decide whether to offer a click action. A failure to ask
    // still sends, so an error shows where it belongs; delivery errors are
    // not reported to the caller.
    withCapabilities([this, kind, title = QString::fromStdString(text.title),
                      body = QString::fromStdString(text.body)](
                         std::optional<QStringList>, QString) { sendNotify(kind, title, body); });
}

void SystemInsightNotifier::sendNotify(FindingKind kind, const QString& title,
                                       const QString& body) {
    const std::string key(rawValue(kind));
    // An entry means a Notify of this kind is awaiting its reply; its text, if any, is the one to
    // send next. If A is in flight and B then C arrive, C overwrites B; when A's reply brings id
    // 7, C is sent with replaces 7 and B is never shown.
    if (const auto unanswered = unanswered_.find(key); unanswered != unanswered_.end()) {
        unanswered->second = Text{title, body};  // sent once the id is known
        return;
    }
    const auto previous = ids_.find(key);
    const uint replaces = previous == ids_.end() ? 0 : previous->second;
    QStringList actions;
    // Read from the member, since a follow-up sent from the reply handler below has no
    // capabilities passed to it. When they are unknown, no click action is offered.
    if (capabilities_ && capabilities_->contains(QStringLiteral("actions"))) {
        actions << QStringLiteral("default") << QString();
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(installedID));
    // The protocol types this hint as a byte; a plain int would go out as a 32-bit integer.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));

    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(interfaceName), QStringLiteral("Notify"));
    call << QStringLiteral("Quillmere") << replaces << QString::fromLatin1(installedID) << title
         << body << actions << hints << -1;
    // Must come before the call is watched: a call that fails at once runs the handler right here,
    // and an entry added after that would never be erased, blocking this kind for good.
    unanswered_.emplace(key, std::nullopt);
    whenFinished(connection_.asyncCall(call, callTimeoutMilliseconds), this,
                 [this, kind, key](const QDBusPendingCall& call) {
                     const QDBusPendingReply<uint> reply = call;
                     if (reply.isError()) {
                         logger_.debug("Notification not shown: {}",
                                       errorText(reply.error()).toStdString());
                     } else {
                         serverName_ = reply.reply().service();
                         ids_[key] = reply.value();
                     }
                     const auto unanswered = unanswered_.find(key);
                     if (unanswered == unanswered_.end()) {
                         return;
                     }
                     const std::optional<Text> next = std::move(unanswered->second);
                     // Erased before the next text is sent, or sendNotify would take the kind as
                     // still in flight and only store the text again. The waiting text goes out
                     // even when this call failed.
                     unanswered_.erase(unanswered);
                     if (next) {
                         sendNotify(kind, next->title, next->body);
                     }
                 });
}

bool SystemInsightNotifier::isFromServer(const QDBusMessage& message) const {
    // The name is empty until the first successful reply, and until then every signal is turned
    // away.
    return !serverName_.isEmpty() && message.service() == serverName_;
}

std::optional<FindingKind> SystemInsightNotifier::kindOf(uint id) const {
    if (id == 0) {
        return std::nullopt;
    }
    for (const auto& [key, ours] : ids_) {
        if (ours == id) {
            return findingKindFromRawValue(key);
        }
    }
    return std::nullopt;
}

void SystemInsightNotifier::actionInvoked(uint id, const QString& actionKey,
                                          const QDBusMessage& message) {
    if (!isFromServer(message) || !kindOf(id) || actionKey != QStringLiteral("default")) {
        return;
    }
    if (onOpen) {
        onOpen();
    }
}

void SystemInsightNotifier::notificationClosed(uint id, uint, const QDBusMessage& message) {
    if (!isFromServer(message)) {
        return;
    }
    if (const auto kind = kindOf(id)) {
        // With the id forgotten, the next finding of this kind goes out with replaces 0, as a new
        // notification.
        ids_.erase(std::string(rawValue(*kind)));
    }
}

void SystemInsightNotifier::serverOwnerChanged(const QString&, const QString&, const QString&) {
    // A new server knows none of our ids and may offer other capabilities.
    ids_.clear();
    capabilities_.reset();
    // Signals are ignored again until a reply names the new server.
    serverName_.clear();
}

}  // namespace quillmere
