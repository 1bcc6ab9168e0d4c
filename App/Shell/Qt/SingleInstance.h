#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <string>

#include "Platform/Logger.h"

namespace quillmere {

// Keeps the app to one copy per user session. The first copy owns the bus
// name com.kestrova.quillmere on the session bus and answers
// org.freedesktop.Application.Activate at /com/kestrova/quillmere (the
// platform data it may carry is ignored); a later copy finds the name taken,
// asks the first to activate, and is told to exit. Without a session bus an
// exclusive lock on $XDG_RUNTIME_DIR/quillmere.lock stands in (a later copy
// then just exits). Two copies would bind the same port, write the same
// widget file and record the same history twice.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static constexpr const char* serviceName = "com.kestrova.quillmere";
    static constexpr const char* objectPath = "/com/kestrova/quillmere";

    enum class Role { primary, secondary };

    SingleInstance(QDBusConnection sessionBus, std::optional<std::string> runtimeDirectory,
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    // Claims the name (or the lock). As a secondary, the primary has been
    // asked to activate by the time this returns.
    Role claim();

    // Runs when another copy (or a launcher) activates this one.
    std::function<void()> onActivate;

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

private:
    Role claimLock(const std::string& runtimeDirectory);

    QDBusConnection bus_;
    std::optional<std::string> runtimeDirectory_;
    Logger logger_;
    int lockFd_ = -1;
    bool registered_ = false;
};

}  // namespace quillmere
