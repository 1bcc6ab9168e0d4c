#include "App/Recording/Qt/LinuxSystemEvents.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QPointer>

#include <fcntl.h>
#include <unistd.h>

#include "Core/LogSubsystem.h"

namespace quillmere {

namespace {

const QString powerSaver = QStringLiteral("power-saver");

}  // namespace

void LinuxSystemEvents::Inhibitor::release() {
    std::lock_guard lock(mutex);
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

LinuxSystemEvents::LinuxSystemEvents(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), logger_(LogSubsystem::app, "system-events") {
    bus_.connect(QString::fromLatin1(logindService), QString::fromLatin1(logindPath),
                 QString::fromLatin1(logindInterface), QStringLiteral("PrepareForSleep"), this,
                 SLOT(prepareForSleep(bool)));
    bus_.connect(QString::fromLatin1(profilesService), QString::fromLatin1(profilesPath),
                 QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("PropertiesChanged"), this,
                 SLOT(profilesChanged(QString, QVariantMap, QStringList)));
    readActiveProfile();
}

LinuxSystemEvents::~LinuxSystemEvents() {
    if (inhibitor_) {
        inhibitor_->release();
    }
}

std::unique_ptr<SystemEvents::Observation> LinuxSystemEvents::observe(Handlers handlers) {
    handlers_ = std::make_shared<Handlers>(std::move(handlers));
    const std::uint64_t generation = ++generation_;
    takeInhibitor();

    class Token final : public Observation {
    public:
        Token(QPointer<LinuxSystemEvents> owner, std::uint64_t generation)
            : owner_(std::move(owner)), generation_(generation) {}
        ~Token() override {
            if (owner_) {
                owner_->forget(generation_);
            }
        }

    private:
        QPointer<LinuxSystemEvents> owner_;
        std::uint64_t generation_;
    };
    return std::make_unique<Token>(QPointer<LinuxSystemEvents>(this), generation);
}

void LinuxSystemEvents::forget(std::uint64_t generation) {
    if (generation != generation_) {
        return;  // a newer observation replaced it
    }
    handlers_.reset();
    // Nobody writes anything before sleep any more: let sleep go at once.
    if (inhibitor_) {
        inhibitor_->release();
        inhibitor_.reset();
    }
}

bool LinuxSystemEvents::holdsInhibitor() const {
    if (!inhibitor_) {
        return false;
    }
    std::lock_guard lock(inhibitor_->mutex);
    return inhibitor_->fd >= 0;
}

void LinuxSystemEvents::takeInhibitor() {
    if (holdsInhibitor()) {
        return;
    }
    auto message = QDBusMessage::createMethodCall(
        QString::fromLatin1(logindService), QString::fromLatin1(logindPath),
        QString::fromLatin1(logindInterface), QStringLiteral("Inhibit"));
    message << QStringLiteral("sleep") << QStringLiteral("Quillmere")
            << QStringLiteral("Writing history before sleep") << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    const std::uint64_t generation = generation_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
                if (reply.isError()) {
                    logger_.debug("No sleep inhibitor: {}",
                                  reply.error().name().toStdString());
                    return;
                }
                const int fd = reply.value().isValid()
                                   ? ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0)
                                   : -1;
                if (fd < 0) {
                    return;
                }
                if (generation != generation_ || !handlers_ || holdsInhibitor()) {
                    ::close(fd);  // no longer wanted
                    return;
                }
                inhibitor_ = std::make_shared<Inhibitor>();
                inhibitor_->fd = fd;
            });
}

void LinuxSystemEvents::prepareForSleep(bool sleeping) {
    auto handlers = handlers_;
    if (!sleeping) {
        if (handlers) {
            takeInhibitor();
            if (handlers->didWake) {
                handlers->didWake();
            }
        }
        return;
    }
    if (!handlers || !handlers->willSleep) {
        return;
    }
    // The inhibitor of this sleep goes once its work is written; the next
    // one is taken on wake.
    std::shared_ptr<Inhibitor> inhibitor = std::move(inhibitor_);
    inhibitor_.reset();
    handlers->willSleep([inhibitor] {
        if (inhibitor) {
            inhibitor->release();
        }
    });
}

void LinuxSystemEvents::readActiveProfile() {
    auto message = QDBusMessage::createMethodCall(
        QString::fromLatin1(profilesService), QString::fromLatin1(profilesPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << QString::fromLatin1(profilesInterface) << QStringLiteral("ActiveProfile");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isError()) {
                    return;  // no power-profiles-daemon: never in Low Power Mode
                }
                setProfile(reply.value().variant().toString(), false);
            });
}

void LinuxSystemEvents::profilesChanged(const QString& interface, const QVariantMap& changed,
                                        const QStringList&) {
    if (interface != QLatin1String(profilesInterface)) {
        return;
    }
    const auto it = changed.find(QStringLiteral("ActiveProfile"));
    if (it == changed.end()) {
        return;
    }
    setProfile(it->toString(), true);
}

void LinuxSystemEvents::setProfile(const QString& profile, bool announce) {
    const bool lowPower = profile == powerSaver;
    if (lowPower == lowPower_) {
        return;
    }
    lowPower_ = lowPower;
    if (auto handlers = handlers_; announce && handlers && handlers->lowPowerChanged) {
        handlers->lowPowerChanged(lowPower);
    }
}

}  // namespace quillmere
