#include "tests/Acceptance/SwayDesktop.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {

namespace fs = std::filesystem;
using testing::waitUntil;

namespace {

// The bar of Sway's own default configuration (/etc/sway/config), its clock
// reading a word in place of the date and time, so that two looks at the bar
// agree even across a turned minute.
constexpr const char* swayDefaultBar = R"(bar {
    position top
    status_command while date +'Clock'; do sleep 1; done
    colors {
        statusline #ffffff
        background #323232
        inactive_workspace #32323200 #32323200 #5c5c5c
    }
}
)";

// The user Sway runs as when the journey is root.
constexpr uid_t nobody = 65534;

QString pathOf(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The session of a running process, from /proc/<pid>/stat ("<pid> (<name>)
// <state> <parent> <group> <session> ...", the name holding any character);
// none once it has gone.
std::optional<pid_t> sessionOf(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    bool number = false;
    const int session = fields.size() > 3 ? fields[3].toInt(&number) : 0;
    return number ? std::optional<pid_t>(session) : std::nullopt;
}

// A process's command line, its arguments apart by spaces.
QString commandLineOf(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("(gone)");
    }
    return QString::fromLocal8Bit(file.readAll().replace('\0', ' ').trimmed());
}

// A variable of a running process's environment.
QString variableOf(pid_t pid, const QByteArray& name) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& entry : file.readAll().split('\0')) {
        if (entry.startsWith(name + '=')) {
            return QString::fromLocal8Bit(entry.mid(name.size() + 1));
        }
    }
    return {};
}

// A program's output, or none when it failed or took more than five seconds.
std::optional<QByteArray> outputOf(const QStringList& line,
                                   const QProcessEnvironment& environment) {
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(line.front(), line.mid(1));
    if (!run.waitForFinished(5000)) {
        run.kill();
        run.waitForFinished(1000);
        return std::nullopt;
    }
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        return std::nullopt;
    }
    return run.readAllStandardOutput();
}

// The node of Sway's tree (a reply of get_tree) named `name`, tiled or
// floating, at any depth; an empty object when there is none.
QJsonObject nodeNamed(const QJsonObject& node, const QString& name) {
    if (node[QLatin1String("name")].toString() == name) {
        return node;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node[QLatin1String(children)].toArray()) {
            const QJsonObject found = nodeNamed(child.toObject(), name);
            if (!found.isEmpty()) {
                return found;
            }
        }
    }
    return {};
}

// The node of Sway's tree that has Sway's focus, at any depth; an empty
// object when none has (a workspace's own node has it on an empty one).
QJsonObject focusedNode(const QJsonObject& node) {
    if (node[QLatin1String("focused")].toBool()) {
        return node;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node[QLatin1String(children)].toArray()) {
            const QJsonObject found = focusedNode(child.toObject());
            if (!found.isEmpty()) {
                return found;
            }
        }
    }
    return {};
}

QRect rectOf(const QJsonValue& rect) {
    return QRect(rect[QLatin1String("x")].toInt(), rect[QLatin1String("y")].toInt(),
                 rect[QLatin1String("width")].toInt(), rect[QLatin1String("height")].toInt());
}

}  // namespace

struct SwayDesktop::PlacesWatch {
    explicit PlacesWatch(const QString& display)
        : connection(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {}
    ~PlacesWatch() { xcb_disconnect(connection); }
    PlacesWatch(const PlacesWatch&) = delete;
    PlacesWatch& operator=(const PlacesWatch&) = delete;

    // Takes the events X has sent so far.
    void read() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            switch (event->response_type & 0x7f) {
                case XCB_MAP_NOTIFY: {
                    const auto window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
                    mapped.insert(window);
                    if (const auto known = last.find(window); known != last.end()) {
                        note(known->second);
                    }
                    break;
                }
                case XCB_UNMAP_NOTIFY:
                    mapped.erase(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
                    break;
                case XCB_CONFIGURE_NOTIFY: {
                    const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                    const QRect place(configure->x, configure->y, configure->width,
                                      configure->height);
                    last[configure->window] = place;
                    if (mapped.count(configure->window) != 0) {
                        note(place);
                    }
                    break;
                }
                default:
                    break;
            }
            std::free(event);
        }
    }
    void note(const QRect& place) {
        if (place.width() > 100 && place.height() > 100) {
            seen.push_back(place);
        }
    }

    xcb_connection_t* connection;
    std::set<xcb_window_t> mapped;
    std::map<xcb_window_t, QRect> last;
    std::vector<QRect> seen;
};

void SwayDesktop::watchWindowPlaces() {
    placesWatch_ = std::make_shared<PlacesWatch>(xwaylandDisplay_);
    if (xcb_connection_has_error(placesWatch_->connection) != 0) {
        ADD_FAILURE() << "cannot watch Sway's Xwayland " << xwaylandDisplay_.toStdString();
        placesWatch_.reset();
        return;
    }
    const xcb_screen_t* screen =
        xcb_setup_roots_iterator(xcb_get_setup(placesWatch_->connection)).data;
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(placesWatch_->connection, screen->root, XCB_CW_EVENT_MASK,
                                 &events);
    xcb_flush(placesWatch_->connection);
}

std::vector<QRect> SwayDesktop::windowPlacesSinceMapped() {
    if (!placesWatch_) {
        return {};
    }
    // What reached the server before now, asked for by a round trip.
    free(xcb_get_input_focus_reply(placesWatch_->connection,
                                   xcb_get_input_focus(placesWatch_->connection), nullptr));
    placesWatch_->read();
    return placesWatch_->seen;
}

std::unique_ptr<AppProcess> SwayDesktop::launchWidgets() {
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.insert("DISPLAY", appDisplay());
    e.insert("QT_QPA_PLATFORM", "xcb");
    e.insert("QUILLMERE_LOG_LEVEL", "info");
    return std::make_unique<AppProcess>(QStringLiteral(QUILLMERE_WIDGETS_BINARY), QStringList{}, e);
}

bool SwayDesktop::focusOutput(int index) {
    const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    const QString name = QStringLiteral("X11-%1").arg(index + 1);
    if (!outputOf({QStringLiteral("swaymsg"), QStringLiteral("-s"), swaySocket_,
                   QStringLiteral("focus output ") + name},
                  plain)) {
        return false;
    }
    return waitUntil(
        [&] {
            const auto reply =
                outputOf({QStringLiteral("swaymsg"), QStringLiteral("-s"), swaySocket_,
                          QStringLiteral("-t"), QStringLiteral("get_workspaces")},
                         plain);
            if (!reply) {
                return false;
            }
            for (const QJsonValue& workspace : QJsonDocument::fromJson(*reply).array()) {
                if (workspace[QLatin1String("focused")].toBool()) {
                    return workspace[QLatin1String("output")].toString() == name;
                }
            }
            return false;
        },
        5000);
}

std::optional<QRect> SwayDesktop::swayFrame(const QString& title) const {
    const auto reply = outputOf({QStringLiteral("swaymsg"), QStringLiteral("-s"), swaySocket_,
                                 QStringLiteral("-t"), QStringLiteral("get_tree")},
                                QProcessEnvironment::systemEnvironment());
    if (!reply) {
        return std::nullopt;
    }
    const QJsonObject node = nodeNamed(QJsonDocument::fromJson(*reply).object(), title);
    if (node.isEmpty()) {
        return std::nullopt;
    }
    // Sway's `rect` leaves out the title bar, which `deco_rect` measures.
    const QRect content = rectOf(node[QLatin1String("rect")]);
    const int titleBar = rectOf(node[QLatin1String("deco_rect")]).height();
    return content.adjusted(0, -titleBar, 0, 0);
}

std::optional<QString> SwayDesktop::swayFocusedClass() const {
    const auto reply = outputOf({QStringLiteral("swaymsg"), QStringLiteral("-s"), swaySocket_,
                                 QStringLiteral("-t"), QStringLiteral("get_tree")},
                                QProcessEnvironment::systemEnvironment());
    if (!reply) {
        return std::nullopt;
    }
    const QJsonObject node = focusedNode(QJsonDocument::fromJson(*reply).object());
    if (node.isEmpty()) {
        return std::nullopt;
    }
    return node[QLatin1String("window_properties")][QLatin1String("class")].toString();
}

bool SwayDesktop::waitForSwayFocus(const QString& windowClass, int milliseconds) const {
    return waitUntil(
        [&] {
            const std::optional<QString> focused = swayFocusedClass();
            return focused && focused->compare(windowClass, Qt::CaseInsensitive) == 0;
        },
        milliseconds);
}

void SwayDesktop::galleryOpensBelowTheBar(int outputIndex) {
    auto widgets = launchWidgets();
    ASSERT_TRUE(widgets->started());
    const QString gallery = QStringLiteral("Add Widget");
    ASSERT_TRUE(waitUntil([&] { return swayFrame(gallery).has_value(); }, 20000))
        << "Sway shows no gallery\n"
        << widgets->log().toStdString();
    const QRect room = output(outputIndex).adjusted(0, panel().height(), 0, 0);
    const bool fits = waitUntil(
        [&] {
            const auto frame = swayFrame(gallery);
            return frame && room.contains(*frame);
        },
        5000);
    screenshot(QStringLiteral("gallery"));
    const auto frame = swayFrame(gallery);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(fits) << "the gallery's frame is " << frame->width() << "x" << frame->height()
                      << " at " << frame->x() << "," << frame->y() << "; the bar leaves "
                      << room.width() << "x" << room.height() << " at " << room.x() << ","
                      << room.y();
    // The gallery still shows its previews, not a sliver of them.
    EXPECT_GE(frame->height(), room.height() / 2);
    widgets->terminate();
    EXPECT_TRUE(widgets->waitForExit());
}

std::string SwayDesktop::configuration() const {
    // One output as large as the Xvfb, or two of half its width side by
    // side; the bar Sway comes with (its default configuration's), or
    // waybar reading its own default configuration.
    std::string config = twoOutputs ? "output X11-1 mode 640x800 position 0 0\n"
                                      "output X11-2 mode 640x800 position 640 0\n"
                                    : "output X11-1 mode 1280x800\n";
    config += "xwayland enable\n";
    if (!focusFollowsMouse) {
        config += "focus_follows_mouse no\n";
    }
    return config + (waybar ? "bar {\n  swaybar_command waybar\n}\n" : swayDefaultBar);
}

std::vector<QRect> SwayDesktop::appItems(const QImage&, const QImage& items, int count) const {
    std::vector<QRect> drawn = drawnItems(items);
    if (drawn.size() > static_cast<std::size_t>(count)) {
        drawn.erase(drawn.begin(), drawn.end() - count);
    }
    return drawn;
}

bool SwayDesktop::hostRunsAsAnotherUser() const {
    return ::geteuid() == 0;
}

QStringList SwayDesktop::asHost(const QString& program, const QStringList& arguments) const {
    QStringList line;
    if (hostRunsAsAnotherUser()) {
        line << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(nobody)
             << QStringLiteral("--regid=%1").arg(nobody) << QStringLiteral("--clear-groups")
             << QStringLiteral("--");
    }
    return line << program << arguments;
}

void SwayDesktop::addDesktopVariables(QProcessEnvironment& e) const {
    e.insert("XDG_CURRENT_DESKTOP", "sway");
    e.insert("XDG_SESSION_TYPE", "wayland");
    if (!swaySocket_.isEmpty()) {
        e.insert("SWAYSOCK", swaySocket_);
    }
}

bool SwayDesktop::startHost() {
    if (display.display().empty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return false;
    }
    if (waybar && QStandardPaths::findExecutable(QStringLiteral("waybar")).isEmpty()) {
        ADD_FAILURE() << "waybar is not installed (package waybar)";
        return false;
    }
    // Sway's own folder for its sockets, its user's alone; the session's
    // folders readable by that user.
    const fs::path runtime = home.path() / "sway-runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    if (hostRunsAsAnotherUser()) {
        fs::permissions(home.path(), fs::perms::others_exec | fs::perms::group_exec,
                        fs::perm_options::add);
        if (::chown(runtime.c_str(), nobody, nobody) != 0) {
            ADD_FAILURE() << "could not give " << runtime << " to nobody";
            return false;
        }
    }
    const fs::path config = home.path() / "sway.config";
    std::ofstream(config) << configuration();
    QProcessEnvironment e = sessionEnvironment();
    addDesktopVariables(e);
    e.insert("XDG_RUNTIME_DIR", pathOf(runtime));
    e.insert("DISPLAY", screenDisplay());
    e.insert("WLR_BACKENDS", "x11");
    e.insert("WLR_X11_OUTPUTS", twoOutputs ? "2" : "1");
    e.insert("WLR_RENDERER", "pixman");
    const QStringList line = asHost(QStringLiteral("sway"), {QStringLiteral("-c"), pathOf(config)});
    hostProcesses.push_back(
        std::make_unique<HostProcess>(line.front(), line.mid(1), e, home.path() / "host-sway.log"));

    // The bar this Sway started takes the tray's watcher; Sway tells it its
    // Xwayland and its socket. Sway leads a session of its own (a host
    // process's), and its bar, which it starts and leaves to init, stays in
    // it: any other owner is not the journey's bar.
    const pid_t sway = hostProcesses.back()->pid();
    QDBusConnection bus = sessionBus->connect(QStringLiteral("sway-names"));
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    pid_t barPid = -1;
    // waybar's default modules make it slow to start on a busy machine.
    const bool barsOwn = waitUntil(
        [&] {
            const QDBusReply<uint> owner = bus.interface()->servicePid(watcher);
            barPid = owner.isValid() ? static_cast<pid_t>(owner.value()) : -1;
            return barPid > 0 && sessionOf(barPid) == sway;
        },
        60000);
    if (!barsOwn) {
        if (barPid > 0) {
            ADD_FAILURE() << "the StatusNotifier watcher is not the bar of the journey's Sway (pid "
                          << sway << ") but pid " << barPid
                          << "'s: " << commandLineOf(barPid).toStdString();
        } else {
            ADD_FAILURE() << "the bar took no StatusNotifier watcher";
        }
        return false;
    }
    xwaylandDisplay_ = variableOf(barPid, "DISPLAY");
    swaySocket_ = variableOf(barPid, "SWAYSOCK");
    if (!xwaylandDisplay_.startsWith(QLatin1Char(':')) || swaySocket_.isEmpty()) {
        ADD_FAILURE() << "the bar knows no Xwayland or Sway socket";
        return false;
    }
    // Each output is a window on the Xvfb, both at its top-left corner and
    // unnamed: the second, made last, goes where Sway lays it out, beside
    // the first.
    if (twoOutputs) {
        const auto outputWindows = [&] {
            std::vector<qulonglong> windows;
            const QString tree = onDisplay(QStringLiteral("xwininfo"),
                                           {QStringLiteral("-root"), QStringLiteral("-children")});
            static const QRegularExpression child(
                QStringLiteral(R"(^\s*(0x[0-9a-f]+) .* 640x800\+)"),
                QRegularExpression::MultilineOption);
            for (auto it = child.globalMatch(tree); it.hasNext();) {
                windows.push_back(it.next().captured(1).toULongLong(nullptr, 16));
            }
            std::sort(windows.begin(), windows.end());
            return windows;
        };
        const bool beside = waitUntil(
            [&] {
                const std::vector<qulonglong> windows = outputWindows();
                if (windows.size() != 2) {
                    return false;
                }
                const QString second = QString::number(windows.back());
                xdotool({QStringLiteral("windowmove"), second, QStringLiteral("640"),
                         QStringLiteral("0")});
                return xdotool({QStringLiteral("getwindowgeometry"), second})
                    .contains(QStringLiteral("Position: 640,0"));
            },
            10000);
        if (!beside) {
            ADD_FAILURE() << "Sway's second output did not move beside the first";
            return false;
        }
    }
    // Let the app's user onto Sway's Xwayland, which starts with the first
    // program that connects.
    QProcessEnvironment onXwayland = QProcessEnvironment::systemEnvironment();
    onXwayland.insert("DISPLAY", xwaylandDisplay_);
    const QStringList letIn =
        hostRunsAsAnotherUser()
            ? asHost(QStringLiteral("xhost"), {QStringLiteral("+si:localuser:root")})
            : QStringList{QStringLiteral("xdpyinfo")};
    if (!waitUntil([&] { return outputOf(letIn, onXwayland).has_value(); }, 20000)) {
        ADD_FAILURE() << "Sway's Xwayland did not let the app in";
        return false;
    }
    // The bar's height: what it leaves of the screen to the workspace.
    QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    waitUntil(
        [&] {
            const auto reply =
                outputOf({QStringLiteral("swaymsg"), QStringLiteral("-s"), swaySocket_,
                          QStringLiteral("-t"), QStringLiteral("get_workspaces")},
                         plain);
            if (!reply) {
                return false;
            }
            for (const QJsonValue& workspace : QJsonDocument::fromJson(*reply).array()) {
                if (workspace[QLatin1String("focused")].toBool()) {
                    barHeight_ = workspace[QLatin1String("rect")][QLatin1String("y")].toInt();
                }
            }
            return barHeight_ > 0;
        },
        10000);
    if (barHeight_ <= 0) {
        ADD_FAILURE() << "Sway leaves no room for a bar at the top";
        return false;
    }
    testing::settle(1000);  // the bar draws its modules
    return true;
}

}  // namespace quillmere::acceptance
