// Feeds arbitrary bytes to the readers of a panel's colours, as each
// desktop keeps them: an XSETTINGS property, an LXQt theme's style sheet,
// lxqt-panel's panel.conf and its colours as QSettings writes them, KDE's
// window colour, a GTK theme's name and the GTK_THEME variable.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/MenuBar/PanelPalette.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quillmere;

bool isComponent(double value) {
    return std::isfinite(value) && value >= 0 && value <= 1;
}

void checkColour(const Rgba& colour) {
    CHECK(isComponent(colour.red) && isComponent(colour.green) && isComponent(colour.blue) &&
          isComponent(colour.alpha));
}

void checkColour(const std::optional<Rgba>& colour) {
    if (colour) {
        checkColour(*colour);
    }
}

void checkBackground(const PanelBackground& background) {
    for (const Rgba& colour : background.colours) {
        checkColour(colour);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool dark = size > 0 && data[0] % 2 == 1;

    if (const auto theme = PanelPalette::xsettingsString(text, "Net/ThemeName")) {
        CHECK(theme->size() < size);
        checkBackground(PanelPalette::gtkPanelBackground(*theme, dark));
    }
    checkBackground(PanelPalette::gtkPanelBackground(text, dark));
    checkBackground(PanelPalette::lxqtPanelBackground(text));
    checkColour(PanelPalette::styleSheetColour(text));
    checkColour(PanelPalette::qsettingsColour(text));
    if (const auto own = PanelPalette::lxqtPanelOwnBackground(text)) {
        checkBackground(*own);
    }
    checkBackground(PanelPalette::plasmaPanelBackground(text, text));
    (void)PanelPalette::cascadedValue({std::string(text), "[General]\ntheme=kvantum\n"}, "General",
                                      "theme");

    const auto choice = PanelPalette::gtkThemeOfVariable(text);
    CHECK(choice.name.size() <= size);
    checkBackground(PanelPalette::gtkPanelBackground(choice.name, choice.dark));
    return 0;
}
