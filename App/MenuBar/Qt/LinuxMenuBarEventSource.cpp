/*
 * Turns Qt's screen signals, the shared sleep and wake events and the session's conditions into
 * MenuBarEvents for the registered observers. Nothing is connected until the first observe();
 * after that the sources stay observed until the destructor. Screen signals call send() directly,
 * while the two injected sources go through sendLater, which brings the event to this object's
 * thread first. The handlers live in a shared registry that the tokens hold only weakly, so a
 * token may outlive the source.
 */
#include "App/MenuBar/Qt/LinuxMenuBarEventSource.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>

#include <utility>
#include <vector>

namespace quillmere {

LinuxMenuBarEventSource::LinuxMenuBarEventSource(std::shared_ptr<ConditionsSource> session,
                                                 std::shared_ptr<SystemEvents> system,
                                                 QObject* parent)
    : QObject(parent), session_(std::move(session)), system_(std::move(system)) {}

LinuxMenuBarEventSource::~LinuxMenuBarEventSource() {
    // Ended before the handlers' target goes.
    sessionObservation_.reset();
    systemObservation_.reset();
}

ObserverToken LinuxMenuBarEventSource::observe(std::weak_ptr<const void> owner,
                                               std::function<void(MenuBarEvent)> handler) {
    // Comes before the handler is stored, so an event sent while the sources are being connected
    // reaches no one.
    if (!observing_) {
        startObserving();
    }
    // Ids only count up, so a token cancelled late cannot erase a newer registration. The map is
    // sorted by id, so handlers run in the order they registered.
    const std::uint64_t id = observers_->next++;
    observers_->handlers.emplace(
        id, Observer{std::move(owner), std::make_shared<const std::function<void(MenuBarEvent)>>(
                                           std::move(handler))});
    return ObserverToken([weak = std::weak_ptr<Registry>(observers_), id] {
        if (auto registry = weak.lock()) {
            registry->handlers.erase(id);
        }
    });
}

void LinuxMenuBarEventSource::startObserving() {
    // Stays true when the last observer leaves: a later observe() then connects nothing twice.
    observing_ = true;
    if (auto* app = qGuiApp) {
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            follow(screen);
            send(MenuBarEvent::screenParametersChanged);
        });
        connect(app, &QGuiApplication::screenRemoved, this,
                [this](QScreen*) { send(MenuBarEvent::screenParametersChanged); });
        connect(app, &QGuiApplication::primaryScreenChanged, this,
                [this](QScreen*) { send(MenuBarEvent::screenParametersChanged); });
        // Screens that are already there are not announced by screenAdded.
        for (QScreen* screen : QGuiApplication::screens()) {
            follow(screen);
        }
    }

    QPointer<LinuxMenuBarEventSource> self(this);
    // Hands an event to the main thread, where the source lives, unless the
    // source is gone by then.
    auto sendLater = [self](MenuBarEvent event) {
        if (!self) {
            return;
        }
        QMetaObject::invokeMethod(self.data(), [self, event] {
            if (self) {
                self->send(event);
            }
        });
    };
    if (system_) {
        SystemEvents::Handlers handlers;
        // Nothing of ours has to be written before the machine sleeps.
        handlers.willSleep = [](std::function<void()> ready) { ready(); };
        handlers.didWake = [sendLater] { sendLater(MenuBarEvent::screensDidWake); };
        systemObservation_ = system_->observe(std::move(handlers));
    }
    if (session_) {
        ConditionsSource::Handlers handlers;
        handlers.displaysAsleep = [sendLater](bool asleep) {
            sendLater(asleep ? MenuBarEvent::screenSaverDidStart
                             : MenuBarEvent::screenSaverDidStop);
        };
        // Only the turn to active is passed on; a session going inactive sends nothing.
        handlers.sessionActive = [sendLater](bool active) {
            if (active) {
                sendLater(MenuBarEvent::sessionDidBecomeActive);
            }
        };
        handlers.screenUnlocked = [sendLater] { sendLater(MenuBarEvent::screenUnlocked); };
        sessionObservation_ = session_->observe(std::move(handlers));
    }
}

void LinuxMenuBarEventSource::follow(QScreen* screen) {
    if (screen == nullptr) {
        return;
    }
    // A screen announced twice is followed once.
    connect(screen, &QScreen::geometryChanged, this, &LinuxMenuBarEventSource::screenChanged,
            Qt::UniqueConnection);
    connect(screen, &QScreen::availableGeometryChanged, this,
            &LinuxMenuBarEventSource::screenChanged, Qt::UniqueConnection);
}

// A slot rather than a lambda, because Qt::UniqueConnection cannot recognise a repeated lambda.
void LinuxMenuBarEventSource::screenChanged() {
    send(MenuBarEvent::screenParametersChanged);
}

void LinuxMenuBarEventSource::send(MenuBarEvent event) {
    // Copied first: a handler may add or cancel registrations.
    std::vector<Observer> current;
    current.reserve(observers_->handlers.size());
    for (const auto& [id, observer] : observers_->handlers) {
        current.push_back(observer);
    }
    // A handler cancelled by an earlier one in this round is still called while its owner lives;
    // the copy shares the function, so erasing the registration does not destroy it.
    for (const Observer& observer : current) {
        // The lock keeps the owner alive during the call. An expired owner is skipped, but its
        // entry stays until its token is cancelled.
        if (auto owner = observer.owner.lock()) {
            (*observer.handler)(event);
        }
    }
}

}  // namespace quillmere
