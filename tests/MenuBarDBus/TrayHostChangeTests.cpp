// A panel that starts after the app, or another that takes the tray's watcher
// over, is the tray the app serves from then on: the items' pictures and
// their menus' key names follow it.

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>

#include <memory>
#include <optional>
#include <string>

#include "App/MenuBar/PanelInk.h"
#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/Models/MenuBarModule.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/PrivateSessionBus.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {
namespace {

class QuietEvents final : public StatusItemHost::Events {
public:
    void clicked(const StatusItemClick&) override {}
    void visibilityChanged(bool) override {}
    void appearanceChanged() override { ++redraws; }
    TrayMenu menu(bool) override {
        TrayMenu menu;
        TrayMenuEntry settings;
        settings.id = "settings";
        settings.title = "Settings\xE2\x80\xA6";
        settings.keyEquivalent = ",";
        menu.entries.push_back(settings);
        return menu;
    }
    bool openWindowAction() override { return true; }
    bool showMenuAction() override { return true; }

    int redraws = 0;
};

class TrayHostChangeTests : public ::testing::Test {
protected:
    TrayHostChangeTests()
        : host(bus.connect(QStringLiteral("host"))),
          // Started without XDG_CURRENT_DESKTOP and before any panel: the
          // desktop names no tray, and there is no watcher to read.
          bar(
              bus.address(), StatusItemPresentation::squareValue,
              panelInkFor(PanelBackground::light()),
              [this](quint32) { return WatcherProcess{program}; }, TrayHost::other, current) {
        made = bar.addItem({"cpu", "CPU"});
        item().setEvents(events);
        item().setRenderer(rendererSpec(MenuBarModule::cpu), ItemStyle::glyphValue);
        item().setVisible(true);
    }

    SniStatusItemHost& item() { return static_cast<SniStatusItemHost&>(*made); }

    // A panel running `executable` takes the watcher's name (the one before
    // it, if any, leaves the bus first), and the item registers with it as
    // the tray `served`.
    void panelStarts(const std::string& executable, const QString& connectionName,
                     TrayHost served) {
        watcher.reset();
        program = executable;
        watcher.emplace(bus.connect(connectionName));
        ASSERT_TRUE(waitFor([&] {
            return bar.tray().host() == served && current->get() == served &&
                   item().item().isRegistered() && bar.tray().order().outstanding().empty() &&
                   watcher->registered.contains(item().item().serviceName());
        }));
    }

    // The Settings entry's shortcut as the tray reads it ("Control+comma").
    QString settingsShortcut() {
        const DBusMenuLayoutItem root = host.layout(item().item().serviceName());
        if (root.children.size() != 1) {
            return QStringLiteral("no Settings entry");
        }
        const QVariant served = root.children.front().properties.value(QStringLiteral("shortcut"));
        const auto presses = served.canConvert<QDBusArgument>()
                                 ? qdbus_cast<QList<QStringList>>(served.value<QDBusArgument>())
                                 : served.value<QList<QStringList>>();
        return presses.size() == 1 ? presses.front().join(QLatin1Char('+'))
                                   : QStringLiteral("no shortcut");
    }

    // The label's guide as the tray reads it; none where the item offers no
    // label (a tray may draw even an empty one instead of the picture).
    std::optional<QString> labelGuide() {
        const QVariant guide =
            host.itemProperty(item().item().serviceName(), QStringLiteral("XAyatanaLabelGuide"));
        if (host.lastError == QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty")) {
            return std::nullopt;
        }
        EXPECT_TRUE(host.lastError.isEmpty()) << host.lastError.toStdString();
        return guide.toString();
    }

    PrivateSessionBus bus;
    TestHost host;
    std::string program;
    std::shared_ptr<CurrentTrayHost> current = std::make_shared<CurrentTrayHost>(TrayHost::other);
    SniStatusBarHost bar;
    std::shared_ptr<QuietEvents> events = std::make_shared<QuietEvents>();
    std::unique_ptr<StatusItemHost> made;
    std::optional<TestWatcher> watcher;
};

TEST_F(TrayHostChangeTests, TheItemsFollowThePanelThatServesTheWatcher) {
    // lxqt-panel reads Qt's key names.
    panelStarts("/usr/bin/lxqt-panel", QStringLiteral("lxqt"), TrayHost::lxqtPanel);
    EXPECT_EQ(settingsShortcut(), QStringLiteral("Control+,"));
    EXPECT_EQ(bar.presentation(), StatusItemPresentation::squareValue);

    // GNOME Shell draws a label beside the picture and reads keysym names.
    const int redrawsBefore = events->redraws;
    panelStarts("/usr/bin/gnome-shell", QStringLiteral("gnome"), TrayHost::gnomeShell);
    EXPECT_EQ(bar.presentation(), StatusItemPresentation::iconAndLabel);
    EXPECT_GT(events->redraws, redrawsBefore);
    EXPECT_FALSE(labelGuide().value_or(QString()).isEmpty());
    EXPECT_EQ(settingsShortcut(), QStringLiteral("Control+comma"));

    // A program read but not known is another tray, not the desktop's.
    panelStarts("/usr/bin/snixembed", QStringLiteral("snixembed"), TrayHost::other);
    EXPECT_EQ(bar.presentation(), StatusItemPresentation::squareValue);
    EXPECT_EQ(labelGuide(), std::nullopt);
}

}  // namespace
}  // namespace quillmere::testing
