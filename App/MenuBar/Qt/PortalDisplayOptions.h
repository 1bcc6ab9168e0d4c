#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariant>

#include <optional>

#include "App/Foundation/AccessibilityDisplayOptions.h"
#include "Platform/Logger.h"

namespace quillmere {

// The desktop's reduce-motion option, live: the desktop portal's setting
// "enable-animations" of "org.gnome.desktop.interface" (GNOME and the
// desktops that follow its settings) read at start and followed through
// SettingChanged. Motion is reduced while animations are off; without a
// portal, or without the setting, it is not. Observers hear every change of
// the answer. Main thread only; `bus` is the session bus (a private one in
// tests).
class PortalDisplayOptions final : public QObject, public AccessibilityDisplayOptions {
    Q_OBJECT

public:
    explicit PortalDisplayOptions(QDBusConnection bus, QObject* parent = nullptr);

    // Asks the portal (the answer arrives through the event loop) and starts
    // listening for changes.
    void start();

    bool reduceMotion() const override { return reduceMotion_; }
    Observers& observers() override { return observers_; }

    // The boolean inside a setting's value, which portals wrap in one or two
    // variants; absent for anything else.
    static std::optional<bool> portalBoolean(const QVariant& value);

private slots:
    void settingChanged(const QDBusMessage& message);

private:
    void take(const QVariant& value);

    QDBusConnection bus_;
    bool reduceMotion_ = false;
    Observers observers_;
    Logger logger_;
};

}  // namespace quillmere
