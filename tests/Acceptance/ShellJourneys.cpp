// The app shell as a person meets it: the first launch's welcome and tray
// items, the window brought forward by a second launch and driven from the
// keyboard and the menu bar, and an orderly quit.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Providers/BatteryPresence.h"
#include "tests/Acceptance/AcceptanceSupport.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::settle;
using testing::waitUntil;

// How many pixels of `image` inside `area` differ in colour from its first
// pixel: a window that drew nothing has none.
int pixelsUnlike(const QImage& image, const QRect& area) {
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty()) {
        return 0;
    }
    const QRgb first = image.pixel(inside.topLeft());
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            count += image.pixel(x, y) != first ? 1 : 0;
        }
    }
    return count;
}

// The opaque pixels of a tray picture in the columns [from, to).
int inkIn(const QImage& image, int from, int to) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = from; x < to; ++x) {
            count += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
        }
    }
    return count;
}

class ShellJourney : public Desktop {
protected:
    // The section titles of Ctrl+1 … Ctrl+9, in order.
    static std::vector<QString> shortcutTitles() {
        return {QStringLiteral("Overview"),
                QStringLiteral("CPU"),
                QStringLiteral("GPU & Neural Engine"),
                QStringLiteral("Memory"),
                QStringLiteral("Disk"),
                QStringLiteral("Network"),
                QStringLiteral("Sensors"),
                BatteryPresence::isPresent() ? QStringLiteral("Battery") : QStringLiteral("Power"),
                QStringLiteral("Processes")};
    }
};

TEST_F(ShellJourney, FirstLaunchWelcomesAndReturnClosesTheWelcomeThenTheTrayShowsItsItemsInOrder) {
    auto app = launch();
    ASSERT_TRUE(app->started());
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();

    // A moment after start-up the welcome window comes up with the focus.
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("Welcome to Quillmere")))
        << "focused: " << focusedWindowTitle().toStdString() << "\n"
        << app->log().toStdString();
    settle(500);
    const QRect frame = focusedWindowFrame();
    EXPECT_GE(frame.width(), 400);
    const QImage welcome = screenshot(QStringLiteral("welcome"));
    ASSERT_FALSE(welcome.isNull());
    EXPECT_GT(pixelsUnlike(welcome, frame), frame.width() * frame.height() / 100)
        << "the welcome window looks empty";

    // Return presses "Done".
    key(QStringLiteral("Return"));
    EXPECT_TRUE(
        waitUntil([&] { return !windowShown(QStringLiteral("Welcome to Quillmere")); }, 15000));
    EXPECT_TRUE(app->waitForLog("Welcome closed", 15000)) << app->log().toStdString();
    EXPECT_TRUE(app->running());

    // The panel gets CPU, Memory and Network, in that order, left to right.
    ASSERT_TRUE(waitUntil([&] { return watcher.registered.size() >= 3; }, 15000))
        << watcher.registered.join(' ').toStdString();
    // The registrations so far: reading an item turns the event loop, in
    // which more may come.
    const QStringList services = watcher.registered;
    QStringList titles;
    for (const QString& service : services) {
        titles.append(host.itemProperty(service, QStringLiteral("Title")).toString());
    }
    ASSERT_GE(titles.size(), 3);
    EXPECT_EQ(titles.mid(0, 3), (QStringList{QStringLiteral("CPU"), QStringLiteral("Memory"),
                                             QStringLiteral("Network")}))
        << titles.join(QStringLiteral(", ")).toStdString();

    // Each picture carries its value: ink across the picture, not a blank
    // and not a filled block.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        QImage picture;
        waitUntil(
            [&] {
                const QList<QImage> images = host.iconImages(services[i]);
                picture = images.isEmpty() ? QImage() : images.constLast();
                return !picture.isNull() &&
                       inkIn(picture, picture.width() / 2, picture.width()) > 0;
            },
            5000);
        ASSERT_FALSE(picture.isNull());
        picture.save(screenshotFile(QStringLiteral("tray-") + titles[i]));
        const int left = inkIn(picture, 0, picture.width() / 2);
        const int right = inkIn(picture, picture.width() / 2, picture.width());
        EXPECT_GT(left, 0);
        EXPECT_GT(right, 0);
        EXPECT_LT(left + right, picture.width() * picture.height() * 9 / 10) << "a filled block";
    }

    app->terminate();
    ASSERT_TRUE(app->waitForExit(20000));
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
}

TEST_F(ShellJourney, SecondLaunchBringsTheWindowForwardAndTheKeyboardAndMenusDriveIt) {
    writeSettings("app.welcomeShown=true\ndesktop.selection=cpu\n");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();

    // Launching it again brings the window forward on the section it had.
    {
        auto second = launch();
        ASSERT_TRUE(second->waitForExit(20000));
        EXPECT_EQ(second->exitCode(), 0) << second->log().toStdString();
    }
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("CPU")))
        << "focused: " << focusedWindowTitle().toStdString() << "\n"
        << app->log().toStdString();
    settle(500);
    const QRect frame = focusedWindowFrame();
    const QImage window = screenshot(QStringLiteral("cpu"));
    ASSERT_FALSE(window.isNull());
    EXPECT_GT(pixelsUnlike(window, frame), frame.width() * frame.height() / 100)
        << "the window looks empty";

    // Ctrl+1 … Ctrl+9 choose the sections, and the title follows.
    const std::vector<QString> titles = shortcutTitles();
    for (std::size_t n = 0; n < titles.size(); ++n) {
        SCOPED_TRACE(titles[n].toStdString());
        key(QStringLiteral("ctrl+%1").arg(n + 1));
        EXPECT_TRUE(waitForFocusedTitle(titles[n], 5000))
            << "focused: " << focusedWindowTitle().toStdString();
    }

    // Ctrl+K opens the palette; typing picks a command and Return runs it,
    // which the palette remembers among its recents.
    key(QStringLiteral("ctrl+k"));
    settle(300);
    screenshot(QStringLiteral("palette"));
    type(QStringLiteral("memory"));
    screenshot(QStringLiteral("palette-memory"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitForFocusedTitle(QStringLiteral("Memory")))
        << "focused: " << focusedWindowTitle().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return setting(QStringLiteral("palette.recent")).contains("memory"); }, 15000))
        << "recents: " << setting(QStringLiteral("palette.recent")).toStdString();

    // Ctrl+, opens Settings.
    key(QStringLiteral("ctrl+comma"));
    EXPECT_TRUE(waitForFocusedTitle(QStringLiteral("Settings")))
        << "focused: " << focusedWindowTitle().toStdString();

    // Help in the menu bar reopens the welcome window: its one item is
    // "Welcome to Quillmere". The menu bar's first title opens with a click;
    // Left wraps round to Help, the last.
    const QRect settingsFrame = focusedWindowFrame();
    click(settingsFrame.x() + 24, settingsFrame.y() + 10);
    settle(300);
    key(QStringLiteral("Left"));
    settle(300);
    screenshot(QStringLiteral("help-menu"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitForFocusedTitle(QStringLiteral("Welcome to Quillmere")))
        << "focused: " << focusedWindowTitle().toStdString() << "\n"
        << app->log().toStdString();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(
        waitUntil([&] { return !windowShown(QStringLiteral("Welcome to Quillmere")); }, 15000));

    // Ctrl+W closes the window; the app stays in the tray.
    click(settingsFrame.center().x(), settingsFrame.center().y());
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("Settings")))
        << "focused: " << focusedWindowTitle().toStdString();
    key(QStringLiteral("ctrl+w"));
    EXPECT_TRUE(app->waitForLog("Window closed", 15000)) << app->log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !windowShown(QStringLiteral("Settings")); }, 15000));
    EXPECT_TRUE(app->running());

    app->terminate();
    ASSERT_TRUE(app->waitForExit(20000));
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
}

TEST_F(ShellJourney, SigtermWithTheWindowOpenWritesTheHistoryBeforeTheWindowsClose) {
    writeSettings("app.welcomeShown=true\n");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    {
        auto second = launch();
        ASSERT_TRUE(second->waitForExit(20000));
    }
    ASSERT_TRUE(app->waitForLog("Window opened", 15000)) << app->log().toStdString();
    // Long enough for the recorder to have samples to write.
    settle(3000);

    app->terminate();
    ASSERT_TRUE(app->waitForExit(20000)) << app->log().toStdString();
    EXPECT_TRUE(app->exitedNormally());
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
    const QByteArray log = app->log();
    // The history's step ends with the recorder stopped, or, on a machine
    // too busy to flush within its half second, with the timeout: either
    // way it has run before the window closes.
    auto stopped = log.indexOf("History recording stopped");
    const auto timedOut = log.indexOf("History flush at quit timed out");
    if (timedOut >= 0 && (stopped < 0 || timedOut < stopped)) {
        stopped = timedOut;
    }
    const auto closed = log.indexOf("Window closed");
    ASSERT_GE(stopped, 0) << log.toStdString();
    ASSERT_GE(closed, 0) << log.toStdString();
    EXPECT_LT(stopped, closed) << "the window closed before the history was written\n"
                               << log.toStdString();
    EXPECT_GT(rowsOf(historyDatabase(), "session"), 0);
    EXPECT_GT(rowsOf(historyDatabase(), "rollup_10s"), 0) << "no samples were written at quit";
}

// The app under a user's locale: numbers on the wire keep their C spelling
// whatever the locale writes on screen, and times and counts still show.
class LocaleJourney : public Desktop, public ::testing::WithParamInterface<const char*> {
protected:
    // Builds the locale into a folder of the test's own (LOCPATH), so the
    // machine needs only the locale sources, not the generated locale.
    bool makeLocale(QProcessEnvironment& e) {
        const std::string name = GetParam();
        const auto folder = home.path() / "locales";
        std::filesystem::create_directories(folder);
        QProcess build;
        build.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QString::fromStdString(name.substr(0, name.find('.'))),
                     QStringLiteral("-f"), QStringLiteral("UTF-8"),
                     QString::fromStdString((folder / name).string())});
        if (!build.waitForFinished(60000) || build.exitCode() != 0) {
            build.kill();
            build.waitForFinished(1000);
            return false;
        }
        e.insert("LOCPATH", QString::fromStdString(folder.string()));
        e.insert("LANG", QString::fromStdString(name));
        e.insert("LC_ALL", QString::fromStdString(name));
        return true;
    }
};

TEST_P(LocaleJourney, NumbersOnTheWireAndOnScreenSurviveTheLocale) {
    QProcessEnvironment e = environment();
    if (!makeLocale(e)) {
        GTEST_SKIP() << "localedef could not build " << GetParam() << " (package locales)";
    }
    writeSettings("app.welcomeShown=true\ndesktop.selection=cpu\n");
    AppProcess app(QStringLiteral(QUILLMERE_APP_BINARY), {}, e);
    ASSERT_TRUE(app.waitForLog("Quillmere launched")) << app.log().toStdString();
    ASSERT_TRUE(app.waitForLog("Metrics endpoint on 127.0.0.1:", 15000)) << app.log().toStdString();
    // Samples take a moment to arrive.
    settle(3000);

    // Every sample line of /metrics ends in a number as C spells it.
    const std::string metrics = httpGet(port, "/metrics");
    ASSERT_EQ(metrics.rfind("HTTP/1.1 200", 0), 0u) << metrics;
    const std::string body = metrics.substr(metrics.find("\r\n\r\n") + 4);
    int samples = 0;
    std::size_t at = 0;
    while (at < body.size()) {
        const std::size_t end = std::min(body.find('\n', at), body.size());
        const std::string line = body.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string value = line.substr(line.rfind(' ') + 1);
        bool ok = false;
        QByteArray::fromStdString(value).toDouble(&ok);
        EXPECT_TRUE(ok || value == "NaN" || value == "+Inf" || value == "-Inf") << line;
        ++samples;
    }
    EXPECT_GT(samples, 0) << body;

    // /v1/status is JSON that a JSON reader takes.
    const std::string status = httpGet(port, "/v1/status");
    ASSERT_EQ(status.rfind("HTTP/1.1 200", 0), 0u) << status;
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(
        QByteArray::fromStdString(status.substr(status.find("\r\n\r\n") + 4)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << status;
    EXPECT_TRUE(json.isObject()) << status;

    // The tray's tooltip says a number.
    ASSERT_TRUE(waitUntil([&] { return !watcher.registered.isEmpty(); }, 15000));
    const DBusToolTip toolTip = host.toolTip(watcher.registered.first());
    const QString tip = toolTip.title + QLatin1Char(' ') + toolTip.text;
    EXPECT_TRUE(tip.contains(QRegularExpression(QStringLiteral("\\d")))) << tip.toStdString();

    // The window opens on its section and draws.
    {
        AppProcess second(QStringLiteral(QUILLMERE_APP_BINARY), {}, e);
        ASSERT_TRUE(second.waitForExit(20000));
    }
    ASSERT_TRUE(waitForFocusedTitle(QStringLiteral("CPU"))) << app.log().toStdString();
    settle(1500);
    screenshot(QString::fromLatin1(GetParam()).section(QLatin1Char('.'), 0, 0));

    app.terminate();
    ASSERT_TRUE(app.waitForExit(20000));
    EXPECT_EQ(app.exitCode(), 0) << app.log().toStdString();
    EXPECT_GT(rowsOf(historyDatabase(), "rollup_10s"), 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleJourney, ::testing::Values("de_DE.UTF-8", "en_US.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, 5);
                         });

}  // namespace
}  // namespace quillmere::acceptance
