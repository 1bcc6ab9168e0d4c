#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Recording/InsightNotifying.h"
#include "Platform/Logger.h"

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace quillmere {

// Insight notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus).
//
// There is no per-app permission on the desktop: notifications are
// "allowed" when a server answers GetCapabilities, and refused when none
// does (no session bus, no server, no answer within five seconds).
//
// Each finding kind keeps one notification: a later one of the same kind
// replaces the earlier one through the id the server gave it. A later one
// posted before the server has answered the earlier waits for that answer,
// as without the id it would show a second notification; only the latest
// of those waits, as it would replace the others at once. Clicking a
// notification runs `onOpen`, but only when the click comes from the server
// that showed it (its unique bus name) and names one of our ids: any other
// peer on the session bus can emit the same signal.
//
// Lives on the main thread; its replies and signals arrive there.
class SystemInsightNotifier : public QObject, public InsightNotifying {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr int callTimeoutMilliseconds = 5000;
    // The name the app is installed under: its desktop entry
    // (com.kestrova.quillmere.desktop) and its icon in the icon theme. The
    // server finds the app's icon and settings by it.
    static constexpr const char* installedID = "com.kestrova.quillmere";

    // `connection` is the session bus in the app, a private bus in tests.
    explicit SystemInsightNotifier(QDBusConnection connection, QObject* parent = nullptr);
    ~SystemInsightNotifier() override;

    // What to do when the user opens one of our notifications; absent at
    // first. Runs on the main thread.
    std::function<void()> onOpen;

    void requestAuthorization(std::function<void(bool)> done) override;
    void post(const Finding& finding) override;

private slots:
    void actionInvoked(uint id, const QString& actionKey, const QDBusMessage& message);
    void notificationClosed(uint id, uint reason, const QDBusMessage& message);
    void serverOwnerChanged(const QString& service, const QString& oldOwner,
                            const QString& newOwner);

private:
    // Runs `then` with the server's capabilities, asking for them first when
    // they are not known; an error reaches `then` as absent.
    using CapabilitiesDone = std::function<void(std::optional<QStringList>, QString error)>;
    void withCapabilities(CapabilitiesDone then);
    void sendNotify(FindingKind kind, const QString& title, const QString& body);
    bool isFromServer(const QDBusMessage& message) const;
    std::optional<FindingKind> kindOf(uint id) const;

    QDBusConnection connection_;
    QDBusServiceWatcher* ownerWatcher_ = nullptr;
    std::optional<QStringList> capabilities_;
    std::vector<CapabilitiesDone> waitingForCapabilities_;
    // The unique name of the server that answered us; signals from anyone
    // else are ignored.
    QString serverName_;
    // The server's id of the last notification of each kind, by raw value.
    std::map<std::string, uint> ids_;
    // The kinds whose notification the server has not answered yet, with
    // the latest one posted meanwhile, if any.
    struct Text {
        QString title;
        QString body;
    };
    std::map<std::string, std::optional<Text>> unanswered_;
    Logger logger_{"com.kestrova.quillmere", "insights"};
};

}  // namespace quillmere
