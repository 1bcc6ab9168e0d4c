// Launching and quitting the app: one copy per session, the lock followed,
// the endpoint and the intent command reachable, an orderly quit on SIGTERM,
// the welcome only on the first ordinary launch, the window where no tray
// shows the items (at once without any tray, a few seconds after the launch
// with a watcher whose host reads nothing; a minute later after a start at
// login), --help, --version and a wrong option answered on the terminal
// without starting anything, and Qt's own options left to Qt.

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QProcess>

#include <signal.h>

#include <filesystem>
#include <fstream>

#include "tests/Acceptance/AcceptanceSupport.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::settle;
using testing::waitUntil;

struct Answer {
    bool ended = false;
    int status = -1;
    QString output;
    QString error;
};

class LaunchJourney : public Desktop {
protected:
    // One run of a program to its end, its two outputs apart.
    Answer run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        Answer answer;
        answer.ended = process.waitForFinished(20000);
        if (!answer.ended) {
            process.kill();
            process.waitForFinished(5000);
        }
        answer.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        answer.output = QString::fromUtf8(process.readAllStandardOutput());
        answer.error = QString::fromUtf8(process.readAllStandardError());
        return answer;
    }
    bool appOnBus() {
        return sessionBus.connect(QStringLiteral("launch-names"))
            .interface()
            ->isServiceRegistered(QStringLiteral("com.kestrova.quillmere"))
            .value();
    }
    bool anyWindow() {
        return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), QStringLiteral(".")})
                    .isEmpty();
    }
};

TEST_F(LaunchJourney, LaunchesOnceFollowsTheLockAndQuitsInOrderOnSigterm) {
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    EXPECT_EQ(app->log().count("Activation policy accessory"), 1) << app->log().toStdString();
    // A first launch greets the user, a moment after start-up.
    EXPECT_TRUE(app->waitForLog("Welcome opened", 15000)) << app->log().toStdString();

    // The tray items register with the panel's watcher: one per module the
    // machine has, at least CPU, memory and network.
    EXPECT_TRUE(waitUntil([&] { return watcher.registered.size() >= 3; }, 15000))
        << watcher.registered.join(' ').toStdString() << app->log().toStdString();

    // The endpoint answers on the port of the settings file.
    EXPECT_TRUE(app->waitForLog(
        QByteArray("Metrics endpoint on 127.0.0.1:") + QByteArray::number(port), 15000))
        << app->log().toStdString();
    const std::string metrics = httpGet(port, "/metrics");
    EXPECT_EQ(metrics.rfind("HTTP/1.1 200", 0), 0u) << metrics;
    EXPECT_NE(metrics.find("quillmere_"), std::string::npos) << metrics;

    // The intent command asks the running app and stays a command.
    {
        AppProcess intent(
            QStringLiteral(QUILLMERE_APP_BINARY),
            {QStringLiteral("intent"), QStringLiteral("metric"), QStringLiteral("cpu")},
            environment());
        ASSERT_TRUE(intent.waitForExit(20000));
        EXPECT_EQ(intent.exitCode(), 0) << intent.log().toStdString();
        EXPECT_FALSE(intent.log().trimmed().isEmpty());
        EXPECT_FALSE(intent.log().contains("Quillmere launched"));
    }

    // Locking the session pauses sampling.
    logind.setLocked(true);
    EXPECT_TRUE(app->waitForLog(
        "Conditions: displayAsleep=false locked=true sessionActive=true lowPower=false", 15000))
        << app->log().toStdString();

    // A second launch hands over to the first and exits 0...
    {
        auto second = launch();
        ASSERT_TRUE(second->waitForExit(20000));
        EXPECT_TRUE(second->exitedNormally());
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_TRUE(second->log().contains("Quillmere already runs: activated it"))
            << second->log().toStdString();
        EXPECT_FALSE(second->log().contains("Quillmere launched"));
    }
    // ...which opens its window.
    EXPECT_TRUE(app->waitForLog("Window opened", 15000)) << app->log().toStdString();

    app->terminate();
    ASSERT_TRUE(app->waitForExit(15000));
    const QByteArray log = app->log();
    EXPECT_TRUE(app->exitedNormally());
    EXPECT_EQ(app->exitCode(), 0);
    // The recorder stops and writes before the app is gone, even when a busy
    // machine keeps it past the half second the quit waits for it.
    EXPECT_TRUE(log.contains("History recording stopped")) << log.toStdString();
    EXPECT_TRUE(log.contains("Window closed")) << log.toStdString();
    EXPECT_TRUE(log.contains("Welcome closed")) << log.toStdString();
    EXPECT_EQ(httpGet(port, "/metrics"), "") << "the endpoint still listens after quit";
    EXPECT_FALSE(log.contains("QObject::")) << log.toStdString();
    EXPECT_TRUE(std::filesystem::exists(historyDatabase()));
}

TEST_F(LaunchJourney, WelcomesOnTheFirstOrdinaryLaunchOnly) {
    const auto run = [this](const QStringList& arguments, const char* waitFor) {
        auto app = launch(arguments);
        EXPECT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
        EXPECT_TRUE(app->waitForLog(waitFor, 15000)) << app->log().toStdString();
        app->terminate();
        EXPECT_TRUE(app->waitForExit(15000));
        EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
        return app->log();
    };

    // Started at login, never greeted: no window, and a later launch still greets.
    const QByteArray atLogin = run({QStringLiteral("--login-item")}, "Welcome skipped");
    EXPECT_TRUE(atLogin.contains("Welcome skipped: launched at login")) << atLogin.toStdString();
    EXPECT_FALSE(atLogin.contains("Welcome opened"));

    const QByteArray first = run({}, "Welcome opened");
    EXPECT_EQ(first.count("Welcome opened"), 1) << first.toStdString();
    EXPECT_TRUE(first.contains("Welcome closed")) << first.toStdString();

    const QByteArray second = run({}, "Welcome skipped");
    EXPECT_TRUE(second.contains("Welcome skipped: shown before")) << second.toStdString();
    EXPECT_FALSE(second.contains("Welcome opened"));
}

TEST_F(LaunchJourney, HelpVersionAndAWrongOptionAnswerOnTheTerminalAndStartNothing) {
    struct Case {
        const char* program;
        QStringList arguments;
        int status;
        const char* outputHas;  // nullptr: standard output stays empty
        const char* errorHas;   // nullptr: standard error stays empty
    };
    const Case cases[] = {
        {QUILLMERE_APP_BINARY, {QStringLiteral("--help")}, 0, "Usage: quillmere", nullptr},
        {QUILLMERE_APP_BINARY, {QStringLiteral("--version")}, 0, "quillmere ", nullptr},
        {QUILLMERE_APP_BINARY, {QStringLiteral("--bogus")}, 2, nullptr, "Usage: quillmere"},
        {QUILLMERE_WIDGETS_BINARY,
         {QStringLiteral("--help")},
         0,
         "usage: quillmere-widgets",
         nullptr},
        {QUILLMERE_WIDGETS_BINARY, {QStringLiteral("--version")}, 0, "quillmere-widgets ", nullptr},
        {QUILLMERE_WIDGETS_BINARY,
         {QStringLiteral("--bogus")},
         2,
         nullptr,
         "usage: quillmere-widgets"},
        // Qt's own options are Qt's, before or after the program's.
        {QUILLMERE_APP_BINARY,
         {QStringLiteral("-style=fusion"), QStringLiteral("--version")},
         0,
         "quillmere ",
         nullptr},
        {QUILLMERE_APP_BINARY,
         {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--help")},
         0,
         "Usage: quillmere",
         nullptr},
        {QUILLMERE_WIDGETS_BINARY,
         {QStringLiteral("-style=fusion"), QStringLiteral("--version")},
         0,
         "quillmere-widgets ",
         nullptr},
        {QUILLMERE_WIDGETS_BINARY,
         {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--help")},
         0,
         "usage: quillmere-widgets",
         nullptr},
        {QUILLMERE_APP_BINARY,
         {QStringLiteral("-platform=offscreen")},
         2,
         nullptr,
         "unknown option '-platform=offscreen'"},
    };
    const auto check = [&](const Case& c) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments.join(' ').toStdString());
        const Answer answer = run(QString::fromUtf8(c.program), c.arguments);
        ASSERT_TRUE(answer.ended) << "it started instead of answering";
        EXPECT_EQ(answer.status, c.status) << answer.error.toStdString();
        if (c.outputHas == nullptr) {
            EXPECT_EQ(answer.output, QString());
        } else {
            EXPECT_TRUE(answer.output.startsWith(QString::fromUtf8(c.outputHas)))
                << answer.output.toStdString();
        }
        if (c.errorHas == nullptr) {
            EXPECT_EQ(answer.error, QString());
        } else {
            EXPECT_TRUE(answer.error.contains(QString::fromUtf8(c.errorHas)))
                << answer.error.toStdString();
        }
    };
    // With nothing running, nothing starts: no name on the bus, no window.
    for (const Case& c : cases) {
        check(c);
    }
    EXPECT_FALSE(appOnBus());
    EXPECT_FALSE(anyWindow());

    // With the app running, --help does not bring its window forward.
    writeSettings("app.welcomeShown=true\n");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    check(cases[0]);
    settle(1000);
    EXPECT_FALSE(app->log().contains("Window opened")) << app->log().toStdString();
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));
}

TEST_F(LaunchJourney, QtsOwnOptionsGoToQt) {
    // The app starts with them, as Qt's own programs do.
    writeSettings("app.welcomeShown=true\n");
    const auto styleSheet = home.path() / "plain.qss";
    std::ofstream(styleSheet) << "QWidget { font-size: 13px; }\n";
    auto app = launch({QStringLiteral("-style=fusion"),
                       QStringLiteral("-stylesheet=") + QString::fromStdString(styleSheet.string()),
                       QStringLiteral("-geometry"), QStringLiteral("800x600")});
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    EXPECT_FALSE(app->log().contains("unknown option")) << app->log().toStdString();
    app->terminate();
    EXPECT_TRUE(app->waitForExit(15000));

    // The widget program draws on the platform it is given.
    const auto png = home.path() / "overview.png";
    const Answer drawn =
        run(QStringLiteral(QUILLMERE_WIDGETS_BINARY),
            {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--render"),
             QStringLiteral("overview"), QStringLiteral("--family"), QStringLiteral("medium"),
             QStringLiteral("--preview"), QStringLiteral("-style=fusion"), QStringLiteral("-o"),
             QString::fromStdString(png.string())});
    ASSERT_TRUE(drawn.ended);
    EXPECT_EQ(drawn.status, 0) << drawn.error.toStdString();
    EXPECT_GT(std::filesystem::exists(png) ? std::filesystem::file_size(png) : 0u, 0u);
}

// A desktop with no tray at all (GNOME without its AppIndicator extension,
// and no XEmbed tray either) cannot show the items: a launch, the welcome
// long seen, shows the window rather than nothing, at once, as no wait can
// bring a tray to an ordinary start.
TEST_F(LaunchJourney, WithoutATrayALaunchShowsTheWindow) {
    // The panel's watcher leaves the bus; this X server has no XEmbed tray.
    QDBusConnection panel = sessionBus.connect(QStringLiteral("acceptance-watcher"));
    ASSERT_TRUE(panel.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    writeSettings("app.welcomeShown=true\n");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return windowShown(QStringLiteral("Overview")); }, 15000))
        << app->log().toStdString();
    screenshot(QStringLiteral("window"));
    EXPECT_TRUE(watcher.registered.isEmpty());
    EXPECT_EQ(app->log().count("No tray host was found"), 1) << app->log().toStdString();
    EXPECT_TRUE(app->log().contains("No tray to show the items in: showing the window"))
        << app->log().toStdString();
    EXPECT_FALSE(app->log().contains("No tray showed the items within"))
        << app->log().toStdString();
    EXPECT_FALSE(app->log().contains("Welcome opened"));

    app->terminate();
    ASSERT_TRUE(app->waitForExit(15000));
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
}

// At login the panel may start after the app, so a start at login without a
// tray waits for one out of sight; when none has come a minute later (GNOME
// without the extension, a panel that never starts), the window shows, or
// the app would stay invisible all session.
TEST_F(LaunchJourney, AStartAtLoginWithoutATrayShowsTheWindowAMinuteLater) {
    QDBusConnection panel = sessionBus.connect(QStringLiteral("acceptance-watcher"));
    ASSERT_TRUE(panel.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    writeSettings("app.welcomeShown=true\n");
    auto app = launch({QStringLiteral("--login-item")});
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    settle(3000);
    EXPECT_FALSE(windowShown(QStringLiteral("Overview"))) << "the panel may only be slow";
    EXPECT_TRUE(waitUntil([&] { return windowShown(QStringLiteral("Overview")); }, 90000))
        << app->log().toStdString();
    EXPECT_TRUE(app->log().contains("No tray showed the items within 60 s of the start at login"))
        << app->log().toStdString();
    screenshot(QStringLiteral("window"));

    app->terminate();
    ASSERT_TRUE(app->waitForExit(15000));
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
}

// kded5's watcher without plasmashell says a host is registered, yet nothing
// reads the items, let alone shows them: they sample nothing, and a normal
// start shows the window a few seconds later, saying why.
TEST_F(LaunchJourney, AWatcherWhoseHostReadsNothingShowsTheWindowAtANormalStart) {
    watcher.readsItems = false;
    writeSettings("app.welcomeShown=true\n");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return watcher.registered.size() >= 3; }, 15000))
        << "the items register with the watcher all the same\n"
        << app->log().toStdString();
    EXPECT_TRUE(
        app->waitForLog("No tray showed the items within 5 s of the start: showing the window"))
        << app->log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return windowShown(QStringLiteral("Overview")); }, 15000))
        << app->log().toStdString();
    EXPECT_FALSE(app->log().contains("item visible: subscribing")) << app->log().toStdString();
    screenshot(QStringLiteral("window"));

    app->terminate();
    ASSERT_TRUE(app->waitForExit(15000));
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
}

// A panel's watcher may run with no panel showing what registers with it (a
// panel that crashed and left the watcher behind, a watcher started on its
// own): the items show nowhere and sample nothing, so a start at login shows
// the window a minute later, as it does without any tray.
TEST_F(LaunchJourney, AStartAtLoginWithAWatcherThatNoPanelServesShowsTheWindowAMinuteLater) {
    watcher.setHostRegistered(false);
    writeSettings("app.welcomeShown=true\n");
    auto app = launch({QStringLiteral("--login-item")});
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return watcher.registered.size() >= 3; }, 15000))
        << "the items register with the watcher all the same\n"
        << app->log().toStdString();
    settle(3000);
    EXPECT_FALSE(windowShown(QStringLiteral("Overview"))) << "a panel may only be slow";
    EXPECT_TRUE(waitUntil([&] { return windowShown(QStringLiteral("Overview")); }, 90000))
        << app->log().toStdString();
    EXPECT_TRUE(app->log().contains("No tray showed the items within 60 s of the start at login"))
        << app->log().toStdString();
    screenshot(QStringLiteral("window"));

    app->terminate();
    ASSERT_TRUE(app->waitForExit(15000));
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
}

}  // namespace
}  // namespace quillmere::acceptance
