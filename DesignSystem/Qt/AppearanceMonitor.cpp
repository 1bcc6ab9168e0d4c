/*
 * Merges two sources into one appearance: numbers from the desktop portal, and a fallback scheme
 * that Plasma's announcements can replace. Portal replies and change signals meet in take, which
 * updates the stored preferences; publish then compares the merged result with the last one
 * published and passes on only differences. The portal's scheme wins over the fallback while it is
 * set, and contrast comes from the portal alone. Nothing is applied until start is called, and the
 * answers need a running event loop.
 */
#include "DesignSystem/Qt/AppearanceMonitor.h"

#include <QColor>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaType>
#include <QSettings>
#include <QStandardPaths>

#include "Core/LogSubsystem.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"

namespace quillmere {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");

const QString kdeSettingsPath = QStringLiteral("/KGlobalSettings");
const QString kdeSettingsInterface = QStringLiteral("org.kde.KGlobalSettings");
constexpr int kdePaletteChanged = 0;

// Dark and high contrast share the number 1, so a value means nothing until its key is known.
constexpr unsigned preferDark = 1;
constexpr unsigned preferLight = 2;
constexpr unsigned highContrast = 1;

}  // namespace

AppearanceMonitor::AppearanceMonitor(QDBusConnection bus, Appearance::Scheme fallback,
                                     ChangeHandler onChange, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      fallback_(fallback),
      onChange_(std::move(onChange)),
      logger_(LogSubsystem::app, "appearance") {}

Appearance::Scheme AppearanceMonitor::schemeOf(const QPalette& palette) {
    // Lightness runs from 0 to 255 and is split in the middle: 127 is dark, 128 is light.
    // schemeOfKdeGlobals uses the same limit, so both sources of the fallback agree.
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::Scheme::dark
                                                             : Appearance::Scheme::light;
}

void AppearanceMonitor::start() {
    // Published before the bus is looked at, so the app gets the fallback appearance even when
    // there is no bus to ask.
    publish();
    if (!bus_.isConnected()) {
        logger_.notice("No session bus: the appearance follows the desktop palette");
        return;
    }
    // The slot takes the whole message, so the arguments are checked here
    // rather than left to type matching that fails silently.
    if (!bus_.connect(portalService, portalPath, settingsInterface,
                      QStringLiteral("SettingChanged"), QStringLiteral("ssv"), this,
                      SLOT(settingChanged(QDBusMessage)))) {
        logger_.notice("Cannot follow desktop appearance changes: {}",
                       Private{bus_.lastError().message().toStdString()});
    }
    // Plasma sends this from whichever process changed the scheme, so no
    // one owner can be asked for; the signal only makes us read a file.
    if (!bus_.connect(QString(), kdeSettingsPath, kdeSettingsInterface,
                      QStringLiteral("notifyChange"), this, SLOT(kdeSettingsChanged(int, int)))) {
        logger_.notice("Cannot follow KDE colour scheme changes: {}",
                       Private{bus_.lastError().message().toStdString()});
    }
    // Read only after subscribing: a change made between the two steps then still arrives as a
    // signal instead of being missed.
    read(colorSchemeKey);
    read(contrastKey);
}

std::optional<Appearance::Scheme> AppearanceMonitor::schemeOfKdeGlobals(const QString& path) {
    // QStandardPaths::locate returns an empty path when it finds no file.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const QSettings file(path, QSettings::IniFormat);
    // QSettings splits an unquoted comma-separated value into a list, so "35,38,41" arrives as
    // three strings. A missing key gives an empty list and ends in the size check.
    const QStringList rgb =
        file.value(QStringLiteral("Colors:Window/BackgroundNormal")).toStringList();
    if (rgb.size() < 3) {
        return std::nullopt;
    }
    bool ok[3] = {false, false, false};
    const QColor window(rgb[0].trimmed().toInt(&ok[0]), rgb[1].trimmed().toInt(&ok[1]),
                        rgb[2].trimmed().toInt(&ok[2]));
    // toInt reports text that is no number through its flag, while a component outside 0 to 255,
    // such as 300, makes the QColor invalid.
    if (!ok[0] || !ok[1] || !ok[2] || !window.isValid()) {
        return std::nullopt;
    }
    return window.lightness() < 128 ? Appearance::Scheme::dark : Appearance::Scheme::light;
}

void AppearanceMonitor::kdeSettingsChanged(int type, int) {
    if (type != kdePaletteChanged) {
        return;
    }
    const auto scheme = schemeOfKdeGlobals(QStandardPaths::locate(
        QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals")));
    // An unreadable scheme keeps the previous fallback rather than guessing one.
    if (!scheme) {
        return;
    }
    // Only the fallback changes here. While the portal states a preference, the merged appearance
    // stays the same and publish does nothing.
    fallback_ = *scheme;
    publish();
}

Appearance AppearanceMonitor::appearance() const {
    return Appearance{portalScheme_.value_or(fallback_), increasedContrast_};
}

std::optional<unsigned> AppearanceMonitor::portalNumber(const QVariant& value) {
    QVariant inner = value;
    // Unwrapping is bounded: a value still wrapped after three layers falls to the default case
    // below and counts as absent.
    for (int depth = 0; depth < 3 && inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    }
    // The stored type decides, not whether Qt could convert the value, so the string "1" is
    // absent. Numbers that do not fit 32 bits, such as 4294967296 or -1, are absent too instead of
    // wrapping round.
    switch (inner.metaType().id()) {
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::ULongLong:
            return inner.toULongLong() <= 0xFFFFFFFFu
                       ? std::optional<unsigned>(static_cast<unsigned>(inner.toULongLong()))
                       : std::nullopt;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::LongLong: {
            const qlonglong number = inner.toLongLong();
            if (number < 0 || number > 0xFFFFFFFFLL) {
                return std::nullopt;
            }
            return static_cast<unsigned>(number);
        }
        default:
            return std::nullopt;
    }
}

void AppearanceMonitor::read(const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearanceNamespace << key;
    // The monitor owns the watcher and is also the connection's context, so destroying the monitor
    // with a call pending means the handler never runs on a dead object.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key](QDBusPendingCallWatcher* finished) {
                // Deferred because the watcher is still emitting the signal that runs this
                // handler.
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    // Both reads fail when there is no portal; the flag, shared by them, keeps the
                    // second failure out of the log.
                    if (!loggedMissingPortal_) {
                        loggedMissingPortal_ = true;
                        logger_.notice("No desktop portal answer for {}: {}", key.toStdString(),
                                       Private{reply.errorName().toStdString()});
                    }
                    // Leaves the stored preferences as they were, so a failed read does not undo a
                    // value already received by signal.
                    return;
                }
                take(key, reply.arguments().first());
            });
}

void AppearanceMonitor::settingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // The arguments are namespace, key and value. The portal uses this one signal for settings of
    // other namespaces too.
    if (arguments.size() != 3 || arguments[0].toString() != appearanceNamespace) {
        return;
    }
    take(arguments[1].toString(), arguments[2]);
}

void AppearanceMonitor::take(const QString& key, const QVariant& value) {
    const std::optional<unsigned> number = portalNumber(value);
    if (key == colorSchemeKey) {
        if (number == preferDark) {
            portalScheme_ = Appearance::Scheme::dark;
        } else if (number == preferLight) {
            portalScheme_ = Appearance::Scheme::light;
        } else {
            portalScheme_.reset();  // no preference, or a value we do not know
        }
    } else if (key == contrastKey) {
        // An absent number compares unequal, so an unexpected value switches increased contrast
        // off.
        increasedContrast_ = number == highContrast;
    } else {
        return;
    }
    publish();
}

void AppearanceMonitor::publish() {
    const Appearance now = appearance();
    // published_ is empty before the first call and so equals no appearance, which lets the first
    // one through even if it is the default.
    if (published_ == now) {
        return;
    }
    // Recorded before anything is notified, so a handler that leads back here with the same
    // appearance stops at the check above.
    published_ = now;
    logger_.info("Appearance {}{}", now.isDark() ? "dark" : "light",
                 now.increasedContrast ? " with increased contrast" : "");
    ApplicationAppearance::apply(now);
    if (onChange_) {
        onChange_(now);
    }
}

}  // namespace quillmere
