#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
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
// - Xfce and other GTK panels (MATE): the GTK theme the panel is drawn in,
//   from the XSETTINGS manager's Net/ThemeName (GTK_THEME, then GTK's
//   settings.ini, where no manager runs); on Xfce also the panel's own dark
//   mode from xfconf.
// - LXQt: the theme in lxqt.conf, and that theme's lxqt-panel.qss.
// - Plasma: the Plasma style in plasmarc and the colour scheme in kdeglobals.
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

    TrayHost host_;
    Listener changed_;
    PanelBackground background_;
    std::string source_;
    QFileSystemWatcher* files_ = nullptr;
    std::unique_ptr<XSettingsWatch> xsettings_;
    bool xfceDarkMode_ = false;
    Logger logger_;
};

}  // namespace quillmere
