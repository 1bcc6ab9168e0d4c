// The items' values readable on light and dark panels, whatever the app's
// own look: Xfce's panel in a light and a dark GTK theme (set through an
// XSETTINGS manager, as Xfce's settings daemon does), LXQt's panel in its
// light, dark and Clearlooks themes, MATE's panel in MATE's default theme
// and its dark one (given by MATE's own settings daemon); each with the app
// switched to the opposite appearance through the desktop portal, and on
// Xfce and LXQt a theme changed while the app runs. The value text is
// measured from the screen.

#include <gtest/gtest.h>

#include <QColor>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <sys/types.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/Acceptance/MateDesktop.h"
#include "tests/Acceptance/TrayHostDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

namespace fs = std::filesystem;
using testing::settle;
using testing::waitUntil;

double luminance(QRgb c) {
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the tray strip shows: the panel's colour (the strip's commonest) and
// the contrast of the value text against it, read as the contrast that the
// text's 20 most contrasting grey pixels all reach. Coloured pixels (a
// status badge) are no value text.
struct InkReading {
    QRgb panel = 0;
    double contrast = 1;
};

InkReading readInk(const QImage& screen, const QRect& area) {
    const QRect strip = area & screen.rect();
    std::map<QRgb, int> histogram;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        for (int x = strip.left(); x <= strip.right(); ++x) {
            ++histogram[screen.pixel(x, y) & 0xFFFFFF];
        }
    }
    InkReading reading;
    int most = -1;
    for (const auto& [colour, count] : histogram) {
        if (count > most) {
            most = count;
            reading.panel = colour;
        }
    }
    std::vector<double> greys;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        for (int x = strip.left(); x <= strip.right(); ++x) {
            const QRgb c = screen.pixel(x, y);
            const int spread =
                std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
            if (spread <= 24) {
                greys.push_back(contrast(c, reading.panel));
            }
        }
    }
    constexpr std::size_t textPixels = 20;
    if (greys.size() >= textPixels) {
        std::nth_element(greys.begin(), greys.begin() + (textPixels - 1), greys.end(),
                         std::greater<>());
        reading.contrast = greys[textPixels - 1];
    }
    return reading;
}

// A desktop whose items' ink is measured, with the app's appearance served
// by a portal of the journey's.
template <typename Desktop>
class InkJourney : public Desktop {
protected:
    // Waits for the panel to be drawn light (or dark), which a loaded host
    // takes its time over, then for the three items on it with their value
    // text at 4.5:1; the last reading, also said in the test's output.
    InkReading valueTextReads(bool darkPanel, const std::string& step) {
        InkReading reading;
        const auto look = [&] {
            const QImage screen = this->screenshot(QString::fromStdString(step));
            reading = readInk(screen, this->trayStrip());
            return screen;
        };
        const bool panelTurned = waitUntil(
            [&] {
                look();
                return (luminance(reading.panel) < 0.2) == darkPanel;
            },
            30000);
        EXPECT_TRUE(panelTurned) << step << ": the host never drew its panel "
                                 << (darkPanel ? "dark" : "light") << ", it stayed #"
                                 << QString::number(reading.panel, 16).toStdString();
        waitUntil(
            [&] {
                const QImage screen = look();
                return this->drawnItems(screen).size() >= 3 &&
                       (luminance(reading.panel) < 0.2) == darkPanel && reading.contrast >= 4.5;
            },
            10000);
        std::cout << step << ": panel #" << QString::number(reading.panel, 16).toStdString()
                  << ", value text at " << reading.contrast << ":1\n";
        EXPECT_EQ(luminance(reading.panel) < 0.2, darkPanel)
            << step << ": the panel is " << (darkPanel ? "dark" : "light");
        return reading;
    }

    bool publishPortal() {
        if (!portal.publishOn(this->sessionBus->connect(QStringLiteral("portal")))) {
            ADD_FAILURE() << "the portal could not take its name";
            return false;
        }
        return true;
    }

    StylePortal portal;
};

// Xfce's panel in a GTK theme set by an XSETTINGS manager (xsettingsd), and
// the app in the other appearance.
class XfceThemeJourney : public InkJourney<XfceDesktop> {
protected:
    bool startHost() override {
        if (QStandardPaths::findExecutable(QStringLiteral("xsettingsd")).isEmpty()) {
            ADD_FAILURE() << "xsettingsd is not installed (package xsettingsd)";
            return false;
        }
        if (!publishPortal()) {
            return false;
        }
        // Adwaita-dark as gnome-themes-extra installs it: GTK's own
        // Adwaita in its dark variant.
        const fs::path adwaitaDark = home.path() / "data/themes/Adwaita-dark/gtk-3.0";
        fs::create_directories(adwaitaDark);
        std::ofstream(adwaitaDark / "gtk.css")
            << "@import "
               "url(\"resource:///org/gtk/libgtk/theme/Adwaita/gtk-contained-dark.css\");\n";
        writeTheme(theme);
        QProcessEnvironment e = sessionEnvironment();
        e.insert("DISPLAY", appDisplay());
        hostProcesses.push_back(std::make_unique<HostProcess>(
            QStringLiteral("xsettingsd"),
            QStringList{QStringLiteral("-c"), QString::fromStdString(settingsFile().string())}, e,
            home.path() / "host-xsettingsd.log"));
        xsettingsd_ = hostProcesses.back()->pid();
        settle(300);
        return XfceDesktop::startHost();
    }

    fs::path settingsFile() const { return home.path() / "xsettingsd.conf"; }
    void writeTheme(const std::string& name) const {
        std::ofstream(settingsFile()) << "Net/ThemeName \"" << name << "\"\n";
    }
    // A new theme, as the desktop's settings change it: the manager reads
    // its settings again and tells every program.
    void switchTheme(const std::string& name) {
        writeTheme(name);
        ::kill(xsettingsd_, SIGHUP);
    }

    std::string theme = "Adwaita";

private:
    pid_t xsettingsd_ = -1;
};

class XfceLightPanelDarkAppJourney : public XfceThemeJourney {
protected:
    XfceLightPanelDarkAppJourney() { portal.dark = true; }
};

class XfceDarkPanelLightAppJourney : public XfceThemeJourney {
protected:
    XfceDarkPanelLightAppJourney() { theme = "Adwaita-dark"; }
};

// The app switched dark on a light panel drew its values white there, where
// they vanished. They follow the panel, also when its theme changes.
TEST_F(XfceLightPanelDarkAppJourney, TheValuesReadOnTheLightPanelAndAfterItTurnsDark) {
    auto app = launch();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    const InkReading light = valueTextReads(false, "adwaita");
    EXPECT_GE(light.contrast, 4.5);

    switchTheme("Adwaita-dark");
    const InkReading dark = valueTextReads(true, "adwaita-dark");
    EXPECT_GE(dark.contrast, 4.5);
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

// Xfce's panel has a dark mode of its own (on in Xfce's default panel): the
// panel turns dark in a light theme, and the values follow it.
TEST_F(XfceLightPanelDarkAppJourney, TheValuesReadWhenThePanelsOwnDarkModeIsTurnedOn) {
    auto app = launch();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    EXPECT_GE(valueTextReads(false, "adwaita").contrast, 4.5);

    QProcess query;
    query.setProcessEnvironment(sessionEnvironment());
    query.start(QStringLiteral("xfconf-query"),
                {QStringLiteral("-c"), QStringLiteral("xfce4-panel"), QStringLiteral("-p"),
                 QStringLiteral("/panels/dark-mode"), QStringLiteral("-n"), QStringLiteral("-t"),
                 QStringLiteral("bool"), QStringLiteral("-s"), QStringLiteral("true")});
    ASSERT_TRUE(query.waitForFinished(10000));
    EXPECT_GE(valueTextReads(true, "dark-mode").contrast, 4.5);
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

TEST_F(XfceDarkPanelLightAppJourney, TheValuesReadOnTheDarkPanel) {
    auto app = launch();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    const InkReading dark = valueTextReads(true, "adwaita-dark");
    EXPECT_GE(dark.contrast, 4.5);
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

// lxqt-panel with one panel along the top holding only its status notifier
// tray, in an LXQt theme, on an X server of the journey's own; the X tools
// are Xfce's journeys'.
class LxqtThemeJourney : public InkJourney<XfceDesktop> {
protected:
    QString hostProgram() const override { return QStringLiteral("lxqt-panel"); }
    void addDesktopVariables(QProcessEnvironment& e) const override {
        e.insert("XDG_CURRENT_DESKTOP", "LXQt");
        e.insert("XDG_SESSION_TYPE", "x11");
    }
    QRect panel() const override { return QRect(0, 0, 1280, 32); }
    QRect trayStrip() const override { return panel().adjusted(0, 3, 0, -3); }

    bool startHost() override {
        if (display.display().empty()) {
            ADD_FAILURE() << "Xvfb did not start";
            return false;
        }
        if (!publishPortal()) {
            return false;
        }
        const fs::path folder = home.path() / "config/lxqt";
        fs::create_directories(folder);
        std::ofstream(folder / "panel.conf") << "[General]\npanels=panel1\n\n"
                                                "[panel1]\nalignment=0\nposition=Top\n"
                                                "panelSize=32\niconSize=22\nlineCount=1\n"
                                                "plugins=statusnotifier\n\n"
                                                "[statusnotifier]\ntype=statusnotifier\n";
        writeTheme(theme);
        if (!startLxqtPanel()) {
            return false;
        }
        return true;
    }

    void writeTheme(const std::string& name) const {
        std::ofstream(home.path() / "config/lxqt/lxqt.conf") << "[General]\ntheme=" << name << "\n";
    }

    std::string theme = "dark";
};

class LxqtDarkPanelLightAppJourney : public LxqtThemeJourney {};

class LxqtClearlooksPanelDarkAppJourney : public LxqtThemeJourney {
protected:
    LxqtClearlooksPanelDarkAppJourney() {
        theme = "Clearlooks";
        portal.dark = true;
    }
};

// On LXQt's dark theme the items were black on the black panel, only the
// CPU's red dot showing. They follow the panel, also when the user picks
// the light theme.
TEST_F(LxqtDarkPanelLightAppJourney, TheValuesReadOnTheDarkPanelAndAfterTheLightThemeIsChosen) {
    auto app = launch();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    const InkReading dark = valueTextReads(true, "dark");
    EXPECT_GE(dark.contrast, 4.5);

    writeTheme("light");
    const InkReading light = valueTextReads(false, "light");
    EXPECT_GE(light.contrast, 4.5);
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

TEST_F(LxqtClearlooksPanelDarkAppJourney, TheValuesReadOnTheLightPanel) {
    auto app = launch();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    const InkReading light = valueTextReads(false, "clearlooks");
    EXPECT_GE(light.contrast, 4.5);
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

// MATE's panel in the theme MATE's settings choose: Menta, MATE's default,
// with a light panel, or BlackMATE, its dark one.
class MateThemeJourney : public InkJourney<MateDesktop> {
protected:
    bool startHost() override {
        if (!publishPortal()) {
            return false;
        }
        return MateDesktop::startHost();
    }
};

class MateLightPanelDarkAppJourney : public MateThemeJourney {
protected:
    MateLightPanelDarkAppJourney() {
        gtkTheme = "Menta";
        portal.dark = true;
    }
};

class MateDarkPanelLightAppJourney : public MateThemeJourney {
protected:
    MateDarkPanelLightAppJourney() { gtkTheme = "BlackMATE"; }
};

// Each theme is chosen before the session starts: in this session MATE's
// notification area at times lost every item when the theme changed under
// it. Following a change is Xfce's journey's part.
TEST_F(MateLightPanelDarkAppJourney, TheValuesReadOnMatesDefaultPanel) {
    auto app = launch();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    EXPECT_GE(valueTextReads(false, "menta").contrast, 4.5);
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

TEST_F(MateDarkPanelLightAppJourney, TheValuesReadOnTheDarkPanel) {
    auto app = launch();
    ASSERT_TRUE(registeredItems(3).contains(QStringLiteral("CPU")));
    EXPECT_GE(valueTextReads(true, "blackmate").contrast, 4.5);
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

}  // namespace
}  // namespace quillmere::acceptance
