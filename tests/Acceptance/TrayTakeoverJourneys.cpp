// A panel that starts after the app, or another that takes the tray over,
// is the tray the app serves from then on: its items' pictures, their menus'
// key names and the popover's kind of window follow it, without a restart;
// and a quit that waits for GNOME's tray to read the items' last changes
// opens nothing meanwhile. Each panel here is the journey's watcher run under
// the panel's program name, which is all the app goes by.

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/Acceptance/PointerDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::waitUntil;

class TrayTakeoverJourney : public PointerDesktop {
protected:
    // The CPU item as the panel now has it: registered anew since it took
    // over.
    QString cpuItem() {
        const QString cpu = trayItem(QStringLiteral("CPU"));
        EXPECT_FALSE(cpu.isEmpty()) << app->log().toStdString();
        return cpu;
    }

    // The Settings entry's shortcut as the panel reads it ("Control+comma").
    std::string settingsShortcut(const QString& item) {
        const auto settings = trayMenuEntry(item, QString::fromUtf8("Settings\xE2\x80\xA6"));
        if (!settings) {
            return "no Settings entry";
        }
        const QVariant served = settings->properties.value(QStringLiteral("shortcut"));
        const auto presses = served.canConvert<QDBusArgument>()
                                 ? qdbus_cast<QList<QStringList>>(served.value<QDBusArgument>())
                                 : served.value<QList<QStringList>>();
        return presses.size() == 1 ? presses[0].join(QLatin1Char('+')).toStdString()
                                   : "no shortcut";
    }

    bool drawsLabel(const QString& item) {
        return !host.itemProperty(item, QStringLiteral("XAyatanaLabelGuide")).toString().isEmpty();
    }

    // Whether the popover that a click on `item` opens is a popup (it passes
    // the window manager by) rather than a window that takes the keyboard.
    std::optional<bool> popoverIsPopup(const QString& item) {
        const auto windows = [&] {
            const QStringList ids =
                xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--pid"), QString::number(app->pid())})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return QSet<QString>(ids.begin(), ids.end());
        };
        const QSet<QString> before = windows();
        host.callItem(item, QStringLiteral("Activate"), {640, 12});
        QString popover;
        if (!waitUntil(
                [&] {
                    const QSet<QString> now = windows() - before;
                    popover = now.isEmpty() ? QString() : *now.begin();
                    return !popover.isEmpty();
                },
                5000)) {
            return std::nullopt;
        }
        QProcess info;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.display()));
        info.setProcessEnvironment(e);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), popover});
        info.waitForFinished(10000);
        const bool popup = QString::fromLocal8Bit(info.readAllStandardOutput())
                               .contains(QStringLiteral("Override Redirect State: yes"));
        key(QStringLiteral("Escape"));
        waitUntil([&] { return (windows() - before).isEmpty(); }, 5000);
        return popup;
    }

    std::unique_ptr<AppProcess> app;
};

// LXQt started without its desktop's name: at launch the watcher is one the
// app does not know, so it serves "another tray" (GTK's key names, square
// items, a popup); then lxqt-panel takes the watcher over, and later GNOME
// Shell's extension does.
TEST_F(TrayTakeoverJourney, TheItemsAndThePopoverFollowThePanelThatTakesTheTrayOver) {
    writeOwnSettings("");
    app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    QString cpu = cpuItem();
    ASSERT_FALSE(cpu.isEmpty());
    EXPECT_EQ(settingsShortcut(cpu), "Control+comma");
    EXPECT_FALSE(drawsLabel(cpu));

    panelTakesOver(QStringLiteral("lxqt-panel"));
    ASSERT_TRUE(app->waitForLog("(lxqt-panel)")) << app->log().toStdString();
    cpu = cpuItem();
    ASSERT_FALSE(cpu.isEmpty());
    EXPECT_EQ(settingsShortcut(cpu), "Control+,") << "lxqt-panel reads Qt's key names";
    EXPECT_FALSE(drawsLabel(cpu));
    EXPECT_EQ(popoverIsPopup(cpu), true);

    panelTakesOver(QStringLiteral("gnome-shell"));
    ASSERT_TRUE(app->waitForLog("(GNOME Shell)")) << app->log().toStdString();
    cpu = cpuItem();
    ASSERT_FALSE(cpu.isEmpty());
    EXPECT_EQ(settingsShortcut(cpu), "Control+comma");
    EXPECT_TRUE(drawsLabel(cpu)) << "GNOME's top bar shows the value beside the picture";
    EXPECT_EQ(popoverIsPopup(cpu), false) << "GNOME's top bar needs a window that takes the keys";
    screenshot(QStringLiteral("gnome-shell"));

    app->terminate();
    EXPECT_TRUE(app->waitForExit());
}

// At quit the items stay on the bus a moment for GNOME's tray, which reads an
// item after its last change, and the app answers the bus meanwhile. A second
// launch then (a person starting it again as a logout ends it) finds it
// going: the quit goes on, and no window opens and nothing starts sampling.
TEST_F(TrayTakeoverJourney, AnActivationWhileTheAppQuitsOpensNothing) {
    panelTakesOver(QStringLiteral("gnome-shell"));
    writeOwnSettings("");
    app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    ASSERT_TRUE(app->waitForLog("(GNOME Shell)")) << app->log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return watcher.registered.size() >= 3; }, 15000))
        << app->log().toStdString();

    // What a second launch sends, again and again from the SIGTERM on until
    // the app has gone, so that some of them reach it while it quits.
    QDBusConnection secondLaunch = sessionBus.connect(QStringLiteral("second-launch"));
    QDBusMessage activate = QDBusMessage::createMethodCall(
        QStringLiteral("com.kestrova.quillmere"), QStringLiteral("/com/kestrova/quillmere"),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate << QVariantMap();
    int sent = 0;
    QTimer activations;
    QObject::connect(&activations, &QTimer::timeout, [&] {
        secondLaunch.asyncCall(activate, 2000);
        ++sent;
    });
    app->terminate();
    secondLaunch.asyncCall(activate, 2000);
    activations.start(5);
    ASSERT_TRUE(app->waitForExit(15000));
    activations.stop();
    EXPECT_GT(sent, 0);
    EXPECT_TRUE(app->exitedNormally());
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();

    const QByteArray log = app->log();
    const qsizetype quitting = log.indexOf("[com.kestrova.quillmere:lifecycle] Quitting");
    ASSERT_GE(quitting, 0) << log.toStdString();
    const QString afterQuitting = QString::fromUtf8(log.mid(quitting));
    for (const char* opening :
         {"Window opened", "Window sampling", "Welcome opened", "item visible: subscribing"}) {
        EXPECT_FALSE(afterQuitting.contains(QLatin1String(opening)))
            << opening << " after quitting began:\n"
            << afterQuitting.toStdString();
    }
}

}  // namespace
}  // namespace quillmere::acceptance
