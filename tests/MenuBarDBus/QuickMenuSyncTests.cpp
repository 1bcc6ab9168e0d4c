// The quick menu as the panels keep it: the status bar over the real D-Bus
// tray, its menu followed by clients that take changes the way the GNOME
// Shell extension and libdbusmenu (Xfce's panel) do. After every choice made
// in the menu, each panel's copy must be what the item serves.

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVariant>

#include <memory>
#include <optional>
#include <string>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "App/MenuBar/StatusBarController.h"
#include "App/MenuBar/SystemMenuBarLayout.h"
#include "tests/MenuBar/FakeRunningApplications.h"
#include "tests/MenuBarDBus/HostMenuClient.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/Support/FakePopoverHost.h"
#include "tests/Support/SchedulerHarness.h"
#include "tests/SupportQt/PrivateSessionBus.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {
namespace {

struct GnomePanelFixture {
    PrivateSessionBus bus;
    QDBusConnection watcherConnection = bus.connect(QStringLiteral("watcher"));
    TestWatcher watcher{watcherConnection};
    QDBusConnection panelConnection = bus.connect(QStringLiteral("panel"));
    TestHost panel{panelConnection};
    SchedulerHarness harness;
    ModuleModels models{harness.scheduler, harness.executor,
                        std::make_shared<FakeRunningApplications>()};
    std::shared_ptr<MenuBarSettings> settings =
        std::make_shared<MenuBarSettings>(std::make_shared<InMemoryUserDefaults>(), false);
    std::shared_ptr<SniStatusBarHost> tray = std::make_shared<SniStatusBarHost>(
        bus.address(), StatusItemPresentation::iconAndLabel, panelInkFor(PanelBackground::dark()));
    std::shared_ptr<StatusBarController> bar;
    QString cpuService;

    GnomePanelFixture() {
        StatusBarController::Dependencies dependencies{
            .statusBar = tray,
            .models = models,
            .settings = settings,
            .router = nullptr,
            .hasBattery = false,
            .palette = [] { return Theme::ChartPalette::monochrome; },
            .layout = std::make_shared<SystemMenuBarLayout>(nullptr, false),
            .clippingTiming = {std::chrono::milliseconds(500), std::chrono::seconds(2)},
            .autosave = true,
            .main = harness.executor,
            .popovers = {FakePopoverHost::factory(std::make_shared<FakePopoverHost::Record>()),
                         [](const PopoverContentRequest&) { return PopoverContentPtr(); }},
            .events = nullptr,
            .displayOptions = nullptr,
        };
        bar = StatusBarController::create(std::move(dependencies));
        bar->start();
        waitFor([&] {
            harness.executor->runUntilIdle();
            cpuService = watcher.firstRegistered([&](const QString& service) {
                return panel.itemProperty(service, QStringLiteral("Id")).toString() ==
                       QLatin1String("quillmere-cpu");
            });
            return !cpuService.isEmpty();
        });
    }
    ~GnomePanelFixture() { bar->stop(); }

    DBusMenuLayoutItem served() { return panel.layout(cpuService); }

    // The id of the entry with this label, searched depth first.
    static std::optional<int> idOf(const DBusMenuLayoutItem& node, const QString& label) {
        if (node.properties.value(QStringLiteral("label")).toString() == label) {
            return node.id;
        }
        for (const DBusMenuLayoutItem& child : node.children) {
            if (const auto found = idOf(child, label)) {
                return found;
            }
        }
        return std::nullopt;
    }

    // Clicks the entry as the panel would and waits until the item serves
    // a menu in which `shows` holds.
    bool choose(const QString& label, const std::function<bool(const DBusMenuLayoutItem&)>& shows) {
        const auto id = idOf(served(), label);
        if (!id) {
            return false;
        }
        const QDBusVariant none(QVariant(0));
        panel.callMenu(cpuService, QStringLiteral("Event"),
                       {*id, QStringLiteral("clicked"), QVariant::fromValue(none), 0u});
        return waitFor([&] {
            harness.executor->runUntilIdle();
            return shows(served());
        });
    }

    // Whether the entry with this label carries a check mark that is on.
    bool checked(const QString& label) {
        const DBusMenuLayoutItem menu = served();
        const auto id = idOf(menu, label);
        const QVariant state = panel
                                   .callMenu(cpuService, QStringLiteral("GetProperty"),
                                             {id.value_or(-1), QStringLiteral("toggle-state")})
                                   .arguments()
                                   .value(0);
        return state.value<QDBusVariant>().variant().toInt() == 1;
    }
};

// Where the panel's copy differs from the menu served, once everything in
// flight has arrived: a call on the panel's connection comes back after the
// signals the item sent before it.
QStringList staleLines(GnomePanelFixture& f, HostMenuClient& client) {
    f.served();
    waitFor([&] { return client.idle(); });
    return menuDifferences(client.copy(), f.served());
}

TEST(QuickMenuSyncTests, EachPanelsCopyOfTheMenuFollowsEveryChoiceMadeInIt) {
    GnomePanelFixture f;
    ASSERT_FALSE(f.cpuService.isEmpty());
    struct Panel {
        const char* name;
        std::unique_ptr<HostMenuClient> client;
    };
    Panel panels[] = {
        {"GNOME", std::make_unique<HostMenuClient>(f.panelConnection, f.cpuService,
                                                   MenuRules::gnomeExtension)},
        {"libdbusmenu",
         std::make_unique<HostMenuClient>(f.panelConnection, f.cpuService, MenuRules::libdbusmenu)},
    };
    for (Panel& panel : panels) {
        ASSERT_TRUE(panel.client->load()) << panel.name;
    }
    ASSERT_TRUE(GnomePanelFixture::idOf(f.served(), QStringLiteral("Pause Sampling")));
    for (Panel& panel : panels) {
        EXPECT_EQ(staleLines(f, *panel.client), QStringList()) << panel.name;
    }

    struct Step {
        const char* name;
        QString click;
        std::function<bool(GnomePanelFixture&)> done;
    };
    const auto labelled = [](const char* label) {
        return [label](GnomePanelFixture& f) {
            return GnomePanelFixture::idOf(f.served(), QString::fromUtf8(label)).has_value();
        };
    };
    const std::vector<Step> steps = {
        {"pause", QStringLiteral("Pause Sampling"), labelled("Resume Sampling")},
        {"resume", QStringLiteral("Resume Sampling"), labelled("Pause Sampling")},
        {"sparkline", QStringLiteral("Sparkline"),
         [](GnomePanelFixture& f) { return f.checked(QStringLiteral("Sparkline")); }},
        {"icon and value", QStringLiteral("Icon and Value"),
         [](GnomePanelFixture& f) { return f.checked(QStringLiteral("Icon and Value")); }},
        {"memory turned off", QStringLiteral("Memory"),
         [](GnomePanelFixture& f) { return !f.checked(QStringLiteral("Memory")); }},
        {"memory turned on", QStringLiteral("Memory"),
         [](GnomePanelFixture& f) { return f.checked(QStringLiteral("Memory")); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(f.choose(step.click, [&](const DBusMenuLayoutItem&) { return step.done(f); }));
        for (Panel& panel : panels) {
            EXPECT_EQ(staleLines(f, *panel.client), QStringList()) << panel.name;
            // Opening the menu again asks the item first; the copy stays true.
            panel.client->open();
            EXPECT_EQ(staleLines(f, *panel.client), QStringList()) << panel.name;
        }
    }
}

}  // namespace
}  // namespace quillmere::testing
