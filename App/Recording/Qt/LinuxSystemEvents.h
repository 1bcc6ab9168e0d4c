#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "App/Foundation/SystemEvents.h"
#include "Platform/Logger.h"

namespace quillmere {

// Sleep, wake and Low Power Mode on Linux, from services on the system bus.
//
//   notice            source
//   will sleep        org.freedesktop.login1.Manager PrepareForSleep(true), held
//                     back by a "delay" inhibitor until the handler is ready
//   did wake          PrepareForSleep(false); the inhibitor is taken again
//   Low Power Mode    net.hadess.PowerProfiles ActiveProfile == "power-saver"
//                     (power-profiles-daemon), from PropertiesChanged
//
// Several observers may watch at once (history and insights both do): a
// sleep waits until every observer that wants to write before it is ready.
// Signals are accepted only from the current owner of each service's name,
// which QtDBus enforces for connections made with the service name. Without
// logind or power-profiles-daemon (containers, CI) nothing is reported and
// Low Power Mode reads off. Main thread only, apart from the `ready` callback
// of a sleep, which may come from any thread.
class LinuxSystemEvents final : public QObject, public SystemEvents {
    Q_OBJECT

public:
    static constexpr const char* logindService = "org.freedesktop.login1";
    static constexpr const char* logindPath = "/org/freedesktop/login1";
    static constexpr const char* logindInterface = "org.freedesktop.login1.Manager";
    static constexpr const char* profilesService = "net.hadess.PowerProfiles";
    static constexpr const char* profilesPath = "/net/hadess/PowerProfiles";
    static constexpr const char* profilesInterface = "net.hadess.PowerProfiles";

    // `bus` is the system bus in the app, a private bus in tests.
    explicit LinuxSystemEvents(QDBusConnection bus, QObject* parent = nullptr);
    ~LinuxSystemEvents() override;

    std::unique_ptr<Observation> observe(Handlers handlers) override;
    bool isLowPowerModeEnabled() const override { return lowPower_; }

    // Whether a delay inhibitor is held now (tests).
    bool holdsInhibitor() const;

private slots:
    void prepareForSleep(bool sleeping);
    void profilesChanged(const QString& interface, const QVariantMap& changed,
                         const QStringList& invalidated);

private:
    // The inhibitor's file descriptor; closing it lets the sleep go on.
    // Released from whichever thread finished the sleep work.
    struct Inhibitor {
        std::mutex mutex;
        int fd = -1;
        void release();
        ~Inhibitor() { release(); }
    };

    void takeInhibitor();
    void readActiveProfile();
    // The state found at start is no change and is not announced.
    void setProfile(const QString& profile, bool announce);
    void forget(std::uint64_t id);
    // The handlers of every observer, copied so that one that ends its
    // observation while being called does not disturb the others.
    std::vector<std::shared_ptr<Handlers>> currentHandlers() const;

    QDBusConnection bus_;
    Logger logger_;
    std::map<std::uint64_t, std::shared_ptr<Handlers>> observers_;
    std::uint64_t nextObserver_ = 0;
    std::shared_ptr<Inhibitor> inhibitor_;
    bool inhibitorRequested_ = false;  // an Inhibit call is on its way
    bool lowPower_ = false;
};

}  // namespace quillmere
