#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "App/Foundation/SystemEvents.h"

namespace quillmere {

// The app's activations, for those that check something again when the user
// comes back to the app (the widget writer asks whether widgets were placed
// meanwhile). The app is activated when the desktop asks the running copy to
// activate (org.freedesktop.Application.Activate, which a widget click and a
// second launch send; the shell calls `activated` then), and when one of its
// windows becomes the active one after none was.
//
// Main thread only; handlers run there, in no defined order.
class AppActivation final : public QObject {
public:
    // Follows the application's state from now on; needs the application
    // object.
    explicit AppActivation(QObject* parent = nullptr);
    ~AppActivation() override;

    // Runs `handler` on every activation until the observation is destroyed.
    [[nodiscard]] std::unique_ptr<SystemEvents::Observation> observe(std::function<void()> handler);

    // The running copy was asked to activate.
    void activated();

private:
    struct Handlers {
        std::map<std::uint64_t, std::function<void()>> byID;
        std::uint64_t next = 0;
    };

    std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
};

}  // namespace quillmere
