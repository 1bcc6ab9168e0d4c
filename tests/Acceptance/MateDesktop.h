#pragma once

// MATE's panel (mate-panel 1.27, Debian's) on an Xvfb of the journey's own,
// in MATE's default layout: a 24-pixel panel along the top with the menus at
// its start and the notification area (which takes StatusNotifier items)
// near its end, and one along the bottom. The X side (screen
// grabs with `import`, xdotool, the host's GTK menus found through X) is the
// same as on Xfce's desktop, whose helpers this reuses.
//
//   build/default/tests/Acceptance/acceptance_tests --gtest_filter='Mate*'

#include <QRect>
#include <QString>

#include <string>

#include "tests/Acceptance/TrayHostDesktop.h"

namespace quillmere::acceptance {

class MateDesktop : public XfceDesktop {
protected:
    QString hostProgram() const override;
    // The notification area's out-of-process applet first (the journey's
    // bus starts no services), then the panel, with the panel's layout in a
    // settings file of the session's own.
    bool startHost() override;
    void addDesktopVariables(QProcessEnvironment& environment) const override;
    QRect panel() const override { return QRect(0, 0, 1280, panelHeight); }
    // The notification area stands near the top panel's end, right of the
    // menus at its start.
    QRect trayStrip() const override { return QRect(640, 1, 640, panelHeight - 2); }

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
};

}  // namespace quillmere::acceptance
