#include "tests/Acceptance/MateDesktop.h"

#include <QDBusConnectionInterface>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {

namespace fs = std::filesystem;
using testing::waitUntil;

namespace {

bool nameOwned(QDBusConnection bus, const QString& name) {
    return bus.interface()->isServiceRegistered(name).value();
}

// How far from the panel's lightness (0–255) a pixel is the clock's ink.
constexpr int clockInk = 100;

}  // namespace

void MateDesktop::writeSettings() const {
    // No panel of the session's own: the panel lays itself out as MATE
    // ships it.
    const fs::path folder = home.path() / "config/glib-2.0/settings";
    fs::create_directories(folder);
    std::ofstream settings(folder / "keyfile");
    if (!gtkTheme.empty()) {
        settings << "[org/mate/desktop/interface]\ngtk-theme='" << gtkTheme << "'\n";
    }
}

QRect MateDesktop::trayStrip() const {
    return QRect(640, 1, std::max(clockLeft_ - 4 - 640, 1), panelHeight - 2);
}

std::optional<int> MateDesktop::clockLeftIn(const QImage& screen) const {
    if (screen.isNull()) {
        return std::nullopt;
    }
    const int y0 = 2;
    const int y1 = panelHeight - 3;
    const int paper = qGray(screen.pixel(screen.width() - 1, 1));
    const auto inkAt = [&](int x) {
        for (int y = y0; y <= y1; ++y) {
            if (std::abs(qGray(screen.pixel(x, y)) - paper) > clockInk) {
                return true;
            }
        }
        return false;
    };
    // The clock is the panel's last run of ink: from its right end leftwards
    // to the first gap wider than a space between its words.
    int x = screen.width() - 1;
    while (x > screen.width() / 2 && !inkAt(x)) {
        --x;
    }
    if (x <= screen.width() / 2) {
        return std::nullopt;
    }
    int left = x;
    for (int gap = 0; x > screen.width() / 2 && gap <= 10; --x) {
        if (inkAt(x)) {
            left = x;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return left;
}

QString MateDesktop::hostProgram() const {
    return QStringLiteral("mate-panel");
}

void MateDesktop::addDesktopVariables(QProcessEnvironment& e) const {
    e.insert("XDG_CURRENT_DESKTOP", "MATE");
    e.insert("XDG_SESSION_TYPE", "x11");
}

bool MateDesktop::startHost() {
    if (display.display().empty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return false;
    }
    // The applets of the shipped layout, each a program of its own that the
    // bus would start in a MATE session, by the name of its factory.
    struct Applet {
        const char* program;
        const char* factory;
    };
    constexpr Applet applets[] = {
        {"notification-area-applet", "NotificationAreaAppletFactory"},
        {"clock-applet", "ClockAppletFactory"},
        {"wnck-applet", "WnckletFactory"},
    };
    for (const Applet& applet : applets) {
        const std::string program = applet.program;
        if (firstInstalled({("/usr/lib/mate-panel/" + program).c_str()}).isEmpty()) {
            ADD_FAILURE() << "MATE's " << program << " is not installed (package mate-panel)";
            return false;
        }
    }
    // The session's settings in a file of its own.
    writeSettings();
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.insert("DISPLAY", appDisplay());
    e.insert("GSETTINGS_BACKEND", "keyfile");
    QDBusConnection bus = sessionBus->connect(QStringLiteral("mate-names"));
    if (!gtkTheme.empty()) {
        hostProcesses.push_back(
            std::make_unique<HostProcess>(QStringLiteral("mate-settings-daemon"), QStringList{}, e,
                                          home.path() / "host-settings-daemon.log"));
        if (!waitUntil([&] { return nameOwned(bus, QStringLiteral("org.mate.SettingsDaemon")); },
                       hostStartsWithin)) {
            ADD_FAILURE() << "MATE's settings daemon did not start (package mate-settings-daemon)";
            return false;
        }
    }
    // The panel asks the bus for each applet's factory: they run before the
    // panel looks for them.
    for (const Applet& applet : applets) {
        hostProcesses.push_back(std::make_unique<HostProcess>(
            QStringLiteral("/usr/lib/mate-panel/") + QLatin1String(applet.program), QStringList{},
            e, home.path() / (std::string("host-") + applet.program + ".log")));
    }
    for (const Applet& applet : applets) {
        if (!waitUntil(
                [&] {
                    return nameOwned(bus, QStringLiteral("org.mate.panel.applet.") +
                                              QLatin1String(applet.factory));
                },
                hostStartsWithin)) {
            ADD_FAILURE() << applet.program << " did not take its name";
            return false;
        }
    }
    hostProcesses.push_back(std::make_unique<HostProcess>(
        QStringLiteral("mate-panel"), QStringList{}, e, home.path() / "host-panel.log"));
    if (!waitUntil([&] { return nameOwned(bus, QStringLiteral("org.kde.StatusNotifierWatcher")); },
                   hostStartsWithin)) {
        ADD_FAILURE() << "MATE's notification area took no StatusNotifier watcher";
        return false;
    }
    // The tray stands left of the clock, whose width is that of the date:
    // found once the clock is drawn and stays put.
    std::optional<int> last;
    const bool drawn = waitUntil(
        [&] {
            testing::settle(300);
            const std::optional<int> now = clockLeftIn(screenshot(QStringLiteral("bare-panel")));
            const bool same = now && now == last;
            last = now;
            return same;
        },
        20000);
    if (!drawn) {
        ADD_FAILURE() << "MATE's clock was not drawn at the top panel's end";
        return false;
    }
    clockLeft_ = *last;
    return true;
}

}  // namespace quillmere::acceptance
