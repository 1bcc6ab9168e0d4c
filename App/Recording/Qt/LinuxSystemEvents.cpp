/*
 * Turns D-Bus signals from logind and power-profiles-daemon into calls on registered handlers, and
 * delays sleep while those handlers still have work to write. Observers share one inhibitor
 * descriptor: observing requests it, a sleep moves it into a release shared by the handlers'
 * callbacks, and waking requests a new one. Bus calls are asynchronous, so the Inhibit reply looks
 * at the observers again before keeping its descriptor. Low Power Mode is cached from one initial
 * read and then from property changes.
 */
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
    // Release can come from a handler's callback, the owner and the destructor, so it must be
    // repeatable. Setting fd to -1 stops a second close from hitting an unrelated file that has
    // since been given the same number.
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
    // Asked after subscribing, so a change made between the two still arrives as a signal. Until
    // the reply comes, Low Power Mode reads off.
    readActiveProfile();
}

LinuxSystemEvents::~LinuxSystemEvents() {
    // An inhibitor already handed to a sleep is no longer in this member; it stays with the
    // outstanding callbacks.
    if (inhibitor_) {
        inhibitor_->release();
    }
}

std::unique_ptr<SystemEvents::Observation> LinuxSystemEvents::observe(Handlers handlers) {
    const std::uint64_t generation = ++nextObserver_;
    observers_.emplace(generation, std::make_shared<Handlers>(std::move(handlers)));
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

void LinuxSystemEvents::forget(std::uint64_t id) {
    observers_.erase(id);
    if (!observers_.empty()) {
        return;
    }
    // Nobody writes anything before sleep any more: let sleep go at once.
    if (inhibitor_) {
        inhibitor_->release();
        inhibitor_.reset();
    }
}

// Sharing the pointers also keeps a handler set alive when its observer is forgotten in the middle
// of a notice; that set still gets its call.
std::vector<std::shared_ptr<LinuxSystemEvents::Handlers>> LinuxSystemEvents::currentHandlers()
    const {
    std::vector<std::shared_ptr<Handlers>> handlers;
    handlers.reserve(observers_.size());
    for (const auto& [id, observer] : observers_) {
        handlers.push_back(observer);
    }
    return handlers;
}

bool LinuxSystemEvents::holdsInhibitor() const {
    if (!inhibitor_) {
        return false;
    }
    // Another thread may be closing the descriptor, so it is read under the inhibitor's own lock.
    std::lock_guard lock(inhibitor_->mutex);
    return inhibitor_->fd >= 0;
}

void LinuxSystemEvents::takeInhibitor() {
    // The flag covers the gap between request and reply; without it, two observers registering
    // together would each ask for a descriptor.
    if (holdsInhibitor() || inhibitorRequested_) {
        return;
    }
    inhibitorRequested_ = true;
    auto message = QDBusMessage::createMethodCall(
        QString::fromLatin1(logindService), QString::fromLatin1(logindPath),
        QString::fromLatin1(logindInterface), QStringLiteral("Inhibit"));
    message << QStringLiteral("sleep") << QStringLiteral("Quillmere")
            << QStringLiteral("Writing history before sleep") << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // Cleared before the early returns, so that the next observer or wake can ask
                // again after a failure.
                inhibitorRequested_ = false;
                QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
                if (reply.isError()) {
                    logger_.debug("No sleep inhibitor: {}",
                                  reply.error().name().toStdString());
                    return;
                }
                // The reply object closes its own descriptor when it goes, so a duplicate is kept.
                // Close-on-exec keeps programs started by the app from inheriting it and holding
                // sleep back.
                const int fd = reply.value().isValid()
                                   ? ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0)
                                   : -1;
                if (fd < 0) {
                    return;
                }
                if (observers_.empty() || holdsInhibitor()) {
                    ::close(fd);  // no longer wanted
                    return;
                }
                inhibitor_ = std::make_shared<Inhibitor>();
                inhibitor_->fd = fd;
            });
}

void LinuxSystemEvents::prepareForSleep(bool sleeping) {
    const auto handlers = currentHandlers();
    if (!sleeping) {
        if (!handlers.empty()) {
            takeInhibitor();
        }
        for (const auto& observer : handlers) {
            if (observer->didWake) {
                observer->didWake();
            }
        }
        return;
    }
    // The inhibitor of this sleep goes once every observer's work is
    // written (or its `ready` is dropped); the next one is taken on wake.
    struct Release {
        std::shared_ptr<Inhibitor> inhibitor;
        ~Release() {
            if (inhibitor) {
                inhibitor->release();
            }
        }
    };
    // Each observer's `ready` holds the release once; calling it (or
    // dropping it) lets go of that hold, from any thread.
    struct ReadyOnce {
        std::mutex mutex;
        std::shared_ptr<Release> hold;
        void ready() {
            // Declared before the lock and so destroyed after the unlock: dropping the last hold
            // closes the descriptor, and that happens outside this mutex.
            std::shared_ptr<Release> last;
            std::lock_guard lock(mutex);
            last = std::move(hold);
        }
    };
    // This local hold keeps sleep back until every handler has been asked, even if one is ready at
    // once. With two willSleep handlers there are three holds: leaving the function drops one, and
    // the second callback to finish closes the descriptor. With none, it closes on return.
    auto release = std::make_shared<Release>();
    // Moved out, so a wake can take a fresh inhibitor while late work still holds this one.
    release->inhibitor = std::move(inhibitor_);
    inhibitor_.reset();
    for (const auto& observer : handlers) {
        if (!observer->willSleep) {
            continue;
        }
        auto once = std::make_shared<ReadyOnce>();
        once->hold = release;
        observer->willSleep([once] { once->ready(); });
    }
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
    // Only the on/off result counts: going from balanced to performance is false both times and
    // notifies nobody.
    if (lowPower == lowPower_) {
        return;
    }
    // Stored before the handlers run, so one that asks isLowPowerModeEnabled sees the new state.
    lowPower_ = lowPower;
    if (!announce) {
        return;
    }
    for (const auto& observer : currentHandlers()) {
        if (observer->lowPowerChanged) {
            observer->lowPowerChanged(lowPower);
        }
    }
}

}  // namespace quillmere
