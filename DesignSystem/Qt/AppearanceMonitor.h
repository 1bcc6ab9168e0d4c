#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPalette>
#include <QString>

#include <functional>
#include <optional>

#include "DesignSystem/Appearance.h"
#include "Platform/Logger.h"

namespace quillmere {

// Follows the desktop's light/dark and contrast preferences, live.
//
// The desktop portal publishes them as the settings "color-scheme" (1 dark,
// 2 light, 0 no preference) and "contrast" (1 high) of the namespace
// "org.freedesktop.appearance", and announces changes with SettingChanged.
// Without a portal, or with no preference, the scheme comes from the
// lightness of the desktop's palette as it was when the monitor was made,
// and then from KDE Plasma's colour scheme whenever Plasma announces a new
// one: Plasma writes it to kdeglobals and says so with KGlobalSettings'
// notifyChange, which Qt (6.4) hears only through the portal, so without
// the portal the palette Qt read at start would stay.
//
// Each change of the resulting appearance is applied to the whole app
// (ApplicationAppearance::apply) and then handed to `onChange`. Replies and
// signals are accepted only from the portal's current owner.
//
// Main thread only; `bus` is the session bus (a private one in tests).
class AppearanceMonitor : public QObject {
    Q_OBJECT

public:
    using ChangeHandler = std::function<void(const Appearance&)>;

    AppearanceMonitor(QDBusConnection bus, Appearance::Scheme fallback, ChangeHandler onChange = {},
                      QObject* parent = nullptr);

    // The scheme a palette suggests: dark when its window colour is dark.
    static Appearance::Scheme schemeOf(const QPalette& palette);

    // Asks the portal for both settings (answers arrive later, through the
    // event loop) and starts listening for changes. Until an answer arrives
    // the appearance is the fallback, and it is applied at once.
    void start();

    Appearance appearance() const;

    // The scheme of the window colour of a kdeglobals file; absent when the
    // file has none.
    static std::optional<Appearance::Scheme> schemeOfKdeGlobals(const QString& path);

    // The portal's number inside a setting's value, which some portals wrap
    // in one variant and older ones in two. Absent for anything else,
    // strings included.
    static std::optional<unsigned> portalNumber(const QVariant& value);

private slots:
    void settingChanged(const QDBusMessage& message);
    void kdeSettingsChanged(int type, int argument);

private:
    void read(const QString& key);
    void take(const QString& key, const QVariant& value);
    void publish();

    QDBusConnection bus_;
    Appearance::Scheme fallback_;
    ChangeHandler onChange_;
    std::optional<Appearance::Scheme> portalScheme_;
    bool increasedContrast_ = false;
    std::optional<Appearance> published_;
    bool loggedMissingPortal_ = false;
    Logger logger_;
};

}  // namespace quillmere
