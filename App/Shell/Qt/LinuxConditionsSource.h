#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

#include "App/Foundation/ConditionsSource.h"
#include "App/Foundation/SystemEvents.h"
#include "Platform/Logger.h"

namespace quillmere {

// The user's presence and Low Power Mode on a Linux desktop.
//
//   notice                 source
//   displays asleep        org.freedesktop.ScreenSaver ActiveChanged(b) on the
//                          session bus, or the machine going to sleep
//                          (PrepareForSleep, through SystemEvents): asleep
//                          while either holds
//   session active         our logind session's Active (PropertiesChanged)
//   screen lock reported   its LockedHint turning true
//   screen unlocked        its LockedHint turning false
//   Low Power Mode         SystemEvents (power-profiles-daemon "power-saver")
//   session lock state     Get(LockedHint), 500 ms: true locked, false not
//                          locked, no answer unknown
//
// The session is the one logind gives for our process, else the display
// session of our user (a process started by the user's service manager has
// no session of its own). Sleep and Low Power Mode come from the
// SystemEvents the history already watches, so there is one logind
// connection for both. A missing bus or service leaves the defaults and is
// logged once. Signals are taken only from the services' current owners.
// Main thread only.
class LinuxConditionsSource final : public QObject, public ConditionsSource {
    Q_OBJECT

public:
    static constexpr int lockQueryTimeoutMilliseconds = 500;

    LinuxConditionsSource(QDBusConnection systemBus, QDBusConnection sessionBus,
                          std::shared_ptr<SystemEvents> systemEvents, QObject* parent = nullptr);
    ~LinuxConditionsSource() override;

    std::unique_ptr<Observation> observe(Handlers handlers) override;
    bool isLowPowerModeEnabled() const override;
    void readScreenLocked(std::function<void(LockState)> reply) override;
    void readSessionState(std::function<void(SessionState)> reply) override;

    // Our session's object path once found; empty before or without one.
    const QString& sessionPath() const { return sessionPath_; }

private slots:
    void screenSaverActiveChanged(bool active);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);

private:
    void findSession();
    void sessionFound(const QString& path);
    void noSession(const QString& reason);
    void setDisplaysAsleep();
    void forget();

    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    std::shared_ptr<SystemEvents> systemEvents_;
    Logger logger_;
    std::shared_ptr<Handlers> handlers_;
    std::unique_ptr<SystemEvents::Observation> eventsObservation_;
    QString sessionPath_;
    bool sessionSearchDone_ = false;
    std::vector<std::function<void(SessionState)>> waitingForSession_;
    bool saverActive_ = false;
    bool sleeping_ = false;
    bool lockedHint_ = false;
};

}  // namespace quillmere
