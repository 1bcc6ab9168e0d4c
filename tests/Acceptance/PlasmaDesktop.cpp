/*
 * Brings up a Plasma session for a journey and finds its panel, popups and tray expander on the
 * screen. startHost writes the panel's configuration, starts the session's programs one by one,
 * waiting for each to take its bus name, and at last keeps the panel's rectangle in panel_. The
 * popup search measures against that rectangle, so it needs a startHost that succeeded. Shell
 * windows are looked up through xdotool at each call, while the expander is worked out from a
 * screenshot.
 */
#include "tests/Acceptance/PlasmaDesktop.h"

#include <QDBusConnectionInterface>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {

namespace fs = std::filesystem;
using testing::waitUntil;

namespace {

// A call that fails gives a reply whose value is false, so an error reads as "not owned yet" and
// the waits in startHost go on.
bool nameOwned(QDBusConnection bus, const QString& name) {
    return bus.interface()->isServiceRegistered(name).value();
}

// The panel and its system tray as plasmashell writes them on a first start
// (Plasma's default layout); the desktop's own containment, tied to the
// activity the activity manager makes, plasmashell adds itself. @HIDDEN@
// holds the tray's hidden items, where its settings keep "Always hidden".
constexpr const char* shippedLayout = R"([ActionPlugins][0]
RightButton;NoModifier=org.kde.contextmenu
wheel:Vertical;NoModifier=org.kde.switchdesktop

[ActionPlugins][1]
RightButton;NoModifier=org.kde.contextmenu

[Containments][2]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=4
plugin=org.kde.panel
wallpaperplugin=org.kde.image

[Containments][2][Applets][14]
immutability=1
plugin=org.kde.plasma.digitalclock

[Containments][2][Applets][15]
immutability=1
plugin=org.kde.plasma.showdesktop

[Containments][2][Applets][3]
immutability=1
plugin=org.kde.plasma.kickoff

[Containments][2][Applets][3][Configuration][Shortcuts]
global=Alt+F1

[Containments][2][Applets][3][Shortcuts]
global=Alt+F1

[Containments][2][Applets][4]
immutability=1
plugin=org.kde.plasma.pager

[Containments][2][Applets][5]
immutability=1
plugin=org.kde.plasma.icontasks

[Containments][2][Applets][5][Configuration][General]
launchers=applications:systemsettings.desktop,applications:org.kde.discover.desktop,preferred://browser

[Containments][2][Applets][6]
immutability=1
plugin=org.kde.plasma.marginsseparator

[Containments][2][Applets][7]
immutability=1
plugin=org.kde.plasma.systemtray

[Containments][2][Applets][7][Configuration]
PreloadWeight=55
SystrayContainmentId=8

[Containments][2][General]
AppletOrder=3;4;5;6;7;14;15

[Containments][8]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=4
plugin=org.kde.plasma.private.systemtray
wallpaperplugin=org.kde.image

[Containments][8][Applets][10]
immutability=1
plugin=org.kde.plasma.manage-inputmethod

[Containments][8][Applets][11]
immutability=1
plugin=org.kde.plasma.devicenotifier

[Containments][8][Applets][12]
immutability=1
plugin=org.kde.plasma.clipboard

[Containments][8][Applets][13]
immutability=1
plugin=org.kde.plasma.notifications

[Containments][8][Applets][9]
immutability=1
plugin=org.kde.plasma.keyboardlayout

[Containments][8][General]
extraItems=org.kde.plasma.battery,org.kde.plasma.keyboardlayout,org.kde.plasma.manage-inputmethod,org.kde.plasma.mediacontroller,org.kde.plasma.devicenotifier,org.kde.plasma.clipboard,org.kde.plasma.notifications
@HIDDEN@knownItems=org.kde.plasma.battery,org.kde.plasma.keyboardlayout,org.kde.plasma.manage-inputmethod,org.kde.plasma.mediacontroller,org.kde.plasma.devicenotifier,org.kde.plasma.clipboard,org.kde.plasma.notifications

[ScreenMapping]
itemsOnDisabledScreens=
)";

// The panel's height plasmashell keeps beside the layout.
constexpr const char* shellSettings = R"([PlasmaViews][Panel 2][Defaults]
thickness=44
)";

}  // namespace

void PlasmaDesktop::writeLayout() const {
    std::string layout = shippedLayout;
    // The marker shares its line with knownItems, so the entry brings its own line break: items A
    // and B give "hiddenItems=A,B" on a line above knownItems. With none hidden the marker just
    // vanishes and knownItems starts the line.
    const std::string hidden = hiddenItems.isEmpty()
                                   ? std::string()
                                   : "hiddenItems=" + hiddenItems.join(',').toStdString() + "\n";
    // 8 is the length of "@HIDDEN@". The marker has to stay in shippedLayout: without it find
    // gives npos and replace throws.
    layout.replace(layout.find("@HIDDEN@"), 8, hidden);
    const fs::path config = home.path() / "config";
    // Each stream is a temporary, closed at the end of its statement, so both files are complete
    // on disk before startHost starts a program. A stream creates no folders: "config" must exist
    // already.
    std::ofstream(config / "plasma-org.kde.plasma.desktop-appletsrc") << layout;
    std::ofstream(config / "plasmashellrc") << shellSettings;
}

void PlasmaDesktop::addDesktopVariables(QProcessEnvironment& e) const {
    e.insert("XDG_CURRENT_DESKTOP", "KDE");
    e.insert("KDE_FULL_SESSION", "true");
    e.insert("KDE_SESSION_VERSION", "5");
    e.insert("XDG_SESSION_TYPE", "x11");
}

// Every way to fail records a test failure and returns false. Programs started by then stay in
// hostProcesses.
bool PlasmaDesktop::startHost() {
    if (display.display().empty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return false;
    }
    // Given as full paths, since the activity manager is installed in a libexec folder, outside
    // the usual PATH, and that folder differs by architecture.
    const QString activityManager = firstInstalled(
        {"/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd",
         "/usr/lib/aarch64-linux-gnu/libexec/kactivitymanagerd", "/usr/libexec/kactivitymanagerd"});
    if (activityManager.isEmpty()) {
        ADD_FAILURE() << "kactivitymanagerd is not installed (package kactivitymanagerd)";
        return false;
    }
    writeLayout();
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.insert("DISPLAY", appDisplay());
    // Has Mesa draw on the processor, as the virtual X server offers no graphics card.
    e.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    QDBusConnection bus = sessionBus->connect(QStringLiteral("plasma-names"));
    // Each program of the session once the one before has taken its name,
    // as Plasma's session starts them.
    struct Step {
        QString program;
        const char* log;
        QString name;
        // In milliseconds; plasmashell, the last and heaviest to start, gets twice the time of the
        // others.
        int wait;
    };
    const std::vector<Step> steps = {
        {QStringLiteral("kded5"), "kded", QStringLiteral("org.kde.kded5"), 30000},
        {activityManager, "activities", QStringLiteral("org.kde.ActivityManager"), 30000},
        {QStringLiteral("kglobalaccel5"), "kglobalaccel", QStringLiteral("org.kde.kglobalaccel"),
         30000},
        {QStringLiteral("kwin_x11"), "kwin", QStringLiteral("org.kde.KWin"), 30000},
        {QStringLiteral("plasmashell"), "shell", QStringLiteral("org.kde.plasmashell"), 60000},
    };
    for (const Step& step : steps) {
        hostProcesses.push_back(std::make_unique<HostProcess>(
            step.program, QStringList{}, e,
            home.path() / ("host-" + std::string(step.log) + ".log")));
        // The name alone is waited for: a program that ends early shows up here only once its wait
        // has run out.
        if (!waitUntil([&] { return nameOwned(bus, step.name); }, step.wait)) {
            ADD_FAILURE() << step.program.toStdString() << " did not take "
                          << step.name.toStdString();
            return false;
        }
    }
    // kded5 holds the tray's watcher.
    if (!waitUntil([&] { return nameOwned(bus, QStringLiteral("org.kde.StatusNotifierWatcher")); },
                   30000)) {
        ADD_FAILURE() << "kded5 took no StatusNotifier watcher";
        return false;
    }
    // The panel's window: as wide as the screen, along its bottom.
    const bool shown = waitUntil(
        [&] {
            for (const QRect& window : shellWindows()) {
                // plasmashell's desktop window is as wide as the panel but fails on height. On a
                // screen of 1280 by 800, say, the panel of 44 pixels starts at 756 and passes all
                // three tests.
                if (window.width() >= 1000 && window.height() <= 100 && window.top() > 400) {
                    panel_ = window;
                    return true;
                }
            }
            return false;
        },
        60000);
    if (!shown) {
        ADD_FAILURE() << "plasmashell showed no panel";
        return false;
    }
    return true;
}

// One xdotool run does it all: search collects the visible windows of the class, and "%@" has
// getwindowgeometry report on each of them. The desktop, the panel and popups come mixed, so
// callers tell them apart by size and place.
std::vector<QRect> PlasmaDesktop::shellWindows() {
    return windowGeometries(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--class"), QStringLiteral("plasmashell"),
                                     QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                     QStringLiteral("%@")}));
}

std::optional<QRect> PlasmaDesktop::shownShellPopup() {
    // Larger than a tool tip, above the panel and narrower than the screen
    // (the desktop's window).
    for (const QRect& window : shellWindows()) {
        // The strict width test drops the desktop's window, which is as wide as the panel. With
        // the panel's top at 756, a popup of 400 by 500 at height 200 ends at 699 and is taken.
        if (window.width() >= 200 && window.height() >= 200 && window.width() < panel_.width() &&
            window.bottom() < panel_.top()) {
            return window;
        }
    }
    return std::nullopt;
}

// Takes the widest run drawn for the clock and returns the run listed just before it: widths 22,
// 22, 12, 70 give the one of 12.
std::optional<QRect> PlasmaDesktop::expander(const QImage& screen) const {
    const std::vector<QRect> runs = drawnItems(screen);
    const auto clock =
        std::max_element(runs.begin(), runs.end(),
                         [](const QRect& a, const QRect& b) { return a.width() < b.width(); });
    // The first test covers a screenshot with no runs, the second a widest run that comes first;
    // neither leaves a run before the clock to return.
    if (clock == runs.end() || clock == runs.begin()) {
        return std::nullopt;
    }
    return *(clock - 1);
}

void PlasmaDesktop::watchWindowPlaces() {
    // A second call replaces the watcher, and what the earlier one had seen goes with it.
    places_ = std::make_unique<ShownWindowPlaces>(screenDisplay(), QByteArrayLiteral("quillmere"));
    if (!places_->watching()) {
        ADD_FAILURE() << "cannot watch the screen " << screenDisplay().toStdString();
    }
}

std::vector<QRect> PlasmaDesktop::windowPlacesSinceMapped() {
    // An empty list also comes back when watchWindowPlaces was never called, so it doesn't prove
    // by itself that no window was shown.
    return places_ ? places_->seen() : std::vector<QRect>{};
}

}  // namespace quillmere::acceptance
