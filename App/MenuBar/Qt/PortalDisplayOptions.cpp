/*
 * Turns the desktop portal's animation setting into the reduce-motion answer. start() subscribes
 * to changes and sends one asynchronous read; the reply and the later signals both end in take(),
 * which unwraps the value, inverts it and notifies observers if the answer differs. A failed read
 * leaves the answer as it was, false at first.
 */
#include "App/MenuBar/Qt/PortalDisplayOptions.h"

#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMetaType>

#include "Core/LogSubsystem.h"

namespace quillmere {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

}  // namespace

PortalDisplayOptions::PortalDisplayOptions(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), logger_(LogSubsystem::menuBar, "popover") {}

std::optional<bool> PortalDisplayOptions::portalBoolean(const QVariant& value) {
    QVariant inner = value;
    // A boolean under two wrappers takes two turns, a bare one none. After three turns a value
    // still wrapped fails the type test below.
    for (int depth = 0; depth < 3 && inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    }
    // The exact type is required because toBool() also converts numbers and strings: an integer 1
    // gives nullopt here, not true.
    if (inner.metaType().id() != QMetaType::Bool) {
        return std::nullopt;
    }
    return inner.toBool();
}

void PortalDisplayOptions::start() {
    if (!bus_.isConnected()) {
        return;
    }
    // Subscribed before the read is sent, so that a change made while the reply is on its way is
    // heard.
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                 QStringLiteral("ssv"), this, SLOT(settingChanged(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << interfaceNamespace << animationsKey;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    logger_.debug("No reduce-motion setting from the desktop portal: {}",
                                  reply.errorName().toStdString());
                    return;
                }
                take(reply.arguments().first());
            });
}

void PortalDisplayOptions::settingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // The signal comes for other settings too. The size is tested first, which keeps the indexes
    // in range.
    if (arguments.size() != 3 || arguments[0].toString() != interfaceNamespace ||
        arguments[1].toString() != animationsKey) {
        return;
    }
    take(arguments[2]);
}

void PortalDisplayOptions::take(const QVariant& value) {
    // A value of another type says nothing: the option stays as it was.
    const std::optional<bool> animations = portalBoolean(value);
    // With animations on and reduceMotion_ false, both sides are false and nobody is told.
    if (!animations || !*animations == reduceMotion_) {
        return;
    }
    reduceMotion_ = !*animations;
    observers_.notify();
}

}  // namespace quillmere
