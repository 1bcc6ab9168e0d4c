// The app in LXQt's panel as LXQt ships it (the panel.conf of LXQt's own
// defaults: one panel along the bottom with the main menu, the task bar,
// the status notifier near its end and the clock, which reads a word in
// place of the time), on an X server of the journey's own; the X tools are
// Xfce's journeys'.

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QSettings>
#include <QStandardPaths>

#include <filesystem>

#include "tests/Acceptance/TrayHostDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

namespace fs = std::filesystem;

class LxqtDefaultPanelJourney : public XfceDesktop {
protected:
    QString hostProgram() const override { return QStringLiteral("lxqt-panel"); }
    void addDesktopVariables(QProcessEnvironment& e) const override {
        e.insert("XDG_CURRENT_DESKTOP", "LXQt");
        e.insert("XDG_SESSION_TYPE", "x11");
        // LXQt's session puts LXQt's own defaults (/usr/share/lxqt: the
        // panel's layout, the theme, the icons) under the user's settings, as
        // startlxqt does; the user's folder starts empty.
        e.insert("XDG_CONFIG_DIRS", "/etc/xdg:/usr/share");
    }
    // lxqt-panel's default size is 32 pixels.
    QRect panel() const override { return QRect(0, 800 - 32, 1280, 32); }
    QRect trayStrip() const override { return panel().adjusted(0, 3, 0, -3); }

    bool startHost() override {
        if (display.display().empty()) {
            ADD_FAILURE() << "Xvfb did not start";
            return false;
        }
        if (!fs::exists("/usr/share/lxqt/panel.conf")) {
            ADD_FAILURE() << "/usr/share/lxqt/panel.conf is missing (package lxqt-panel)";
            return false;
        }
        // The shipped layout, its clock reading a word in place of the
        // time: a minute turning between two looks at the panel would pass
        // for a new item.
        const fs::path settings = home.path() / "config/lxqt/panel.conf";
        fs::create_directories(settings.parent_path());
        fs::copy_file("/usr/share/lxqt/panel.conf", settings, fs::copy_options::overwrite_existing);
        QSettings panelSettings(QString::fromStdString(settings.string()), QSettings::IniFormat);
        panelSettings.setValue(QStringLiteral("worldclock/useAdvancedManualFormat"), true);
        panelSettings.setValue(QStringLiteral("worldclock/customFormat"),
                               QStringLiteral("'Clock'"));
        if (reservesNoSpace) {
            panelSettings.setValue(QStringLiteral("panel1/reserve-space"), false);
        }
        panelSettings.sync();
        if (panelSettings.status() != QSettings::NoError) {
            ADD_FAILURE() << "could not write " << settings;
            return false;
        }
        if (!windowManager.isEmpty()) {
            if (QStandardPaths::findExecutable(windowManager).isEmpty()) {
                ADD_FAILURE() << windowManager.toStdString() << " is not installed";
                return false;
            }
            QProcessEnvironment e = sessionEnvironment();
            addDesktopVariables(e);
            e.insert("DISPLAY", appDisplay());
            hostProcesses.push_back(std::make_unique<HostProcess>(windowManager, QStringList{}, e,
                                                                  home.path() / "host-wm.log"));
        }
        if (!startLxqtPanel()) {
            return false;
        }
        testing::settle(1000);  // the panel draws its plugins
        return true;
    }

    // The window manager started before the panel, if any.
    QString windowManager;
};

// The panel with reserve-space=false under Openbox, which keeps it in a
// frame: the usable area is the whole screen.
class LxqtNoSpaceReservedJourney : public LxqtDefaultPanelJourney {
protected:
    LxqtNoSpaceReservedJourney() {
        reservesNoSpace = true;
        windowManager = QStringLiteral("openbox");
    }
};

// A click on CPU and on Memory, among the default panel's plugins, opens
// that item's popover above the panel, over the item; Escape closes it.
TEST_F(LxqtDefaultPanelJourney, ThePopoverOpensAboveTheClickedItem) {
    popoversOpenAtTheClickedItem();
}

// One click on the next item switches popovers, one on the main menu at the
// panel's start opens that menu: the click that closes the popover reaches
// what it was aimed at.
TEST_F(LxqtDefaultPanelJourney, AClickOutsideThePopoverReachesWhatItWasAimedAt) {
    aClickOutsideReachesWhatItAimedAt(QPoint(16, 800 - 16));
}

// With a popover open, one click in another program's window gives it the
// keyboard through Openbox, LXQt's usual window manager, as with none open.
TEST_F(LxqtDefaultPanelJourney, AClickInAnotherWindowFocusesIt) {
    aClickInAnotherWindowFocusesIt({QStringLiteral("openbox")});
}

// A popover open as the window is raised from outside (a second launch, the
// intent command): the popover closes and lets go of the keyboard, which
// the window and Openbox have again.
TEST_F(LxqtDefaultPanelJourney, AWindowRaisedFromOutsideClosesThePopoverAndTakesTheKeyboard) {
    aWindowRaisedFromOutsideTakesTheKeyboard({QStringLiteral("openbox")});
}

// A click on CPU and on Memory opens that item's popover above the panel,
// off it, over the item.
TEST_F(LxqtNoSpaceReservedJourney, ThePopoverOpensAboveAPanelThatReservesNoSpace) {
    popoversOpenAtTheClickedItem();
}

}  // namespace
}  // namespace quillmere::acceptance
