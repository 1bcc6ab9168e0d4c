/*
 * Starts the built application as a child process and judges it from outside: by its log output,
 * its exit code, its HTTP endpoint and the files it leaves. The fixture gives it a temporary home,
 * an X server and two private buses, on which this process plays logind and the panel's tray
 * watcher. These must be in place before the child starts. Waiting is done with waitUntil, which
 * keeps this process's event loop turning, so that the child's output is collected and the bus
 * objects here can answer.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/Integration/TemporaryDirectory.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/EventLoopWaits.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere {
namespace {

using testing::waitUntil;

namespace fs = std::filesystem;

// A loopback port that was free a moment ago: bound to port 0, read back and
// released, so that the app can take it.
std::uint16_t freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // 0 stands for failure at any of the calls below, and SetUp refuses to go on with it. The
    // address's own port is left at 0 by the initialiser, which asks the kernel to choose one.
    std::uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

// The whole answer to one GET on 127.0.0.1:`port`, read until the server
// closes; empty when nothing listens. Blocking, with a 20 s receive limit.
std::string httpGet(std::uint16_t port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    // Without a limit, a server that accepts but never answers would hang the whole test run, as
    // recv blocks. When the limit passes, recv returns -1 and the loop ends with what has come so
    // far.
    timeval limit{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // "Connection: close" is what ends the reading: the server closes after its answer and
        // recv returns 0. On a connection kept open, the loop would sit until the receive limit.
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    std::to_string(port) + "\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a peer that has already closed into an error return; otherwise
        // SIGPIPE would end the test process. A send that fails or falls short leaves the answer
        // empty.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t n;
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
                answer.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    ::close(fd);
    return answer;
}

// One constant for three uses that have to agree: the path the manager returns, the path the
// session object is registered at, and the path its signal comes from.
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");

// logind as far as the app asks it: every process is in session c1.
class LaunchLogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
};

// The one session, active and by default unlocked. Writing `locked` changes what a property read
// returns but tells nobody, since QtDBus sends no PropertiesChanged by itself; use sendLockedHint
// to do both.
class LaunchLogindSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ active)
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    bool locked = false;
    bool active() const { return true; }
    bool lockedHint() const { return locked; }
};

// An X server of the test's own, ended by its pid.
class Xvfb {
public:
    Xvfb() {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(pipe[1], 3);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                     "1280x800x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe[1]);
        // Xvfb picks a free display and writes its number and a newline once it is ready, so "99"
        // becomes ":99" and no delay is needed. Where Xvfb cannot be run, the child exits with
        // 127, the pipe closes, and the read ends with no number; the display then stays empty and
        // SetUp skips the test.
        std::string number;
        char c;
        while (pid_ > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(pipe[0]);
        if (!number.empty()) {
            display_ = ":" + number;
        }
    }
    ~Xvfb() {
        // The guard matters: pid_ is -1 if nothing was forked, and kill with -1 would signal every
        // process the user may signal. Waiting afterwards reaps the child.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The members are built in the order they are declared, which matters here: both buses exist
// before the connections made on them, and the watcher is on the session bus before a test starts
// the app.
class AppLaunchTests : public ::testing::Test {
protected:
    void SetUp() override {
        if (display.display().empty()) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        ASSERT_TRUE(logind.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                                          QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(logind.registerObject(sessionPath, &session,
                                          QDBusConnection::ExportAllProperties));
        fs::create_directories(home.path() / "config/Quillmere");
        port = freeLoopbackPort();
        ASSERT_NE(port, 0);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the app reads it. Its directory matches the XDG_CONFIG_HOME set in
        // environment().
        std::ofstream(home.path() / "config/Quillmere/Quillmere.ini")
            << "[General]\nhistory.enabled=true\nintegration.endpoint=true\n"
            << "integration.endpointPort=" << port << "\n";
        fs::create_directories(home.path() / "runtime");
        // The XDG convention wants the runtime directory to be open to its owner alone.
        fs::permissions(home.path() / "runtime", fs::perms::owner_all);
    }

    QProcessEnvironment environment() const {
        // Starts empty instead of from the system environment. Only PATH is taken over, so the
        // user's own settings, data, display and buses stay out of the test.
        QProcessEnvironment e;
        const auto path = [this](const char* sub) {
            return QString::fromStdString((home.path() / sub).string());
        };
        e.insert("PATH", qEnvironmentVariable("PATH"));
        e.insert("HOME", path(""));
        e.insert("XDG_CONFIG_HOME", path("config"));
        e.insert("XDG_DATA_HOME", path("data"));
        e.insert("XDG_CACHE_HOME", path("cache"));
        e.insert("XDG_RUNTIME_DIR", path("runtime"));
        e.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus.address());
        e.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address());
        e.insert("DISPLAY", QString::fromStdString(display.display()));
        e.insert("QT_QPA_PLATFORM", "xcb");
        e.insert("QUILLMERE_LOG_LEVEL", "info");
        return e;
    }

    void start(QProcess& process, QByteArray& log, const QStringList& arguments = {}) {
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        // readyRead is delivered while the event loop turns, so the log grows during waitUntil and
        // not between two plain statements. With the channels merged, standard error lands in it
        // too.
        QObject::connect(&process, &QProcess::readyRead, [&] { log += process.readAll(); });
        process.start(QStringLiteral(QUILLMERE_APP_BINARY), arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    void sendLockedHint(bool locked) {
        // The property changes before the signal goes out, so a listener that reads LockedHint
        // again on hearing it gets the new value.
        session.locked = locked;
        auto signal = QDBusMessage::createSignal(
            sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // The three arguments that PropertiesChanged carries: the interface, the changed values,
        // and the names of those invalidated without a value, none here.
        signal << QStringLiteral("org.freedesktop.login1.Session")
               << QVariantMap{{QStringLiteral("LockedHint"), locked}} << QStringList{};
        logind.send(signal);
    }

    Xvfb display;
    testing::TemporaryDirectory home;
    testing::PrivateSessionBus sessionBus;
    testing::PrivateSessionBus systemBus;
    QDBusConnection logind = systemBus.connect(QStringLiteral("launch-logind"));
    LaunchLogindManager manager;
    LaunchLogindSession session;
    // The panel's side of the tray, on the app's session bus.
    testing::TestWatcher watcher{sessionBus.connect(QStringLiteral("launch-watcher"))};
    std::uint16_t port = 0;
};

TEST_F(AppLaunchTests, LaunchesOnceFollowsTheLockAndQuitsInOrderOnSigterm) {
    QProcess app;
    QByteArray log;
    start(app, log);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Quillmere launched"); }, 10000))
        << log.toStdString();
    EXPECT_EQ(log.count("Activation policy accessory"), 1) << log.toStdString();
    // A first launch greets the user, a moment after start-up.
    EXPECT_TRUE(waitUntil([&] { return log.contains("Welcome opened"); }, 5000))
        << log.toStdString();

    // The tray items register with the panel's watcher: one per module the
    // machine has, at least CPU, memory and network.
    EXPECT_TRUE(waitUntil([&] { return watcher.registered.size() >= 3; }, 5000))
        << watcher.registered.join(' ').toStdString() << log.toStdString();

    // The endpoint answers on the port of the settings file.
    EXPECT_TRUE(waitUntil(
        [&] { return log.contains(QByteArray("Metrics endpoint on 127.0.0.1:") +
                                  QByteArray::number(port)); },
        5000))
        << log.toStdString();
    const std::string metrics = httpGet(port, "/metrics");
    // rfind with position 0 can match only at the very start, so this tests how the answer begins.
    EXPECT_EQ(metrics.rfind("HTTP/1.1 200", 0), 0u) << metrics;
    EXPECT_NE(metrics.find("quillmere_"), std::string::npos) << metrics;

    // The intent command asks the running app and stays a command.
    QProcess intent;
    QByteArray intentLog;
    start(intent, intentLog, {QStringLiteral("intent"), QStringLiteral("metric"), QStringLiteral("cpu")});
    // Polling through waitUntil, not a blocking wait on the process, leaves the logind and tray
    // objects in this process able to answer meanwhile.
    ASSERT_TRUE(waitUntil([&] { return intent.state() == QProcess::NotRunning; }, 20000));
    intentLog += intent.readAll();
    EXPECT_EQ(intent.exitCode(), 0) << intentLog.toStdString();
    EXPECT_FALSE(intentLog.trimmed().isEmpty());
    EXPECT_FALSE(intentLog.contains("Quillmere launched"));

    // Locking the session pauses sampling.
    sendLockedHint(true);
    EXPECT_TRUE(waitUntil(
        [&] {
            return log.contains(
                "Conditions: displayAsleep=false locked=true sessionActive=true lowPower=false");
        },
        5000))
        << log.toStdString();

    // A second launch hands over to the first and exits 0.
    QProcess second;
    QByteArray secondLog;
    start(second, secondLog);
    // It shares the home and session bus of the first instance, which is how it can find that one
    // running.
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(secondLog.contains("Quillmere already runs: activated it"))
        << secondLog.toStdString();
    EXPECT_FALSE(secondLog.contains("Quillmere launched"));
    // ...which opens its window.
    EXPECT_TRUE(waitUntil([&] { return log.contains("Window opened"); }, 5000))
        << log.toStdString();

    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return app.state() == QProcess::NotRunning; }, 5000));
    // Output written just before the exit may not have been collected yet, and the checks below
    // look for lines from the shutdown.
    log += app.readAll();
    // NormalExit shows that the app handled SIGTERM and left by itself; a process killed by the
    // signal would be reported as CrashExit.
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(log.contains("History recording stopped")) << log.toStdString();
    EXPECT_TRUE(log.contains("Window closed")) << log.toStdString();
    EXPECT_TRUE(log.contains("Welcome closed")) << log.toStdString();
    // With nothing listening the connection is refused and httpGet returns an empty string.
    EXPECT_EQ(httpGet(port, "/metrics"), "") << "the endpoint still listens after quit";
    EXPECT_FALSE(log.contains("History flush at quit timed out"));
    // Qt begins many of its own runtime warnings with this prefix, such as those about timers or
    // connections misused across threads.
    EXPECT_FALSE(log.contains("QObject::")) << log.toStdString();
    EXPECT_TRUE(fs::exists(home.path() / "data/Quillmere/history.sqlite"));
}

TEST_F(AppLaunchTests, WelcomesOnTheFirstOrdinaryLaunchOnly) {
    // Runs the app once until `waitFor` appears, ends it with SIGTERM and returns its full log.
    // The runs share the fixture's home, so what one launch stores is seen by the next; their
    // order below is part of the test. The checks are EXPECT because ASSERT returns without a
    // value, which does not compile in a lambda that returns the log.
    const auto run = [this](const QStringList& arguments, const char* waitFor) {
        QProcess app;
        QByteArray log;
        start(app, log, arguments);
        EXPECT_TRUE(waitUntil([&] { return log.contains("Quillmere launched"); }, 10000))
            << log.toStdString();
        EXPECT_TRUE(waitUntil([&] { return log.contains(waitFor); }, 5000)) << log.toStdString();
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        EXPECT_TRUE(waitUntil([&] { return app.state() == QProcess::NotRunning; }, 5000));
        log += app.readAll();
        EXPECT_EQ(app.exitCode(), 0) << log.toStdString();
        return log;
    };

    // Started at login, never greeted: no window, and a later launch still greets.
    const QByteArray atLogin = run({QStringLiteral("--login-item")}, "Welcome skipped");
    EXPECT_TRUE(atLogin.contains("Welcome skipped: launched at login")) << atLogin.toStdString();
    EXPECT_FALSE(atLogin.contains("Welcome opened"));

    // Greets although the app has run before: the start at login must not have counted as the
    // greeting.
    const QByteArray first = run({}, "Welcome opened");
    EXPECT_EQ(first.count("Welcome opened"), 1) << first.toStdString();
    EXPECT_TRUE(first.contains("Welcome closed")) << first.toStdString();

    // The same arguments as the run before, so only what that run stored can make the difference.
    const QByteArray second = run({}, "Welcome skipped");
    EXPECT_TRUE(second.contains("Welcome skipped: shown before")) << second.toStdString();
    EXPECT_FALSE(second.contains("Welcome opened"));
}

}  // namespace
}  // namespace quillmere

#include "AppLaunchTests.moc"
