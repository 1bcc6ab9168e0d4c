/*
 * Works out the colours behind the tray's items for one tray host and tells a listener when they
 * change. read() picks the desktop's source by the host's profile, gathers its settings and leaves
 * their meaning to PanelPalette. File watches, XSETTINGS events and D-Bus answers end in reread(),
 * which reports only a background that differs from the last. The readings from settings files
 * also renew the file watches, so a file that appears later is noticed. The first reading, in the
 * constructor, is logged but not sent to the listener.
 */
#include "App/MenuBar/Qt/PanelPaletteReader.h"

#include "App/MenuBar/Qt/X11Connection.h"

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "App/MenuBar/PanelPalette.h"
#include "App/MenuBar/Qt/TrayWatcherProcess.h"
#include "App/MenuBar/TrayHostProfile.h"
#include "Core/LogSubsystem.h"
#include "Platform/IniFile.h"

namespace quillmere {

namespace {

// A missing or unreadable file gives the same empty text as an empty one, so the callers need no
// separate case for it.
std::string contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

// Where the user's own copy of a settings file is, whether it exists or not.
QString userFile(const QString& relative) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' + relative;
}

std::string describe(const PanelBackground& background) {
    if (!background.isKnown()) {
        return "unknown";
    }
    std::string text;
    for (const Rgba& colour : background.colours) {
        text += (text.empty() ? "" : " ") + colour.hexText();
    }
    return text;
}

// Waits for the X server's answer. The 0 makes the server create the name if it is new, so the
// atom is valid even before any settings manager has run. The reply is allocated by xcb and has to
// be released with free().
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

// The XSETTINGS manager of the display's screen: its settings, read again
// whenever it changes them or another manager takes over.
class XSettingsWatch final : public QAbstractNativeEventFilter {
public:
    // None when the app is not on X.
    static std::unique_ptr<XSettingsWatch> make(std::function<void()> changed) {
        auto* x11 =
            qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (x11 == nullptr || x11->connection() == nullptr) {
            return nullptr;
        }
        // The constructor is private, which std::make_unique could not reach.
        return std::unique_ptr<XSettingsWatch>(
            new XSettingsWatch(x11->connection(), std::move(changed)));
    }

    // Needs the application object, so the watch has to be destroyed before it.
    ~XSettingsWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // The manager's settings; none without a manager.
    std::optional<std::string> settings() const {
        if (owner_ == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        // The length counts 32-bit units, so at most 64 * 1024 * 4 = 262144 bytes are read. If the
        // manager's window has gone, the request fails and there is no reply; if the window only
        // lacks the property, the result is an empty string, not nullopt.
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, owner_, settingsAtom_,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 64 * 1024),
                                   nullptr);
        if (reply == nullptr) {
            return std::nullopt;
        }
        std::string data(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return data;
    }

    // Only looks on: it returns false for each event, so Qt still handles it.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event that a client sent. Client messages carry it, so without the
        // mask 33 would arrive as 161 and the announcement of a new manager would never match.
        switch (event->response_type & 0x7F) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (notify->window == owner_ && notify->atom == settingsAtom_) {
                    changed_();
                }
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
                // The manager has quit. findOwner() may find a successor or none; the listener is
                // told either way, so that the reading can fall back to other sources.
                if (notify->window == owner_) {
                    findOwner();
                    changed_();
                }
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                // A new manager announces itself on the root window.
                const auto* notify = reinterpret_cast<const xcb_client_message_event_t*>(event);
                // The second data word names the selection that was taken, which tells this
                // screen's settings manager from managers of other things. The owner is then asked
                // from the server, not taken from the message.
                if (notify->type == managerAtom_ && notify->data.data32[1] == selectionAtom_) {
                    findOwner();
                    changed_();
                }
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    XSettingsWatch(xcb_connection_t* connection, std::function<void()> changed)
        : connection_(connection), changed_(std::move(changed)) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const QByteArray displayName = qgetenv("DISPLAY");
        int screenNumber = 0;
        // Only a dot after the colon starts a screen number: ":0.1" gives 1, while ":0" and
        // "my.host:0" give 0.
        if (const int dot = displayName.lastIndexOf('.');
            dot > displayName.lastIndexOf(':') && dot >= 0) {
            screenNumber = displayName.mid(dot + 1).toInt();
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        // rem counts the current screen too, so the loop stops at the last one when the number is
        // too high.
        for (int i = 0; i < screenNumber && screens.rem > 1; ++i) {
            xcb_screen_next(&screens);
        }
        root_ = screens.data->root;
        // Each screen has its own selection, such as _XSETTINGS_S0 for the first.
        const QByteArray selection = "_XSETTINGS_S" + QByteArray::number(screenNumber);
        selectionAtom_ = atomNamed(connection_, selection.constData());
        settingsAtom_ = atomNamed(connection_, "_XSETTINGS_SETTINGS");
        managerAtom_ = atomNamed(connection_, "MANAGER");
        // Announcements go to clients that listen for structure events on the root window.
        // Listening starts before findOwner(), so a manager that starts in between is not missed.
        listenTo(connection_, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        QCoreApplication::instance()->installNativeEventFilter(this);
        findOwner();
    }

    // Also runs when the manager changes: a new owner is another window, whose events have to be
    // asked for again. Without an owner or a reply, owner_ stays none.
    void findOwner() {
        owner_ = XCB_WINDOW_NONE;
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, selectionAtom_), nullptr);
        if (reply == nullptr) {
            return;
        }
        owner_ = reply->owner;
        std::free(reply);
        if (owner_ != XCB_WINDOW_NONE) {
            // Property changes tell of new settings, structure events of the window's destruction.
            listenTo(connection_, owner_,
                     XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        }
    }

    xcb_connection_t* connection_;
    std::function<void()> changed_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    // None while no manager runs; settings() then gives nothing. It is brought up to date before
    // changed_ is called, because the listener reads the settings at once.
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    xcb_atom_t selectionAtom_ = XCB_ATOM_NONE;
    xcb_atom_t settingsAtom_ = XCB_ATOM_NONE;
    xcb_atom_t managerAtom_ = XCB_ATOM_NONE;
};

PanelPaletteReader::PanelPaletteReader(TrayHost host, Listener changed)
    : host_(host), changed_(std::move(changed)), logger_(LogSubsystem::menuBar, "status-bar") {
    files_ = new QFileSystemWatcher(this);
    // Settings files are often written anew (a new file in their place), so
    // the folder is watched too.
    connect(files_, &QFileSystemWatcher::fileChanged, this, [this] { reread(); });
    connect(files_, &QFileSystemWatcher::directoryChanged, this, [this] { reread(); });
    const PanelInkSource source = trayHostProfile(host_).ink;
    if (source == PanelInkSource::xfcePanel || source == PanelInkSource::gtkWhereShared) {
        // Null when the app is not on X; the GTK reading then does without the manager's theme.
        // The callback is only stored here, so no reread() comes before the first reading.
        xsettings_ = XSettingsWatch::make([this] { reread(); });
    }
    if (source == PanelInkSource::xfcePanel) {
        // Known to Qt's meta types before the slot taking it is connected.
        qRegisterMetaType<QDBusVariant>();
        QDBusConnection::sessionBus().connect(
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
            QStringLiteral("org.xfce.Xfconf"), QStringLiteral("PropertyChanged"), this,
            SLOT(xfconfChanged(QString, QString, QDBusVariant)));
        // The answer comes through the event loop, so the first reading below goes without dark
        // mode and a reread() corrects it if needed.
        askXfceDarkMode();
    }
    if (xsettings_) {
        askPanelGtkTheme();
    }
    background_ = read();
    logger_.info("Panel background ({}): {}", source_, describe(background_));
}

// Defined here, where XSettingsWatch is a complete type and can be destroyed.
PanelPaletteReader::~PanelPaletteReader() = default;

void PanelPaletteReader::reread() {
    PanelBackground now = read();
    // A new source with the same colours is neither logged nor reported, though read() has already
    // updated source_.
    if (now == background_) {
        return;
    }
    background_ = std::move(now);
    logger_.info("Panel background ({}): {}", source_, describe(background_));
    changed_(background_);
}

// Chooses by the profile's ink source and sets source_ to the text that the log shows with the
// colours.
PanelBackground PanelPaletteReader::read() {
    switch (trayHostProfile(host_).ink) {
        case PanelInkSource::gnomeTopBar:
            source_ = "GNOME Shell's top bar";
            return PanelBackground::dark();
        case PanelInkSource::xfcePanel:
            return readGtk();
        case PanelInkSource::lxqtPanel:
            return readLxqt();
        case PanelInkSource::plasmaColours:
            return readPlasma();
        case PanelInkSource::gtkWhereShared:
            // The GTK theme counts here only while a settings manager answers. When one starts
            // later, its announcement leads to a reread().
            if (xsettings_ && xsettings_->settings()) {
                return readGtk();
            }
            source_ = "no panel colours known";
            return PanelBackground::unknown();
    }
    return PanelBackground::unknown();
}

// Gathers each place a GTK theme can be named; which of them wins is decided in
// resolvedGtkTheme(), not by the order here.
PanelBackground PanelPaletteReader::readGtk() {
    const QString settingsIni = userFile(QStringLiteral("gtk-3.0/settings.ini"));
    watchFiles({settingsIni});
    PanelPalette::GtkThemeSources sources;
    // Empty until askPanelGtkTheme() has its answer, and also when the panel's environment does
    // not set the variable.
    sources.trayVariable = panelGtkTheme_;
    if (const auto settings = xsettings_ ? xsettings_->settings() : std::nullopt) {
        sources.managerTheme = PanelPalette::xsettingsString(*settings, "Net/ThemeName");
    }
    sources.ownVariable = qgetenv("GTK_THEME").toStdString();
    const std::string ini = contentsOf(settingsIni);
    sources.settingsTheme = IniFile::value(ini, "Settings", "gtk-theme-name");
    const auto dark = IniFile::value(ini, "Settings", "gtk-application-prefer-dark-theme");
    // Only the exact texts "1" and "true" count; a missing key or any other spelling means not
    // dark.
    sources.settingsPreferDark = dark && (*dark == "1" || *dark == "true");
    const auto [theme, source] = PanelPalette::resolvedGtkTheme(sources);
    source_ = source;
    source_ += ", GTK theme " + theme.name + (xfceDarkMode_ ? ", panel dark mode" : "");
    // Either is enough: a light theme with Xfce's panel dark mode on is still read as dark.
    return PanelPalette::gtkPanelBackground(theme.name, theme.dark || xfceDarkMode_);
}

PanelBackground PanelPaletteReader::readLxqt() {
    const QString relative = QStringLiteral("lxqt/lxqt.conf");
    // The user's choice, else the system's; LXQt installs its defaults
    // beside its themes.
    QStringList confs = QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, relative);
    confs += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, relative);
    // Only the user's copy is watched. A change to a system file shows at the next reading that
    // something else causes.
    watchFiles({userFile(relative)});
    std::string theme = "frost";  // lxqt-panel's own default
    // The first file that names a theme wins. A user's file without the key does not end the
    // search, so the system's choice still counts.
    for (const QString& conf : confs) {
        if (const auto chosen = IniFile::value(contentsOf(conf), "General", "theme")) {
            theme = IniFile::qsettingsString(*chosen);
            break;
        }
    }
    // The panel's own colour, image and opacity come before the theme's.
    const QString panelConf = QStringLiteral("lxqt/panel.conf");
    watchFiles({userFile(panelConf)});
    // The path is empty when no such file exists; contentsOf() then gives empty text.
    const QString ownConf =
        QStandardPaths::locate(QStandardPaths::GenericConfigLocation, panelConf);
    if (const auto own = PanelPalette::lxqtPanelOwnBackground(contentsOf(ownConf))) {
        source_ = "lxqt-panel's own background";
        return *own;
    }
    // For the theme "frost" this looks for lxqt/themes/frost/lxqt-panel.qss in the user's data
    // folder first, then in the system's.
    const QString sheet = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation,
        QStringLiteral("lxqt/themes/%1/lxqt-panel.qss").arg(QString::fromStdString(theme)));
    source_ = "LXQt theme " + theme;
    if (sheet.isEmpty()) {
        source_ += ", not installed";
        return PanelBackground::unknown();
    }
    return PanelPalette::lxqtPanelBackground(contentsOf(sheet));
}

PanelBackground PanelPaletteReader::readPlasma() {
    // KDE's settings cascade: the user's file, then the system's
    // (/etc/xdg and the rest of XDG_CONFIG_DIRS), key by key.
    const auto cascade = [](const QString& name) {
        // Kept in the order locateAll() gives, the user's file first, since cascadedValue() gets
        // no other sign of which file goes before which.
        std::vector<std::string> texts;
        for (const QString& file :
             QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, name)) {
            texts.push_back(contentsOf(file));
        }
        return texts;
    };
    watchFiles({userFile(QStringLiteral("plasmarc")), userFile(QStringLiteral("kdeglobals"))});
    const std::string style =
        PanelPalette::cascadedValue(cascade(QStringLiteral("plasmarc")), "Theme", "name")
            .value_or("default");
    const auto window = PanelPalette::cascadedValue(cascade(QStringLiteral("kdeglobals")),
                                                    "Colors:Window", "BackgroundNormal");
    source_ = "Plasma style " + style + ", window colour " + window.value_or("Breeze's");
    // The string_view points into window, which outlives the call. Without a colour nullopt is
    // passed; "Breeze's" is only text for the log.
    return PanelPalette::plasmaPanelBackground(
        style, window ? std::optional<std::string_view>(*window) : std::nullopt);
}

void PanelPaletteReader::watchFiles(const QStringList& files) {
    for (const QString& file : files) {
        // QFileSystemWatcher drops a file that is deleted or replaced, so the check also puts a
        // new file in its place back under watch at the next reading.
        if (QFileInfo::exists(file) && !files_->files().contains(file)) {
            files_->addPath(file);
        }
        // The file's folder, or the nearest one that exists until it does:
        // the file may come later, in a folder of its own.
        QString folder = QFileInfo(file).absolutePath();
        // If gtk-3.0 does not exist yet, the configuration folder above it is watched. Creating
        // gtk-3.0 then causes a reading, which adds gtk-3.0 itself. The root folder ends the
        // climb.
        while (!QFileInfo::exists(folder) && folder != QDir::rootPath()) {
            folder = QFileInfo(folder).absolutePath();
        }
        if (!files_->directories().contains(folder)) {
            files_->addPath(folder);
        }
    }
}

void PanelPaletteReader::xfconfChanged(const QString& channel, const QString& property,
                                       const QDBusVariant& value) {
    // Xfconf sends this signal for other channels and properties too; those are ignored.
    if (channel == QLatin1String("xfce4-panel") && property == QLatin1String("/panels/dark-mode")) {
        xfceDarkMode_ = value.variant().toBool();
        reread();
    }
}

// Asks without blocking. The watcher is a child of the reader and the handler is bound to it, so
// an answer that comes after the reader has gone is dropped.
void PanelPaletteReader::askXfceDarkMode() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
        QStringLiteral("org.xfce.Xfconf"), QStringLiteral("GetProperty"));
    call << QStringLiteral("xfce4-panel") << QStringLiteral("/panels/dark-mode");
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // Deleted later, not at once, because the watcher is still emitting this signal.
                // The reply above is its own copy.
                finished->deleteLater();
                // Unset, the panel follows the theme.
                xfceDarkMode_ = reply.isValid() && reply.value().variant().toBool();
                reread();
            });
}

void PanelPaletteReader::askPanelGtkTheme() {
    TrayWatcherProcess::ask(
        QDBusConnection::sessionBus(), QStringLiteral("org.kde.StatusNotifierWatcher"), this,
        [this](const std::optional<WatcherProcess>& process) {
            // A process whose environment cannot be read says nothing.
            if (!process || process->environment.empty()) {
                // What was known of the panel's theme before is kept, and no new reading is made.
                return;
            }
            // The environment was readable, so a missing variable is a real answer and sets the
            // theme to empty.
            panelGtkTheme_ = process->variable("GTK_THEME").value_or(std::string());
            reread();
        });
}

}  // namespace quillmere
