/*
 * Tracks one logind session, the screen saver and sleep over D-Bus, and turns their signals into
 * calls on a single set of handlers. The first observation starts an asynchronous search for the
 * session, which ends in either sessionFound or noSession; both release the state reads queued
 * meanwhile. From then on the stored path serves direct property reads and signal subscriptions
 * alike. Screen saver and sleep are kept as separate flags and reported as one combined value. The
 * presence of the handlers marks a running observation, and forget drops them together with the
 * subscriptions.
 */
#include "App/Shell/Qt/LinuxConditionsSource.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

#include <unistd.h>

#include "Core/LogSubsystem.h"

namespace quillmere {

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString userInterface = QStringLiteral("org.freedesktop.login1.User");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Passed both as the service name and as the interface name when subscribing to ActiveChanged,
// just as login1 above is the service name for the logind calls.
const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Calls `done` with the reply on the main thread, unless `owner` is gone.
template <class Done>
void whenAnswered(QObject* owner, const QDBusPendingCall& call, Done done) {
    // The watcher is a child of the owner, and the owner is also the context of the connection.
    // Destroying the owner therefore drops a pending reply, which is what lets the callbacks below
    // capture a plain this.
    auto* watcher = new QDBusPendingCallWatcher(call, owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         // Deletion is deferred because the watcher is still emitting its signal
                         // here. Errors and timeouts also arrive through done, as a message of
                         // another type, so callers must check for ReplyMessage before reading
                         // arguments.
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

// Builds a read of one property. The answer carries the value wrapped in a D-Bus variant, so
// callers unwrap a QDBusVariant before looking at it.
QDBusMessage propertyGet(const QString& path, const QString& interface, const QString& name) {
    auto message = QDBusMessage::createMethodCall(login1, path, propertiesInterface,
                                                  QStringLiteral("Get"));
    message << interface << name;
    return message;
}

// Accepts a real boolean and nothing else. A key absent from a property map yields an invalid
// QVariant and so nullopt, which keeps "not mentioned" apart from false; toBool alone would give
// false for both.
std::optional<bool> boolean(const QVariant& value) {
    if (value.metaType().id() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

}  // namespace

// Sends nothing on either bus. The session search waits for the first observe call.
LinuxConditionsSource::LinuxConditionsSource(QDBusConnection systemBus, QDBusConnection sessionBus,
                                             std::shared_ptr<SystemEvents> systemEvents,
                                             QObject* parent)
    : QObject(parent),
      systemBus_(std::move(systemBus)),
      sessionBus_(std::move(sessionBus)),
      systemEvents_(std::move(systemEvents)),
      logger_(LogSubsystem::app, "conditions") {}

LinuxConditionsSource::~LinuxConditionsSource() { forget(); }

std::unique_ptr<ConditionsSource::Observation> LinuxConditionsSource::observe(Handlers handlers) {
    // Ends a previous observation first, so its signal connections are removed before the same
    // ones are made again.
    forget();
    // Held by shared pointer so that a signal being delivered can keep the handlers alive while
    // one of them ends the observation.
    handlers_ = std::make_shared<Handlers>(std::move(handlers));
    if (sessionBus_.isConnected()) {
        sessionBus_.connect(screenSaver, screenSaverPath, screenSaver,
                            QStringLiteral("ActiveChanged"), this,
                            SLOT(screenSaverActiveChanged(bool)));
    }
    if (systemEvents_) {
        SystemEvents::Handlers events;
        // The event callbacks check this guarded pointer before they touch the object. In
        // willSleep, ready is called ahead of the check, so the sleep is released even when the
        // object is gone.
        QPointer<LinuxConditionsSource> self(this);
        events.willSleep = [self](std::function<void()> ready) {
            // Nothing to write: the sleep need not wait for us.
            ready();
            if (self) {
                self->sleeping_ = true;
                self->setDisplaysAsleep();
            }
        };
        events.didWake = [self] {
            if (self) {
                self->sleeping_ = false;
                self->setDisplaysAsleep();
            }
        };
        events.lowPowerChanged = [self](bool) {
            if (self && self->handlers_ && self->handlers_->powerStateChanged) {
                self->handlers_->powerStateChanged();
            }
        };
        eventsObservation_ = systemEvents_->observe(std::move(events));
    }
    // The search result is kept across observations. A later observe with a known path just
    // subscribes again; after a search that found no session there is nothing to subscribe to.
    if (!sessionSearchDone_) {
        findSession();
    } else if (!sessionPath_.isEmpty()) {
        systemBus_.connect(login1, sessionPath_, propertiesInterface,
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    }

    // Destroying the token ends the observation. The guarded pointer allows the token to outlive
    // the source, in which case its destructor does nothing.
    class Token final : public Observation {
    public:
        explicit Token(QPointer<LinuxConditionsSource> owner) : owner_(std::move(owner)) {}
        ~Token() override {
            if (owner_) {
                owner_->forget();
            }
        }

    private:
        QPointer<LinuxConditionsSource> owner_;
    };
    return std::make_unique<Token>(QPointer<LinuxConditionsSource>(this));
}

// Does nothing when no observation is running, so the destructor, observe and the token can each
// call it freely. The session path, the search result and the last known flags stay. A search
// still under way also continues, and sessionFound then skips the subscription because there are
// no handlers.
void LinuxConditionsSource::forget() {
    if (!handlers_) {
        return;
    }
    handlers_.reset();
    eventsObservation_.reset();
    if (sessionBus_.isConnected()) {
        sessionBus_.disconnect(screenSaver, screenSaverPath, screenSaver,
                               QStringLiteral("ActiveChanged"), this,
                               SLOT(screenSaverActiveChanged(bool)));
    }
    if (!sessionPath_.isEmpty()) {
        systemBus_.disconnect(login1, sessionPath_, propertiesInterface,
                              QStringLiteral("PropertiesChanged"), this,
                              SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    }
}

bool LinuxConditionsSource::isLowPowerModeEnabled() const {
    return systemEvents_ && systemEvents_->isLowPowerModeEnabled();
}

// Asks logind in up to three chained steps: the session of this process, then the user object,
// then that user's Display property. Every branch ends in sessionFound or noSession, which is
// needed because queued readSessionState calls are answered from there.
void LinuxConditionsSource::findSession() {
    if (!systemBus_.isConnected()) {
        noSession(QStringLiteral("no system bus"));
        return;
    }
    auto byPid = QDBusMessage::createMethodCall(login1, login1Path, managerInterface,
                                                QStringLiteral("GetSessionByPID"));
    // The cast fixes the D-Bus argument type: logind takes an unsigned 32-bit number, whereas a
    // plain pid_t would be sent as a signed one.
    byPid << static_cast<quint32>(::getpid());
    whenAnswered(this, systemBus_.asyncCall(byPid), [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            sessionFound(qdbus_cast<QDBusObjectPath>(reply.arguments().first()).path());
            return;
        }
        // Started by the user's service manager: no session of our own, so
        // follow the user's display session.
        auto byUser = QDBusMessage::createMethodCall(login1, login1Path, managerInterface,
                                                     QStringLiteral("GetUser"));
        byUser << static_cast<quint32>(::getuid());
        // Kept for the log, as the first failure says more about why the fallback was tried. If
        // the first reply had no error name, the error of the GetUser call is used.
        const QString firstError = reply.errorName();
        whenAnswered(this, systemBus_.asyncCall(byUser), [this, firstError](
                                                             const QDBusMessage& user) {
            if (user.type() != QDBusMessage::ReplyMessage || user.arguments().isEmpty()) {
                noSession(firstError.isEmpty() ? user.errorName() : firstError);
                return;
            }
            const QString userPath = qdbus_cast<QDBusObjectPath>(user.arguments().first()).path();
            whenAnswered(this,
                         systemBus_.asyncCall(
                             propertyGet(userPath, userInterface, QStringLiteral("Display"))),
                         [this](const QDBusMessage& display) {
                             QString path;
                             if (display.type() == QDBusMessage::ReplyMessage &&
                                 !display.arguments().isEmpty()) {
                                 const QVariant value =
                                     qdbus_cast<QDBusVariant>(display.arguments().first())
                                         .variant();
                                 // Display is a structure of session id and object path, which Qt
                                 // leaves as an undecoded QDBusArgument. With any other content
                                 // the type check fails, the path stays empty and the search ends
                                 // without a session.
                                 const auto argument = value.value<QDBusArgument>();
                                 if (argument.currentType() == QDBusArgument::StructureType) {
                                     QString id;
                                     QDBusObjectPath object;
                                     argument.beginStructure();
                                     argument >> id >> object;
                                     argument.endStructure();
                                     path = object.path();
                                 }
                             }
                             // logind gives the root path "/" when the user has no display
                             // session, so it counts as none, like an empty path.
                             if (path.isEmpty() || path == QLatin1String("/")) {
                                 noSession(QStringLiteral("no display session"));
                             } else {
                                 sessionFound(path);
                             }
                         });
        });
    });
}

void LinuxConditionsSource::noSession(const QString& reason) {
    sessionSearchDone_ = true;
    logger_.notice("No login session to follow ({}): lock and activity keep their defaults",
                   reason.toStdString());
    // The queue is moved out before any reply runs, so a callback that calls readSessionState
    // again cannot change the vector being walked. As sessionSearchDone_ is already set, such a
    // call is answered at once rather than queued.
    auto waiting = std::move(waitingForSession_);
    waitingForSession_.clear();
    for (auto& reply : waiting) {
        reply({});
    }
}

void LinuxConditionsSource::sessionFound(const QString& path) {
    sessionSearchDone_ = true;
    sessionPath_ = path;
    // The observation may have ended while the search ran. The path is still stored, and the next
    // observe makes the subscription.
    if (handlers_) {
        systemBus_.connect(login1, sessionPath_, propertiesInterface,
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    }
    auto waiting = std::move(waitingForSession_);
    waitingForSession_.clear();
    for (auto& reply : waiting) {
        // Goes through readSessionState again, which now passes its waiting check because the
        // search is marked done and the path is set.
        readSessionState(std::move(reply));
    }
}

// Queues the reply while the search is unfinished, answers with an empty state when there is no
// session, and otherwise fetches all session properties in one call. It does not start the search
// itself; observe does. A failed call also yields an empty state.
void LinuxConditionsSource::readSessionState(std::function<void(SessionState)> reply) {
    if (!sessionSearchDone_) {
        waitingForSession_.push_back(std::move(reply));
        return;
    }
    if (sessionPath_.isEmpty()) {
        reply({});
        return;
    }
    auto message = QDBusMessage::createMethodCall(login1, sessionPath_, propertiesInterface,
                                                  QStringLiteral("GetAll"));
    message << sessionInterface;
    whenAnswered(this, systemBus_.asyncCall(message),
                 [this, reply = std::move(reply)](const QDBusMessage& answer) {
                     SessionState state;
                     if (answer.type() == QDBusMessage::ReplyMessage &&
                         !answer.arguments().isEmpty()) {
                         const auto properties =
                             qdbus_cast<QVariantMap>(answer.arguments().first());
                         state.screenLocked = boolean(properties.value("LockedHint"));
                         state.sessionActive = boolean(properties.value("Active"));
                         // Sets the baseline for sessionPropertiesChanged. If the session is read
                         // as locked here, a later signal repeating LockedHint true is not
                         // reported as a new lock.
                         lockedHint_ = state.screenLocked.value_or(false);
                     }
                     reply(state);
                 });
}

// Unlike readSessionState this does not wait for the search: without a path yet the answer is
// unknown at once. The query has its own timeout, so a silent logind also ends in unknown. The
// stored lockedHint_ is left alone.
void LinuxConditionsSource::readScreenLocked(std::function<void(LockState)> reply) {
    if (sessionPath_.isEmpty()) {
        reply(LockState::unknown);
        return;
    }
    whenAnswered(this,
                 systemBus_.asyncCall(
                     propertyGet(sessionPath_, sessionInterface, QStringLiteral("LockedHint")),
                     lockQueryTimeoutMilliseconds),
                 [reply = std::move(reply)](const QDBusMessage& answer) {
                     if (answer.type() != QDBusMessage::ReplyMessage ||
                         answer.arguments().isEmpty()) {
                         reply(LockState::unknown);
                         return;
                     }
                     const auto locked =
                         boolean(qdbus_cast<QDBusVariant>(answer.arguments().first()).variant());
                     reply(!locked ? LockState::unknown
                                   : (*locked ? LockState::locked : LockState::notLocked));
                 });
}

void LinuxConditionsSource::screenSaverActiveChanged(bool active) {
    saverActive_ = active;
    setDisplaysAsleep();
}

// Runs after each change of either flag, so the handler can get the same value twice. With the
// screen saver active, going to sleep reports true again, and waking still reports true until the
// saver stops.
void LinuxConditionsSource::setDisplaysAsleep() {
    if (handlers_ && handlers_->displaysAsleep) {
        handlers_->displaysAsleep(saverActive_ || sleeping_);
    }
}

void LinuxConditionsSource::sessionPropertiesChanged(const QString& interface,
                                                     const QVariantMap& changed,
                                                     const QStringList&) {
    // PropertiesChanged covers every interface of the session object, so others are filtered out
    // here. Names listed as invalidated carry no value and are ignored.
    if (interface != sessionInterface || !handlers_) {
        return;
    }
    // A handler may end the observation; keep the handlers for this call.
    const auto handlers = handlers_;
    if (const auto active = boolean(changed.value("Active"))) {
        if (handlers->sessionActive) {
            handlers->sessionActive(*active);
        }
    }
    if (const auto locked = boolean(changed.value("LockedHint"))) {
        // A lock is reported only on the step from false to true, while each false reports an
        // unlock. For example true, true, false, false gives one lock report and two unlock calls,
        // so the unlock handler must accept repeats.
        const bool was = lockedHint_;
        lockedHint_ = *locked;
        if (*locked && !was && handlers->screenLockReported) {
            handlers->screenLockReported();
        } else if (!*locked && handlers->screenUnlocked) {
            handlers->screenUnlocked();
        }
    }
}

}  // namespace quillmere
