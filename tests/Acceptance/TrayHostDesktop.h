#pragma once

// Journeys in the tray hosts people use: the app under a real panel (Xfce's
// xfce4-panel on an Xvfb, GNOME Shell headless on Wayland with the
// AppIndicator extension), each on private session and system buses, with
// private XDG folders and HOME. The host's own watcher takes the app's
// items; the journey reads what the host shows (screenshots) and clicks and
// types where a person would (xdotool on Xfce; GNOME's remote-desktop input
// on GNOME). A journey whose host program is not installed is skipped with
// the reason; scripts/install-deps --for-tests installs them.
//
//   build/default/tests/Acceptance/acceptance_tests --gtest_filter='Xfce*:Gnome*'
//
// Screenshots land in
// build/<preset>/screenshots/acceptance/<host>Journey-<journey>-<step>.png.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "App/MenuBar/Qt/DBusTrayTypes.h"
#include "tests/Acceptance/AcceptanceSupport.h"
#include "tests/Acceptance/AccessibleTree.h"
#include "tests/Integration/TemporaryDirectory.h"
#include "tests/MenuBarDBus/HostMenuClient.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere::acceptance {

// How long, in milliseconds, a program of the host's session (a panel, its
// applets, its settings service, the bus monitor) may take to come up: the
// bound on the wait for it to take its name on the bus. Beside busy loops on
// two cores xfce4-panel, loading the plugins of Xfce's own layout, took its
// watcher more than 20 s after it started.
inline constexpr int hostStartsWithin = 60000;

// A program of the host's session (a panel, a shell, its settings daemon),
// in a process group of its own so that it is ended with whatever it starts
// (GNOME Shell's Xwayland); its output goes to a file. Ended by its group's
// id when the object goes, and with the test process if that is killed.
class HostProcess {
public:
    HostProcess(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, const std::filesystem::path& output);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool running() const;
    pid_t pid() const { return pid_; }

private:
    QProcess process_;
    pid_t pid_ = -1;
};

// The calls the session's programs make on the app's tray items and their
// menus, as a monitor of the session bus (dbus-monitor) sees them: which
// item a host activated, which menu it made ready or told that it opened.
// The monitor writes to a file of the journey's, read anew on each look.
class TrayCalls {
public:
    struct Call {
        QString sender;       // the caller's unique name
        QString destination;  // the item's connection, as the caller names it
        QString member;       // "Activate", "AboutToShow", "Event", ...
        QString firstText;    // its first string argument: an Event's "opened"
    };

    TrayCalls(const QString& busAddress, const std::filesystem::path& output);
    // Whether the monitor is on the bus; waits a few seconds for it.
    bool watching();
    // Every call seen so far, oldest first.
    std::vector<Call> calls() const;

private:
    std::filesystem::path output_;
    HostProcess monitor_;
};

using testing::MenuRules;

class TrayHostDesktop : public ::testing::Test {
protected:
    TrayHostDesktop();
    ~TrayHostDesktop() override;
    void SetUp() override;
    void TearDown() override;

    // --- What each host does its own way. ---
    // The host's main program; the journey is skipped when it is missing.
    virtual QString hostProgram() const = 0;
    // Starts the host's session; false (with a failure said) when it did not
    // come up with its tray watcher.
    virtual bool startHost() = 0;
    // What the desktop's session tells every program it starts, the app
    // among them: which desktop it is (XDG_CURRENT_DESKTOP) and the kind of
    // session (XDG_SESSION_TYPE, and WAYLAND_DISPLAY on Wayland).
    virtual void addDesktopVariables(QProcessEnvironment& environment) const = 0;
    // The display the app is started on (and its X authority, if any).
    virtual QString appDisplay() const = 0;
    // Whether the host's programs run as a user of their own (Sway refuses
    // to run as root): the session bus then lets other users in.
    virtual bool hostRunsAsAnotherUser() const { return false; }
    virtual QString appXAuthority() const { return {}; }
    // The strip of the screen where the host shows the app's items.
    virtual QRect trayStrip() const = 0;
    // The whole panel (or top bar) that holds them.
    virtual QRect panel() const = 0;
    // The whole screen, as a PNG at `file`.
    virtual bool grabScreen(const QString& file) = 0;
    // Clicks (1, or 2 for a double click) at a point of the screen, or a key
    // by its X keysym name ("Escape").
    virtual void click(QPoint at, int count = 1) = 0;
    virtual void key(const QString& name) = 0;
    // Moves the pointer without clicking.
    virtual void hover(QPoint at) = 0;
    // Waits until the app has placed the popover it opened after `logFrom`
    // of its log (its popoverPlacedLine), and the window shows at that
    // place; false, with the reason added, when it never does or says it
    // could not (popoverNotPlacedLine). The app places a popover before it
    // shows it unless the host moves windows itself.
    virtual bool waitForPopoverPlaced(AppProcess& app, qsizetype logFrom);
    // The app's log line that tells where it placed a popover, its x and y
    // captured; and one that says it could not, if any.
    virtual QString popoverPlacedLine() const {
        return QStringLiteral("popover placed at (\\d+),(\\d+)");
    }
    virtual QString popoverNotPlacedLine() const { return {}; }
    // Whether the host shows the popover where it likes and moves it to its
    // place only later (Sway, which centres every window it manages).
    virtual bool hostMovesThePopover() const { return false; }
    // Whether the popover shown now stands where it was first seen
    // (`first`): it does not grow or move once it is shown.
    bool popoverStaysAt(AppProcess& app, const QRect& first);
    // Where the host moves the popover itself: begins to note each place X
    // reports the app's windows at once mapped, and says them since, those
    // larger than 100x100, in order (none where the host places nothing).
    virtual void watchWindowPlaces() {}
    virtual std::vector<QRect> windowPlacesSinceMapped() { return {}; }
    // Waits until the host has read the properties of `read` of the app's
    // items (all `count` when not given) since the mark `callsFrom`
    // (callsSeen) and made its itemTakenCall on them, and draws at least
    // `count` items, alike on two looks in a row, with the pointer off the
    // panel; the places of those drawn (a failure said when they never
    // are). The screen is saved as "items".
    std::vector<QRect> waitForItemsDrawn(int count, std::size_t callsFrom = 0,
                                         std::optional<int> read = std::nullopt);
    // How many clicks open an item's popover on this host.
    virtual int clicksToOpen() const { return 1; }
    // Whether Escape always reaches an open popover on this host (it has
    // the keyboard as soon as it shows).
    virtual bool escapeReachesThePopover() const { return false; }
    // Whether the host, when busy, may take the two clicks of a double click
    // as two single clicks and open its own menu of the item instead of
    // activating it (GNOME's AppIndicator extension does).
    virtual bool mayTakeADoubleClickAsSingleClicks() const { return false; }
    // The call the host makes on an item's menu once it has taken the item
    // in full, before which a click on it may do nothing; empty when the
    // host makes none.
    virtual QString itemTakenCall() const { return {}; }
    // How far from the panel's lightness (0–255) a pixel is ink of an item.
    virtual int inkContrast() const { return 100; }
    // The widest gap of bare panel inside one item, in pixels.
    virtual int itemGap() const { return 2; }
    // Where the host draws each item in a cell of its own, side by side,
    // and the strip holds nothing else: the cells' pitch in pixels. Two
    // items whose figures reach their cells' edges leave no wider gap
    // between them than inside one, so ink wider than a cell is parted
    // into cells. 0 where the items take the width they need or the strip
    // holds the host's own words too.
    virtual int itemPitch() const { return 0; }
    // The narrowest item drawn; narrower ink is the host's own (a handle).
    virtual int narrowestItem() const { return 2; }
    // How the host keeps its copy of an item's quick menu.
    virtual MenuRules menuRules() const = 0;

    // --- The journey's side. ---
    // The environment of every program of the session: private folders and
    // buses.
    QProcessEnvironment sessionEnvironment() const;
    // The app, or with `arguments` another run of its program (a second
    // launch, the intent command), in the session.
    std::unique_ptr<AppProcess> launch(const QStringList& arguments = {});
    void writeSettings(const std::string& lines);
    // The whole screen, also saved as <host>Journey-<journey>-<name>.png.
    QImage screenshot(const QString& name);
    // The items the host's watcher has taken, by the title of each item's
    // module ("CPU", read from its Id; "compact" for the compact item); waits
    // until at least `count` are there.
    QHash<QString, QString> registeredItems(int count);
    // The watcher's RegisteredStatusNotifierItems, asked as any program asks
    // for it.
    static QDBusMessage registeredItemsQuery();
    // The services of the items the watcher holds; none when it did not
    // answer.
    std::optional<QStringList> registeredServices();
    // How many calls the tray calls have seen so far, of every caller; a mark
    // to count the host's calls from.
    std::size_t callsSeen() const;
    // The host's calls on the app's items and menus (not this journey's own)
    // of `member`, from the mark `from` on.
    std::vector<TrayCalls::Call> hostCallsSince(std::size_t from, const QString& member);
    // How many of them there are, of those with `text` as their first string
    // argument when given.
    int hostCalls(const QString& member, const QString& text = {}, std::size_t from = 0);
    // The app's items as the host shows them, left to right, by the popover
    // each opens when clicked (its "<Name> popover open" line); the picture
    // of the screen is saved as <host>Journey-<journey>-<step>.png.
    QStringList itemsLeftToRight(AppProcess& app, const QString& step);
    // Opens the popover of the item drawn at `at` as a person does on this
    // host; the module named by the app's "<name> popover open" line. When
    // the host took a double click as single clicks and opened its own menu
    // (where it may), the menu is closed and the click tried again, and the
    // journey says so. None, with the reason said, when the click reached
    // none of the app's items; a failure when the host activated an item and
    // the app opened no popover.
    std::optional<QString> openPopover(AppProcess& app, QPoint at);
    // Opens the host's own menu of the item drawn at `at` (a right click on
    // Xfce, a click on GNOME).
    virtual void openHostMenu(QPoint at) = 0;
    // Where a person clicks the first entry of the host's open menu, which
    // reads `label`; none when no menu shows it within a few seconds.
    virtual std::optional<QPoint> firstHostMenuEntry(const QString& label) = 0;
    // Where each item was found by the last itemsLeftToRight, by its name.
    QHash<QString, QRect> itemPlaces;
    // The places of the items drawn in the tray strip, left to right.
    std::vector<QRect> drawnItems(const QImage& screen) const;
    // The items' places once two looks a moment apart agree (a few
    // seconds at most: figures that change move the items beside them),
    // with the pointer off the panel; the screen is saved as <step>.
    std::vector<QRect> settledItems(const QString& step);
    // The app's windows shown on its display, as X sees them.
    std::vector<QRect> shownWindows(AppProcess& app);
    // The popover's window as it first shows: the app maps it at its final
    // size and place, beside the panel. Where the host moves the popover
    // itself (hostMovesThePopover), once it stands beside the panel, off it
    // and within 12 pixels of its edge, alike on two looks in a row (the
    // last look when it never does). None when no popover is shown.
    std::optional<QRect> popoverBesideThePanel(AppProcess& app);
    // The first of these programs' paths that is installed; empty if none.
    static QString firstInstalled(std::initializer_list<const char*> paths);
    // The number of "<what>" lines in the app's log.
    static int countOf(AppProcess& app, const QByteArray& what);
    // Chooses the entry with this label in the item's quick menu, as the
    // host does when the user clicks it.
    bool choose(const QString& item, const QString& label);
    std::optional<DBusMenuLayoutItem> menuEntry(const QString& item, const QString& label);

    // --- The journeys, the same on every host. ---
    // CPU, Memory and Network (then Battery and Sensors, where the machine
    // has them) from left to right at launch, and again after Memory is
    // turned off and on from the quick menu.
    void itemsKeepTheirOrder();
    // What the host's menu shows follows Pause Sampling, a style change and
    // a module turned off.
    void quickMenuStaysInStep();
    // A click opens the item's popover beside the panel, never over it;
    // Escape closes it.
    void escapeClosesThePopover();
    // In a panel laid out as the desktop ships it, with the host's own
    // plugins around the tray: a click with the pointer on CPU, then on
    // Memory, opens that item's popover beside the panel's edge, over the
    // item; Escape closes each.
    void popoversOpenAtTheClickedItem();
    // Launches the app into the panel as the desktop lays it out (once the
    // bare panel is painted, early in a minute); the app's items, left to
    // right, found among the panel's own plugins; none, with the failure
    // said, when they are not all drawn.
    std::vector<QRect> launchAmongThePanelsOwn(std::unique_ptr<AppProcess>& app);
    // The app's items among what the panel draws: the runs of ink in the
    // tray strip of `items` that `bare`, the panel before the app came, has
    // not at about the same place (a clock whose minute turned keeps its
    // place; plugins the tray pushed aside do not), the rightmost `count`.
    virtual std::vector<QRect> appItems(const QImage& bare, const QImage& items, int count) const;
    // Pause Sampling chosen with the pointer in the host's own menu of an
    // item pauses the app, and the menu then offers Resume Sampling.
    void hostMenuPausesSampling();
    // What a person who cannot see the screen hears, Orca reading the
    // desktop, as the CPU popover opens with a real click on its item: the
    // popover's name (when `namedAsItOpens`), then the control with the
    // keyboard. Tab, once the list has rows, reaches the list, heard with
    // its number of rows and the row; Down the next row; Escape closes the
    // popover. Needs readsHostControls.
    void popoverIsHeardAsItOpensAndAsTheKeyboardMoves(bool namedAsItOpens);

    QString hostOutput(const char* name) const;

    // The host shows its controls to assistive tools, as with a screen
    // reader on, and hostControls reads them. Set before SetUp; off, the
    // host's accessibility stays off.
    bool readsHostControls = false;
    std::optional<AccessibleTree> hostControls;

    testing::TemporaryDirectory home;
    std::unique_ptr<testing::PrivateSessionBus> sessionBus;
    std::unique_ptr<testing::PrivateSessionBus> systemBus;
    std::unique_ptr<testing::TestHost> reader;  // reads the items and menus, as a host does
    std::vector<std::unique_ptr<HostProcess>> hostProcesses;
    std::unique_ptr<TrayCalls> trayCalls;

private:
    // Whether `name` is one of this journey's own connections.
    bool journeysOwn(const QString& name);

    std::optional<AccessibilityBus> accessibilityBus_;
    QHash<QString, bool> journeysOwn_;
};

// xfce4-panel and Xfce's window manager on an Xvfb of its own: one 32-pixel
// panel along the top of the screen (or its bottom) holding only the
// notification area, as Xfce's default panel has it.
class XfceDesktop : public TrayHostDesktop {
protected:
    QString hostProgram() const override;
    bool startHost() override;
    void addDesktopVariables(QProcessEnvironment& environment) const override;
    QString appDisplay() const override { return QString::fromStdString(display.display()); }
    // The display whose screen the journey sees, clicks and types on: the
    // app's, unless the app runs on a display of the desktop's own.
    virtual QString screenDisplay() const { return appDisplay(); }
    // Starts lxqt-panel on this display with the desktop's variables and
    // waits until it has taken the StatusNotifier watcher: for the journeys
    // that run LXQt's panel in place of Xfce's.
    bool startLxqtPanel();
    QRect panel() const override {
        if (defaultLayout) {
            return QRect(0, 0, 1280, 26);  // the default top panel is 26 pixels high
        }
        return QRect(0, bottomPanel ? 800 - 32 : 0, 1280, 32);
    }
    QRect trayStrip() const override { return panel().adjusted(0, 2, 0, -2); }
    // The notification area alone in the panel draws each item in a square
    // cell of its icon size, one against the next.
    int itemPitch() const override;
    bool grabScreen(const QString& file) override;
    void click(QPoint at, int count = 1) override;
    void key(const QString& name) override;
    void openHostMenu(QPoint at) override;
    // GTK leaves a menu opened from a panel button out of what assistive
    // tools see: the menu's window is found through X, and its first line of
    // text on the screen.
    std::optional<QPoint> firstHostMenuEntry(const QString& label) override;
    void hover(QPoint at) override;
    MenuRules menuRules() const override { return MenuRules::libdbusmenu; }
    // Under the X panels (Xfce's, MATE's, LXQt's) the popover takes the
    // keyboard with its grab.
    bool escapeReachesThePopover() const override;
    // Runs an X tool on the journey's display; its output, none when it
    // has not finished within `withinMs`.
    QString onDisplay(const QString& program, const QStringList& arguments, int withinMs = 5000);
    QString xdotool(const QStringList& arguments);
    // The id of the visible window named `name` once it shows, waited for
    // as long as a program of the desktop may take to come up; empty when
    // it never showed.
    QString shownWindowNamed(const QString& name);
    // The menu window shown on the screen (typed a popup menu), if any.
    std::optional<QRect> shownPopupMenu();
    // The tool tip window shown on the screen, if any.
    std::optional<QRect> shownToolTip();
    // The viewable window of that _NET_WM_WINDOW_TYPE, if any.
    std::optional<QRect> shownWindowOfType(const QString& type);
    // The tray's own list of the items it knows, by their Id, in the order
    // it shows them (xfconf's known-items of the tray plugin).
    QStringList knownItems();
    // In the panels as the desktop ships them, with a popover open, one
    // click outside it closes it and reaches what it was aimed at: on the
    // next item, that item's popover opens and stays open; on the item
    // itself, the popover stays closed; on the panel's menu button at
    // `menuButton`, the panel's menu opens; on the desktop, nothing else
    // happens. Escape closes it too.
    void aClickOutsideReachesWhatItAimedAt(QPoint menuButton);
    // Under the desktop's window manager (`windowManager`, started here when
    // the host does not run one), with a popover open, one click in another
    // program's window closes the popover and gives that window the
    // keyboard, as it does with no popover open: the keys typed next reach
    // it. A click on the popover's own Open in Window still opens the
    // window, closes the popover and leaves the window the keyboard.
    void aClickInAnotherWindowFocusesIt(const QStringList& windowManager = {});
    // Under the desktop's window manager (`windowManager`, started here when
    // the host does not run one), with a popover open, each way the window
    // is raised from outside (a second launch, the intent command) closes
    // the popover first and leaves the window the keyboard: Ctrl+W typed
    // next closes the window, and the window manager's Alt+Tab moves to
    // another program's window.
    void aWindowRaisedFromOutsideTakesTheKeyboard(const QStringList& windowManager = {});
    // Starts `windowManager` (its program, then its arguments) on the app's
    // display, unless empty, and waits until a window manager runs; skips
    // the journey when that program is not installed, fails it when none
    // runs.
    void startWindowManager(const QStringList& windowManager);

    Xvfb display;
    bool bottomPanel = false;  // set before SetUp
    // The panel's "Reserve space on borders" off (its disable-struts): the
    // usable area keeps the whole screen. Set before SetUp.
    bool reservesNoSpace = false;
    // The panels as Xfce ships them (its system-wide default.xml), in place
    // of one panel holding only the tray; plugins not installed are absent.
    // Set before SetUp.
    bool defaultLayout = false;
    // The largest icon the notification area draws, in pixels; 0 for its
    // default (22). Set before SetUp.
    int iconSize = 0;
    // The tray's list as a user saved it, by Id; empty for a first start.
    // Set before SetUp.
    QStringList savedKnownItems;
};

// The desktop portal's appearance settings as GNOME's portal gives them:
// color-scheme 0 (the default style) or 1 (the dark style chosen).
class StylePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Takes the portal's name and object on `connection`.
    bool publishOn(QDBusConnection connection);

    bool dark = false;

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key);
};

// GNOME Shell 43 headless on Wayland (a 1280×800 virtual monitor), with the
// AppIndicator extension Debian ships; the app runs on the shell's Xwayland,
// as an X11 app does there. Screenshots come from the shell's screenshot
// service and input from one remote-desktop session of the shell's own.
class GnomeDesktop : public TrayHostDesktop {
protected:
    QString hostProgram() const override;
    bool startHost() override;
    void addDesktopVariables(QProcessEnvironment& environment) const override;
    QString appDisplay() const override { return xwaylandDisplay_; }
    QString appXAuthority() const override { return xauthority_; }
    // The top bar right of the clock and left of the system menu.
    QRect trayStrip() const override { return QRect(720, 2, 515, 26); }
    QRect panel() const override { return QRect(0, 0, 1280, 32); }
    bool grabScreen(const QString& file) override;
    void click(QPoint at, int count = 1) override;
    void key(const QString& name) override;
    // A click, once the extension has filled its menu of each of the app's
    // items: it draws an item before it has read the item's menu, and a
    // click on an item whose menu it has not filled yet opens nothing.
    void openHostMenu(QPoint at) override;
    // Read from the shell's accessible objects, once the menu has opened:
    // needs readsHostControls.
    std::optional<QPoint> firstHostMenuEntry(const QString& label) override;
    void hover(QPoint at) override { moveTo(at); }
    int clicksToOpen() const override { return 2; }
    bool mayTakeADoubleClickAsSingleClicks() const override { return true; }
    // The extension asks a menu's AboutToShow as soon as it has filled its
    // copy of it.
    QString itemTakenCall() const override { return QStringLiteral("AboutToShow"); }
    MenuRules menuRules() const override { return MenuRules::gnomeExtension; }
    // The top bar is one flat colour; the extension draws the items 16
    // pixels high, where little of them is left.
    int inkContrast() const override { return 6; }
    // The extension draws an item's icon and label apart, and the label's
    // words with spaces; items stand further apart.
    int itemGap() const override { return 18; }

    // GNOME's top bar is black in either style; the journeys run in the
    // default style unless a journey chooses the dark one before SetUp.
    StylePortal portal;
    // The shell as an X11 window manager and compositor on an Xvfb of the
    // journey's own (its X11 session), in place of Wayland; the app runs
    // on that X server. Input and screenshots come from the shell as on
    // Wayland. Set before SetUp.
    bool onX11 = false;
    // The shell's own process, for a journey that stops it a moment (as a
    // busy shell would be).
    pid_t shellPid() const { return shellPid_; }

private:
    bool remoteCall(const QString& method, const QVariantList& arguments);
    void moveTo(QPoint at);

    QString xwaylandDisplay_;
    QString xauthority_;
    std::unique_ptr<Xvfb> x11Server_;  // onX11's
    pid_t shellPid_ = -1;
    std::size_t hostMenuFrom_ = 0;  // the calls seen when the host's menu was clicked
    QString inputSession_;
    QDBusConnection shellConnection_{QString()};
};

}  // namespace quillmere::acceptance
