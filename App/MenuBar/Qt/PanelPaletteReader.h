#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/MenuBar/PanelInk.h"
#include "App/MenuBar/TrayHost.h"
#include "Platform/Logger.h"

class QDBusVariant;
class QFileSystemWatcher;

namespace quillmere {

class XSettingsWatch;

// Reads the background of the panel that shows our items, where its desktop
// keeps it, and follows it when it changes:
// - Xfce and other GTK panels (MATE): the GTK theme the tray is drawn in, as
//   GTK resolves it in the tray's process: that process's GTK_THEME, else
//   the XSETTINGS manager's Net/ThemeName where one runs, else GTK's
//   settings.ini; our own GTK_THEME only where no manager runs and the
//   tray's environment cannot be read. On Xfce also the panel's own dark
//   mode from xfconf.
// - LXQt: lxqt-panel's own background colour, image and opacity of the
//   panel holding the tray (panel.conf), else the theme in lxqt.conf and
//   that theme's lxqt-panel.qss.
// - Plasma: the Plasma style in plasmarc and the colour scheme in
//   kdeglobals, the user's files before the system's.
// - GNOME Shell: its top bar, dark in either style.
// Where nothing can be read the background is unknown. Main thread only.
class PanelPaletteReader final : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const PanelBackground&)>;

    // Reads at once; `changed` is called on every later change.
    PanelPaletteReader(TrayHost host, Listener changed);
    ~PanelPaletteReader() override;

    const PanelBackground& background() const { return background_; }

private Q_SLOTS:
    // xfconf's PropertyChanged.
    void xfconfChanged(const QString& channel, const QString& property, const QDBusVariant& value);

private:
    void reread();
    PanelBackground read();
    PanelBackground readGtk();
    PanelBackground readLxqt();
    PanelBackground readPlasma();
    void watchFiles(const QStringList& files);
    void askXfceDarkMode();
    // The GTK_THEME of the process that serves the tray watcher.
    void askPanelGtkTheme();

    TrayHost host_;
    Listener changed_;
    PanelBackground background_;
    std::string source_;
    QFileSystemWatcher* files_ = nullptr;
    std::unique_ptr<XSettingsWatch> xsettings_;
    bool xfceDarkMode_ = false;
    // The tray process's GTK_THEME, empty where it has none; none until
    // read, and where it cannot be.
    std::optional<std::string> panelGtkTheme_;
    Logger logger_;
};

}  // namespace quillmere
