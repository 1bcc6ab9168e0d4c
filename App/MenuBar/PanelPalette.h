#pragma once

#include <optional>
#include <string>
#include <string_view>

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
// decides, and a theme we do not know leaves the panel unknown.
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

// The value of `key` in `[group]` of an INI-style settings file (lxqt.conf,
// kdeglobals, plasmarc, GTK's settings.ini), as written, without the spaces
// around it; none when the file does not set it.
std::optional<std::string> iniValue(std::string_view text, std::string_view group,
                                    std::string_view key);

// The theme GTK_THEME names ("Adwaita:dark" is Adwaita's dark variant).
struct GtkThemeChoice {
    std::string name;
    bool dark = false;
};
GtkThemeChoice gtkThemeOfVariable(std::string_view value);

}  // namespace quillmere::PanelPalette
