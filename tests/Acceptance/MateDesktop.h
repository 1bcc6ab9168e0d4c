#pragma once

// MATE's panel (mate-panel 1.27, Debian's) on an Xvfb of the journey's own,
// laid out as MATE ships it (the layout the panel takes when the session has
// none): a 24-pixel panel along the top with the menus (Applications, Places,
// System) at its start and the notification area (which takes StatusNotifier
// items) beside the clock at its end, and one along the bottom with the
// show-desktop button, the window list and the workspace switcher. The X
// side (screen grabs with `import`, xdotool, the host's GTK menus found
// through X) is the same as on Xfce's desktop, whose helpers this reuses.
//
//   build/default/tests/Acceptance/acceptance_tests --gtest_filter='Mate*'

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>
#include <string>

#include "tests/Acceptance/TrayHostDesktop.h"

namespace quillmere::acceptance {

class MateDesktop : public XfceDesktop {
protected:
    QString hostProgram() const override;
    // The layout's applets first, each a program of its own (the journey's
    // bus starts no services), then the panel; done once the clock beside
    // the tray is drawn.
    bool startHost() override;
    void addDesktopVariables(QProcessEnvironment& environment) const override;
    QRect panel() const override { return QRect(0, 0, 1280, panelHeight); }
    // The notification area stands near the top panel's end, right of the
    // menus at its start and left of the clock.
    QRect trayStrip() const override;
    // Where a person clicks the panel's Applications menu.
    static QPoint applicationsMenu() { return QPoint(74, panelHeight / 2); }

    // MATE packs the cells side by side, and an item fills its cell: one
    // blank column parts two items.
    int itemGap() const override { return 0; }
    // The notification area's handle, a few dots wide, stands left of the
    // items.
    int narrowestItem() const override { return 8; }

    // The GTK theme chosen in MATE's settings, which MATE's settings daemon
    // gives the panel and every GTK program (as XSETTINGS); empty, no
    // settings daemon runs and GTK programs take GTK's default.
    std::string gtkTheme;

    static constexpr int panelHeight = 24;

private:
    void writeSettings() const;
    // Where the clock at the top panel's end begins, in the screen `screen`
    // shows; none before it is drawn.
    std::optional<int> clockLeftIn(const QImage& screen) const;

    int clockLeft_ = 1280;
};

}  // namespace quillmere::acceptance
