// The tray as a panel drives it: a click opens the module's popover at the
// click, a middle click opens the module in the window, and the quick menu
// turns items off and on, changes a style, pauses sampling and quits.

#include <QDBusArgument>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

#include "tests/Acceptance/PointerDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::waitUntil;

class TrayJourney : public PointerDesktop {
protected:
    // The app's mapped windows.
    QSet<QString> appWindows(const AppProcess& app) {
        const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), QString::number(app.pid())})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return QSet<QString>(ids.begin(), ids.end());
    }
    // Clicks the item as a panel at the top of the screen reports the click
    // (at 640,12), and waits for the window that the app maps then: the
    // popover's id, or empty when none comes within a few seconds.
    QString clickForPopover(const AppProcess& app, const QString& item) {
        const QSet<QString> before = appWindows(app);
        // A tray passes the point of a click that the pointer made there.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("12")});
        host.callItem(item, QStringLiteral("Activate"), {640, 12});
        QString popover;
        waitUntil(
            [&] {
                const QSet<QString> now = appWindows(app) - before;
                popover = now.isEmpty() ? QString() : *now.begin();
                return !popover.isEmpty();
            },
            5000);
        return popover;
    }
    // What an X tool (xprop, xwininfo) prints about the test's display.
    QString x11(const QString& program, const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.display()));
        tool.setProcessEnvironment(e);
        tool.start(program, arguments);
        tool.waitForFinished(10000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }
    bool onBus(const QString& service) {
        return sessionBus.connect(QStringLiteral("acceptance-names"))
            .interface()
            ->isServiceRegistered(service)
            .value();
    }
    void choose(const QString& item, const QString& label) {
        ASSERT_TRUE(chooseFromTrayMenu(item, label)) << label.toStdString();
    }
    bool checked(const QString& item, const QString& label) {
        const auto entry = trayMenuEntry(item, label);
        return entry && entry->properties.value(QStringLiteral("toggle-state")).toInt() == 1;
    }
};

TEST_F(TrayJourney, ClicksOpenThePopoverAndTheWindowAndTheQuickMenuControlsTheItems) {
    // Not a first launch: a welcome coming up late would cover the windows
    // the clicks open.
    writeSettings("app.welcomeShown=true\n");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    const QString cpu = trayItem(QStringLiteral("CPU"));
    const QString memory = trayItem(QStringLiteral("Memory"));
    ASSERT_FALSE(cpu.isEmpty()) << watcher.registered.join(' ').toStdString();
    ASSERT_FALSE(memory.isEmpty());

    // A click on the item, as a panel at the top reports it: the popover opens
    // just below the click.
    const QString popover = clickForPopover(*app, cpu);
    ASSERT_FALSE(popover.isEmpty()) << app->log().toStdString();
    const QRect frame = windowGeometry(popover);
    screenshot(QStringLiteral("popover"));
    EXPECT_GE(frame.top(), 12);
    EXPECT_LT(frame.top(), 60);
    EXPECT_LE(frame.left(), 640);
    EXPECT_GE(frame.right(), 640);
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return !appWindows(*app).contains(popover); }, 5000))
        << "Escape closes the popover";

    // A middle click opens the module in the window.
    host.callItem(cpu, QStringLiteral("SecondaryActivate"), {640, 12});
    EXPECT_TRUE(waitForFocusedTitle(QStringLiteral("CPU"))) << focusedWindowTitle().toStdString();

    // Memory off from the CPU item's menu: its item leaves the panel; on
    // again: it comes back.
    choose(cpu, QStringLiteral("Memory"));
    EXPECT_TRUE(waitUntil([&] { return !onBus(memory); }, 5000)) << "the Memory item is gone";
    EXPECT_FALSE(checked(cpu, QStringLiteral("Memory")));
    const int registrations = watcher.registered.size();
    choose(cpu, QStringLiteral("Memory"));
    EXPECT_TRUE(waitUntil([&] { return watcher.registered.size() > registrations; }, 5000));
    EXPECT_FALSE(trayItem(QStringLiteral("Memory")).isEmpty());
    EXPECT_TRUE(checked(cpu, QStringLiteral("Memory")));

    // Another style for CPU: the item draws itself anew and the menu ticks it.
    const auto styles = trayMenuEntry(cpu, QStringLiteral("CPU Style"));
    ASSERT_TRUE(styles && styles->children.size() >= 2);
    QString unchosen;
    for (const auto& style : styles->children) {
        if (style.properties.value(QStringLiteral("toggle-state")).toInt() != 1) {
            unchosen = style.properties.value(QStringLiteral("label")).toString();
        }
    }
    ASSERT_FALSE(unchosen.isEmpty());
    const auto icon = host.iconImages(cpu);
    choose(cpu, unchosen);
    EXPECT_TRUE(waitUntil([&] { return checked(cpu, unchosen); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return host.iconImages(cpu) != icon; }, 5000));

    // Paused: every item says so.
    choose(cpu, QStringLiteral("Pause Sampling"));
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const QString& item : {cpu, trayItem(QStringLiteral("Memory"))}) {
                if (!host.toolTip(item).text.endsWith(QStringLiteral(" paused"))) {
                    return false;
                }
            }
            return true;
        },
        5000))
        << host.toolTip(cpu).text.toStdString();
    EXPECT_TRUE(trayMenuEntry(cpu, QStringLiteral("Resume Sampling")).has_value());

    // Quit from the menu: the app ends cleanly.
    choose(cpu, QStringLiteral("Quit Quillmere"));
    ASSERT_TRUE(app->waitForExit());
    EXPECT_TRUE(app->exitedNormally());
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
}

// The tray decides how the items look, how their menu names shortcut keys
// and which window the popover is: GNOME's top bar draws a label beside each
// item and needs a popover that takes the keyboard (an ordinary window that
// belongs to no other one, as the window manager wants); Budgie names GNOME
// after itself but draws square items of its own, as LXQt's Qt panel does,
// and a popup closes as it should there. The app knows the tray by the
// program that runs its watcher; one it does not know is another tray,
// whatever the desktop is called.
TEST_F(TrayJourney, TheItemsTheirMenuAndThePopoverSuitTheDesktopsTray) {
    struct Case {
        const char* desktop;  // XDG_CURRENT_DESKTOP
        const char* panel;    // the watcher's program; empty: the journey's own
        bool labels;          // the value beside the picture
        const char* settingsKey;
        bool keyWindow;
    };
    const Case cases[] = {
        {"GNOME", "gnome-shell", true, "comma", true},
        {"Budgie:GNOME", "budgie-panel", false, "comma", false},
        {"LXQt", "lxqt-panel", false, ",", false},
        {"GNOME", "", false, "comma", false},
    };
    writeSettings("app.welcomeShown=true\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + " served by '" + c.panel + "'");
        panelTakesOver(QString::fromLatin1(c.panel));
        QProcessEnvironment session = environment();
        session.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromLatin1(c.desktop));
        auto app = std::make_unique<AppProcess>(QStringLiteral(QUILLMERE_APP_BINARY), QStringList(),
                                                session);
        ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
        const QString cpu = trayItem(QStringLiteral("CPU"));
        ASSERT_FALSE(cpu.isEmpty());

        EXPECT_EQ(
            !host.itemProperty(cpu, QStringLiteral("XAyatanaLabelGuide")).toString().isEmpty(),
            c.labels);
        const auto settings = trayMenuEntry(cpu, QString::fromUtf8("Settings\xE2\x80\xA6"));
        ASSERT_TRUE(settings.has_value());
        // Over the bus the key presses arrive as an argument still to unpack.
        const QVariant served = settings->properties.value(QStringLiteral("shortcut"));
        const auto shortcut = served.canConvert<QDBusArgument>()
                                  ? qdbus_cast<QList<QStringList>>(served.value<QDBusArgument>())
                                  : served.value<QList<QStringList>>();
        ASSERT_EQ(shortcut.size(), 1);
        EXPECT_EQ(shortcut[0].join(QLatin1Char('+')).toStdString(),
                  std::string("Control+") + c.settingsKey);

        const QString popover = clickForPopover(*app, cpu);
        ASSERT_FALSE(popover.isEmpty()) << app->log().toStdString();
        const QString properties =
            x11(QStringLiteral("xprop"),
                {QStringLiteral("-id"), popover, QStringLiteral("WM_TRANSIENT_FOR"),
                 QStringLiteral("_NET_WM_WINDOW_TYPE")});
        const bool overrideRedirect =
            x11(QStringLiteral("xwininfo"), {QStringLiteral("-id"), popover})
                .contains(QStringLiteral("Override Redirect State: yes"));
        EXPECT_EQ(!overrideRedirect, c.keyWindow) << "a popup bypasses the window manager";
        if (c.keyWindow) {
            EXPECT_TRUE(properties.contains(QStringLiteral("WM_TRANSIENT_FOR:  not found")))
                << properties.toStdString();
            EXPECT_TRUE(properties.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")))
                << properties.toStdString();
        }
        app->terminate();
        EXPECT_TRUE(app->waitForExit());
    }
}

}  // namespace
}  // namespace quillmere::acceptance
