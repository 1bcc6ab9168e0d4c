#pragma once

// The acceptance suite: journeys through the real, built app as a person
// would take them. Each journey starts `quillmere` (and `quillmere-widgets`
// where it matters) under an Xvfb of its own, on private session and system
// buses with a tray watcher and a fake logind, with private XDG folders; it
// presses keys and clicks through XTest (xdotool) and judges what a person
// would see or get: window titles, the focused window, screenshots, tray
// properties, files, database rows, HTTP answers, exit statuses.
//
// Run one journey (each is a ctest test of its own, label "acceptance"):
//   cmake --build --preset default --target acceptance_tests
//   ctest --preset default -L acceptance -R FirstLaunch --output-on-failure
// or the binary itself, with its output:
//   build/default/tests/Acceptance/acceptance_tests --gtest_filter='*FirstLaunch*'
// Screenshots land in build/<preset>/screenshots/acceptance/<journey>-<step>.png.
//
// A journey subclasses `Desktop`, calls `launch()` and waits only with the
// bounded waits here; everything it started is ended by its pid when the
// journey ends, also when it fails.

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QImage>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/Integration/TemporaryDirectory.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere::acceptance {

// A loopback port that was free a moment ago: bound to port 0, read back and
// released, so that the app can take it.
std::uint16_t freeLoopbackPort();

// The whole answer to one GET on 127.0.0.1:`port`, read until the server
// closes; empty when nothing listens. Blocking, with a 20 s receive limit.
std::string httpGet(std::uint16_t port, const std::string& path);

// Rows of a table of the history database; -1 when it cannot be read.
long long rowsOf(const std::filesystem::path& database, const char* table);

// An X server of the test's own (1280×800 unless asked for another size),
// ended by its pid; it also dies with the test process if that is killed.
class Xvfb {
public:
    explicit Xvfb(QSize screen = QSize(1280, 800));
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    // ":N", or empty when no server could start.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// logind as far as the app asks it: every process is in session c1, which is
// active; its lock can be flipped.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    static const QString sessionPath;
    // Takes org.freedesktop.login1 on `connection`; false when it cannot.
    bool publishOn(QDBusConnection connection);
    // Sets LockedHint and tells the bus it changed.
    void setLocked(bool locked);

public slots:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }

private:
    std::unique_ptr<QObject> session_;
    QDBusConnection connection_{QString()};
};

// One run of a program of this build (the app, the widgets program, the
// intent command), with its standard output and error collected together.
// Every wait is bounded; a run still going when the object goes is killed by
// its pid, and a run also dies if the test process is killed.
class AppProcess {
public:
    AppProcess(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    bool started() const { return started_; }
    pid_t pid() const { return pid_; }
    // Everything printed so far.
    const QByteArray& log();
    // Turns the event loop until the output contains `text`. The bounds are
    // generous: a sanitizer build on two cores starts slowly, and a wait
    // ends as soon as its condition holds.
    bool waitForLog(const QByteArray& text, int milliseconds = 30000);
    // Sends SIGTERM, as a logout or `kill` does.
    void terminate();
    bool waitForExit(int milliseconds = 20000);
    bool running() const;
    int exitCode() const;
    bool exitedNormally() const;

private:
    QProcess process_;
    QByteArray log_;
    pid_t pid_ = -1;
    bool started_ = false;
};

// Why no desktop session can come up beside `bus` now, as a sentence for a
// failure; empty when nothing says so. A bus started when the user had no
// inotify instance left works, but the programs a desktop starts beside it
// (a settings daemon, a panel, a screen reader's bus) come up short of them
// too, and a journey would fail later on something they did not do.
std::string whyNoDesktop(const testing::PrivateSessionBus& bus);

// The windows in the output of xdotool's `getwindowgeometry --shell`, in
// root coordinates, one for each block it prints.
std::vector<QRect> windowGeometries(const QString& xdotoolShellOutput);

// A desktop session of the test's own for the real app: an X server, a
// session bus with a tray watcher on it (the panel's side), a system bus with
// logind, and a fresh home with private XDG folders. The app is started with
// `launch` and driven as a person would, with real key and mouse events
// (xdotool, through XTest); screenshots go to the build's
// screenshots/acceptance folder, named after the test.
class Desktop : public ::testing::Test {
protected:
    // On a screen of this size.
    explicit Desktop(QSize screen = QSize(1280, 800));
    ~Desktop() override;
    void SetUp() override;

    // The app's settings file; `writeSettings` replaces it with these
    // "key=value" lines under [General].
    std::filesystem::path settingsFile() const;
    void writeSettings(const std::string& lines);
    // A value of the settings file as the app last wrote it; empty if none.
    QString setting(const QString& key) const;
    std::filesystem::path historyDatabase() const;

    // The environment of every program the test starts: the private folders,
    // buses and display, info-level logs.
    QProcessEnvironment environment() const;
    std::unique_ptr<AppProcess> launch(const QStringList& arguments = {});
    std::unique_ptr<AppProcess> launchWidgets(const QStringList& arguments = {});

    // --- What a person sees and does, through the X server. ---
    // The title of the window with the keyboard focus; empty when none.
    QString focusedWindowTitle();
    bool waitForFocusedTitle(const QString& title, int milliseconds = 15000);
    // Whether a mapped window has this exact title.
    bool windowShown(const QString& title);
    // The root-relative frame of the focused window.
    QRect focusedWindowFrame();
    // The root-relative frame of this X window; empty when X knows none.
    QRect windowGeometry(const QString& window);
    // Key chords in xdotool's spelling ("ctrl+k", "Return", "alt+h").
    void key(const QString& chord);
    void type(const QString& text);
    void click(int x, int y);
    // The whole screen, also saved as <journey>-<name>.png.
    QImage screenshot(const QString& name);
    // Where a picture of this journey named `name` goes.
    QString screenshotFile(const QString& name) const;
    // Runs xdotool with these arguments; its output, trimmed.
    QString xdotool(const QStringList& arguments);

    Xvfb display;
    testing::TemporaryDirectory home;
    testing::PrivateSessionBus sessionBus;
    testing::PrivateSessionBus systemBus;
    FakeLogind logind;
    // The panel's side of the tray, on the app's session bus.
    testing::TestWatcher watcher{sessionBus.connect(QStringLiteral("acceptance-watcher"))};
    testing::TestHost host{sessionBus.connect(QStringLiteral("acceptance-host"))};
    std::uint16_t port = 0;  // the endpoint's port in the settings file
};

}  // namespace quillmere::acceptance
