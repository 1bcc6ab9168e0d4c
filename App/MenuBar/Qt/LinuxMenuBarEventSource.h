#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "App/Foundation/ConditionsSource.h"
#include "App/Foundation/SystemEvents.h"
#include "App/MenuBar/MenuBarEvents.h"

class QScreen;

namespace quillmere {

// What can change the tray's layout on a Linux desktop, for the status bar's
// clipping checks.
//
//   event                     source
//   screenParametersChanged   QGuiApplication screenAdded, screenRemoved,
//                             primaryScreenChanged; a screen's geometry or
//                             available geometry changed
//   screensDidWake            SystemEvents didWake (logind PrepareForSleep(false))
//   sessionDidBecomeActive    the session's Active turning true
//   screenUnlocked            the session's LockedHint turning false
//   screenSaverDidStart/Stop  the displays going to sleep and waking
//                             (org.freedesktop.ScreenSaver ActiveChanged)
//
// No desktop reports which application is in front or whether our windows
// are covered, so applicationActivated and windowOcclusionChanged never come.
// The session facts come from a ConditionsSource of the menu bar's own (one
// made without SystemEvents, so its "displays asleep" is the screen saver
// alone); sleep from the shared SystemEvents. Both are observed from the first
// observe() until the source is destroyed.
//
// Main thread only; handlers run there.
class LinuxMenuBarEventSource final : public QObject, public MenuBarEventSource {
    Q_OBJECT

public:
    // Either source may be absent: its events then never come.
    LinuxMenuBarEventSource(std::shared_ptr<ConditionsSource> session,
                            std::shared_ptr<SystemEvents> system, QObject* parent = nullptr);
    ~LinuxMenuBarEventSource() override;

    ObserverToken observe(std::weak_ptr<const void> owner,
                          std::function<void(MenuBarEvent)> handler) override;

    std::size_t observerCount() const { return observers_->handlers.size(); }

private slots:
    void screenChanged();

private:
    struct Observer {
        std::weak_ptr<const void> owner;
        std::shared_ptr<const std::function<void(MenuBarEvent)>> handler;
    };
    struct Registry {
        std::map<std::uint64_t, Observer> handlers;
        std::uint64_t next = 0;
    };

    void startObserving();
    void follow(QScreen* screen);
    void send(MenuBarEvent event);

    std::shared_ptr<ConditionsSource> session_;
    std::shared_ptr<SystemEvents> system_;
    std::unique_ptr<ConditionsSource::Observation> sessionObservation_;
    std::unique_ptr<SystemEvents::Observation> systemObservation_;
    std::shared_ptr<Registry> observers_ = std::make_shared<Registry>();
    bool observing_ = false;
};

}  // namespace quillmere
