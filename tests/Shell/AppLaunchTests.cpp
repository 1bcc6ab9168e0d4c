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

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/Integration/TemporaryDirectory.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");

// logind as far as the app asks it: every process is in session c1.
class LaunchLogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
};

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
        std::ofstream(home.path() / "config/Quillmere/Quillmere.ini")
            << "[General]\nhistory.enabled=true\n";
        fs::create_directories(home.path() / "runtime");
        fs::permissions(home.path() / "runtime", fs::perms::owner_all);
    }

    QProcessEnvironment environment() const {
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

    void start(QProcess& process, QByteArray& log) {
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [&] { log += process.readAll(); });
        process.start(QStringLiteral(QUILLMERE_APP_BINARY), {});
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    void sendLockedHint(bool locked) {
        session.locked = locked;
        auto signal = QDBusMessage::createSignal(
            sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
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
};

TEST_F(AppLaunchTests, LaunchesOnceFollowsTheLockAndQuitsInOrderOnSigterm) {
    QProcess app;
    QByteArray log;
    start(app, log);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Quillmere launched"); }, 10000))
        << log.toStdString();
    EXPECT_EQ(log.count("Activation policy accessory"), 1) << log.toStdString();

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
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(secondLog.contains("Quillmere already runs: activated it"))
        << secondLog.toStdString();
    EXPECT_FALSE(secondLog.contains("Quillmere launched"));

    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return app.state() == QProcess::NotRunning; }, 5000));
    log += app.readAll();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(log.contains("History recording stopped")) << log.toStdString();
    EXPECT_FALSE(log.contains("History flush at quit timed out"));
    EXPECT_FALSE(log.contains("QObject::")) << log.toStdString();
    EXPECT_TRUE(fs::exists(home.path() / "data/Quillmere/history.sqlite"));
}

}  // namespace
}  // namespace quillmere

#include "AppLaunchTests.moc"
