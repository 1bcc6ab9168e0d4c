#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/MenuBar/PanelInk.h"

// Reading a panel's background from what each desktop keeps of its look.
// Pure functions over the texts the readers hand in.
namespace quillmere::PanelPalette {

// The value of the string setting `name` in an XSETTINGS manager's
// _XSETTINGS_SETTINGS property; none when it is not there or the data is
// cut short or malformed.
std::optional<std::string> xsettingsString(std::string_view data, std::string_view name);

// A GTK panel (Xfce, MATE) in the GTK theme `themeName`, drawn in the
// theme's dark variant when `preferDark` (Xfce's panel "dark mode"). GTK
// themes keep their panel colours in CSS we do not read: the theme's name
// decides ("dark", "darker" or "darkest" as a word of it, and no "light"
// after it: "Arc-Dark", "Mint-Y-Dark-Aqua", not "darkling-light"), and a
// theme we do not know leaves the panel unknown.
PanelBackground gtkPanelBackground(std::string_view themeName, bool preferDark);

// The GTK theme GTK falls back on when none is set.
inline constexpr std::string_view gtkDefaultTheme = "Adwaita";

// The panel of an LXQt theme, from its lxqt-panel.qss: the background of
// "LXQtPanel #BackgroundWidget". Unknown when the theme does not set one
// we can read (an image, a transparent background).
PanelBackground lxqtPanelBackground(std::string_view panelStyleSheet);

// One colour as Qt style sheets write it: "#rgb", "#rrggbb", "#aarrggbb",
// "rgb(r, g, b)", "rgba(r, g, b, a)" (a in 0–255, a fraction or a
// percentage), "black", "white".
std::optional<Rgba> styleSheetColour(std::string_view text);

// A Plasma panel: the Plasma style's own colours where it has them
// ("breeze-dark", "breeze-light"), else the colour scheme's window
// background, kdeglobals' [Colors:Window] BackgroundNormal ("r,g,b"), with
// Breeze's light window colour when kdeglobals has none.
PanelBackground plasmaPanelBackground(std::string_view plasmaStyle,
                                      std::optional<std::string_view> windowBackground);

// The value a desktop's settings cascade gives `key` in `[group]`: from the
// first of `files` (the user's first, then the system's, as
// XDG_CONFIG_HOME and XDG_CONFIG_DIRS order them) that sets it.
std::optional<std::string> cascadedValue(const std::vector<std::string>& files,
                                         std::string_view group, std::string_view key);

// lxqt-panel's own background for the panel that holds the tray, from its
// panel.conf: the panel ("[panel1]", named in [General] "panels") whose
// "plugins" hold one of type "statusnotifier" or "tray", with its
// "background-color" (a QColor as QSettings writes it) at its "opacity"
// (percent), or "background-image" (a picture we do not read: unknown).
// None when that panel sets neither, so the theme's style sheet decides.
std::optional<PanelBackground> lxqtPanelOwnBackground(std::string_view panelConf);

// A colour as QSettings writes a QColor ("@Variant(...)" of its data) or as
// text ("#rrggbb"); none for an invalid colour.
std::optional<Rgba> qsettingsColour(std::string_view written);

// The theme GTK_THEME names ("Adwaita:dark" is Adwaita's dark variant).
struct GtkThemeChoice {
    std::string name;
    bool dark = false;
};
GtkThemeChoice gtkThemeOfVariable(std::string_view value);

// What may name the GTK theme a GTK tray is drawn in.
struct GtkThemeSources {
    // The tray process's GTK_THEME: empty where it has none; none where its
    // environment cannot be read.
    std::optional<std::string> trayVariable;
    // The XSETTINGS manager's Net/ThemeName; none without a manager.
    std::optional<std::string> managerTheme;
    // Our own GTK_THEME.
    std::string ownVariable;
    // GTK's settings.ini: gtk-theme-name and gtk-application-prefer-dark-theme.
    std::optional<std::string> settingsTheme;
    bool settingsPreferDark = false;
};
struct GtkThemeResolution {
    GtkThemeChoice theme;
    std::string source;  // for the log
};
// The theme as GTK resolves it in the tray's process: its GTK_THEME
// overrides every setting; else the manager's theme; else settings.ini;
// else GTK's default. Our own GTK_THEME is not the tray's: it stands in
// only where no manager runs and the tray's environment cannot be read,
// when both most likely come from the same session.
GtkThemeResolution resolvedGtkTheme(const GtkThemeSources& sources);

}  // namespace quillmere::PanelPalette
