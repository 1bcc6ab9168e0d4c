// A panel that starts after the app, or another that takes the tray over,
// is the tray the app serves from then on: its items' pictures, their menus'
// key names and the popover's kind of window follow it, without a restart.
// Each panel here is the journey's watcher run under the panel's program
// name, which is all the app goes by.

#include <QDBusArgument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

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

}  // namespace
}  // namespace quillmere::acceptance
