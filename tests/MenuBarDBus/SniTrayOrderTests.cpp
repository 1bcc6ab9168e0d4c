#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/SniStatusItem.h"
#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "App/MenuBar/TrayHostProfile.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/PrivateSessionBus.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {

// A panel's watcher that answers registrations only when told, so a test sees
// how many are outstanding at once, and that shows the items as a panel of
// its side does: each new one at its end, in the sequence it answered them.
// Like a panel, it reads an item's properties once it has taken it, unless
// told not to.
class PanelWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

public:
    PanelWatcher(QDBusConnection connection, TrayInsertion side, bool reads = true)
        : connection_(std::move(connection)), side_(side), reads_(reads) {
        connection_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                   QDBusConnection::ExportScriptableContents);
        connection_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    ~PanelWatcher() override {
        connection_.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        connection_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }

    // Answers the outstanding registration at `index` (the oldest first)
    // and shows its item.
    void answer(std::size_t index = 0) {
        const QDBusMessage call = take(index);
        const QString service = call.arguments().value(0).toString();
        if (side_ == TrayInsertion::append) {
            shown.append(service);
        } else {
            shown.prepend(service);
        }
        connection_.send(call.createReply());
        if (reads_) {
            read(service);
        }
    }
    void answerOne() { answer(0); }
    // Answers it with an error: `error` is a D-Bus error name.
    void fail(std::size_t index, const QString& error) {
        connection_.send(take(index).createErrorReply(error, QStringLiteral("test")));
    }
    // Reads the item's properties, as the panel does before it draws it.
    void read(const QString& service) { readItem(connection_, service); }
    QString serviceOf(std::size_t index) const {
        return outstanding.at(index).arguments().value(0).toString();
    }

    std::vector<QDBusMessage> outstanding;
    int mostOutstanding = 0;
    QStringList shown;  // services, left to right, including ones since gone

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& /*service*/) {
        setDelayedReply(true);
        outstanding.push_back(message());
        mostOutstanding = std::max(mostOutstanding, static_cast<int>(outstanding.size()));
    }

private:
    QDBusMessage take(std::size_t index) {
        const QDBusMessage call = outstanding.at(index);
        outstanding.erase(outstanding.begin() + static_cast<std::ptrdiff_t>(index));
        return call;
    }

    QDBusConnection connection_;
    TrayInsertion side_;
    bool reads_;
};

namespace {

const std::vector<std::string> modules{"cpu", "memory", "network", "battery", "sensors"};

// A tray of each side: GNOME Shell's extension puts new items first,
// lxqt-panel last.
class SniTrayOrderTests : public ::testing::TestWithParam<TrayHost> {
protected:
    SniTrayOrderTests() : panelConnection(bus.connect(QStringLiteral("panel"))) {}

    TrayInsertion side() const { return trayHostProfile(GetParam()).behaviour.insertion; }

    // The tray's program, as the app would read it from /proc.
    std::string program() const {
        return GetParam() == TrayHost::gnomeShell ? "/usr/bin/gnome-shell" : "/usr/bin/lxqt-panel";
    }

    void makeItems() {
        tray.emplace(bus.address(), StatusItemPresentation::squareValue, PanelInk{},
                     [this](quint32) { return WatcherProcess{program()}; });
        for (const std::string& id : modules) {
            items[id] = tray->addItem({id, id});
        }
    }

    SniStatusItemHost& item(const std::string& id) {
        return static_cast<SniStatusItemHost&>(*items.at(id));
    }

    // Whether the app holds every shown item on the panel in order, and none
    // is registering.
    bool settled() {
        const TrayItemOrder& order = tray->tray().order();
        std::vector<std::string> shown;
        for (const std::string& id : modules) {
            if (items.at(id)->isVisible()) {
                shown.push_back(id);
            }
        }
        return tray->tray().host() && order.outstanding().empty() && order.onTray() == shown;
    }

    // Answers registrations one at a time until every item is on the panel.
    void answerAll() {
        for (;;) {
            ASSERT_TRUE(waitFor([&] { return !panel->outstanding.empty() || settled(); }));
            if (panel->outstanding.empty()) {
                return;
            }
            panel->answerOne();
        }
    }

    // As from the quick menu: off, and on again once it has left the bus.
    void turnOffAndOn(const std::string& id) {
        item(id).setVisible(false);
        ASSERT_TRUE(waitFor([&] { return item(id).item().serviceName().isEmpty(); }));
        item(id).setVisible(true);
    }

    // The item of the registration at `index` of the panel's outstanding ones.
    std::string itemOf(std::size_t index) {
        for (const std::string& id : modules) {
            if (item(id).item().serviceName() == panel->serviceOf(index)) {
                return id;
            }
        }
        return {};
    }

    // Our items as the panel shows them: the services it took that are still
    // an item's own, by id.
    std::vector<std::string> shownOrder() {
        std::vector<std::string> order;
        for (const QString& service : panel->shown) {
            for (const auto& [id, host] : items) {
                if (host->isVisible() && item(id).item().serviceName() == service) {
                    order.push_back(id);
                }
            }
        }
        return order;
    }

    PrivateSessionBus bus;
    QDBusConnection panelConnection;
    std::optional<PanelWatcher> panel;
    std::optional<SniStatusBarHost> tray;
    std::map<std::string, std::unique_ptr<StatusItemHost>> items;
};

TEST_P(SniTrayOrderTests, ThePanelShowsTheItemsInOrderAtLaunchAfterOffAndOnAndAfterItRestarts) {
    panel.emplace(panelConnection, side());
    makeItems();
    answerAll();
    EXPECT_EQ(shownOrder(), modules);
    EXPECT_EQ(panel->mostOutstanding, 1);
    EXPECT_EQ(tray->tray().host(), GetParam());

    turnOffAndOn("memory");
    answerAll();
    EXPECT_EQ(shownOrder(), modules);
    EXPECT_EQ(panel->mostOutstanding, 1);

    // The panel restarts: a new watcher that knows none of ours.
    panel.reset();
    panel.emplace(panelConnection, side());
    ASSERT_TRUE(waitFor([&] { return !panel->outstanding.empty(); }));
    answerAll();
    EXPECT_EQ(shownOrder(), modules);
    EXPECT_EQ(panel->mostOutstanding, 1);
}

TEST_P(SniTrayOrderTests, ItemsWaitForAPanelThatStartsAfterThem) {
    makeItems();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tray->tray().host());
    panel.emplace(panelConnection, side());
    answerAll();
    EXPECT_EQ(shownOrder(), modules);
}

// GNOME's extension answers no registration until the shell has started;
// meanwhile the other items go, and the one whose call timed out is made
// again. A refusal keeps an item off only until the user turns it on again.
TEST_P(SniTrayOrderTests, ASlowPanelHoldsNoItemBackForLongAndATimedOutOrRefusedItemEndsUpOnIt) {
    panel.emplace(panelConnection, side());
    makeItems();
    tray->tray().setWaits(std::chrono::milliseconds(200), TrayItemOrder::readWait);
    // Tried again after a short wait here, not after the tray's 25 seconds.
    tray->tray().setRetryWaits(std::chrono::milliseconds(100), std::chrono::milliseconds(400));
    ASSERT_TRUE(waitFor([&] { return panel->outstanding.size() == 1; }));
    const std::string slow = itemOf(0);

    // The others come while the first waits for its answer.
    for (std::size_t others = 0; others + 1 < modules.size(); ++others) {
        ASSERT_TRUE(waitFor([&] { return panel->outstanding.size() == 2; })) << others;
        panel->answer(1);
    }
    // Its call times out, as QtDBus says after 25 s: it registers again after
    // a wait, and the items end up in order.
    panel->fail(0, QStringLiteral("org.freedesktop.DBus.Error.NoReply"));
    answerAll();
    EXPECT_EQ(shownOrder(), modules) << slow << " was slow";

    // Refused after it was turned off and on: off the panel...
    turnOffAndOn("cpu");
    ASSERT_TRUE(waitFor([&] { return !panel->outstanding.empty(); }));
    ASSERT_EQ(itemOf(0), "cpu");
    panel->fail(0, QStringLiteral("org.freedesktop.DBus.Error.Failed"));
    ASSERT_TRUE(waitFor([&] { return tray->tray().order().outstanding().empty(); }));
    EXPECT_TRUE(panel->outstanding.empty());
    std::vector<std::string> withoutCpu(modules.begin() + 1, modules.end());
    EXPECT_EQ(shownOrder(), withoutCpu);
    // ...until the user turns it on once more.
    turnOffAndOn("cpu");
    answerAll();
    EXPECT_EQ(shownOrder(), modules);
}

INSTANTIATE_TEST_SUITE_P(BothSides, SniTrayOrderTests,
                         ::testing::Values(TrayHost::lxqtPanel, TrayHost::gnomeShell),
                         [](const ::testing::TestParamInfo<TrayHost>& info) {
                             return info.param == TrayHost::lxqtPanel ? "Appending" : "Prepending";
                         });

// A panel that takes items within milliseconds of each other can lose some
// while it updates its own list (xfce4-panel): the next item registers only
// once the panel has read the last one, or after a short wait for a panel
// that never reads.
class SniTrayReadingTests : public ::testing::Test {
protected:
    SniTrayReadingTests() : panelConnection(bus.connect(QStringLiteral("panel"))) {}

    void makeItems() {
        tray.emplace(bus.address(), StatusItemPresentation::squareValue, PanelInk{}, [](quint32) {
            return WatcherProcess{"/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0"};
        });
        for (const std::string& id : modules) {
            items[id] = tray->addItem({id, id});
        }
    }

    int itemsOnTheBus() {
        int count = 0;
        for (const auto& [id, host] : items) {
            count += static_cast<SniStatusItemHost&>(*host).item().serviceName().isEmpty() ? 0 : 1;
        }
        return count;
    }

    PrivateSessionBus bus;
    QDBusConnection panelConnection;
    std::optional<PanelWatcher> panel;
    std::optional<SniStatusBarHost> tray;
    std::map<std::string, std::unique_ptr<StatusItemHost>> items;
};

TEST_F(SniTrayReadingTests, TheNextItemRegistersOnceThePanelHasReadTheLast) {
    panel.emplace(panelConnection, TrayInsertion::prepend, false);
    makeItems();
    ASSERT_TRUE(waitFor([&] { return panel->outstanding.size() == 1; }));
    const QString first = panel->serviceOf(0);
    panel->answerOne();
    ASSERT_TRUE(waitFor([&] { return tray->tray().order().onTray().size() == 1; }));
    // Everything the answer set off has run: no other item is on the bus.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(itemsOnTheBus(), 1);
    EXPECT_TRUE(panel->outstanding.empty());

    panel->read(first);
    EXPECT_TRUE(waitFor([&] { return panel->outstanding.size() == 1; }));
    EXPECT_EQ(itemsOnTheBus(), 2);
}

TEST_F(SniTrayReadingTests, APanelThatNeverReadsGetsEveryItemAfterAShortWait) {
    panel.emplace(panelConnection, TrayInsertion::prepend, false);
    makeItems();
    tray->tray().setWaits(TrayItemOrder::answerWait, std::chrono::milliseconds(100));
    for (std::size_t answered = 0; answered < modules.size(); ++answered) {
        ASSERT_TRUE(waitFor([&] { return panel->outstanding.size() == 1; })) << answered;
        panel->answerOne();
    }
    EXPECT_TRUE(waitFor([&] { return tray->tray().order().onTray().size() == modules.size(); }));
    EXPECT_EQ(panel->mostOutstanding, 1);
}

// Plasma sorts its tray by Category (ApplicationStatus, Communications,
// SystemServices, Hardware), then by Title; among equal Titles no order
// lasts. There every item is titled by the application and its module, and
// CPU, Memory and Network give the application's status, Battery and Sensors
// the state of hardware: sorted so, they stand in our order, each registered
// once, whatever the sequence. Its tool tip still names it. Another tray gets
// the items' own titles back.
TEST(SniTrayTitleTests, OnPlasmaEachItemIsTitledByTheAppAndItsModuleAndSortsInOrder) {
    PrivateSessionBus bus;
    QDBusConnection panelConnection = bus.connect(QStringLiteral("panel"));
    std::string program = "/usr/bin/kded5";
    std::optional<PanelWatcher> panel(std::in_place, panelConnection, TrayInsertion::prepend);
    SniStatusBarHost tray(bus.address(), StatusItemPresentation::squareValue, PanelInk{},
                          [&](quint32) { return WatcherProcess{program}; });
    const std::map<std::string, std::string> titles{{"cpu", "CPU"},
                                                    {"memory", "Memory"},
                                                    {"network", "Network"},
                                                    {"battery", "Battery"},
                                                    {"sensors", "Sensors"}};
    std::map<std::string, std::unique_ptr<StatusItemHost>> items;
    for (const std::string& id : modules) {
        items[id] = tray.addItem({id, titles.at(id)});
        items[id]->setAccessibilityLabel(titles.at(id) + " 42 percent");
    }
    TestHost host(bus.connect(QStringLiteral("host")));
    const auto serviceOf = [&](const std::string& id) {
        return static_cast<SniStatusItemHost&>(*items.at(id)).item().serviceName();
    };
    int registrations = 0;
    const auto allAnswered = [&] {
        for (;;) {
            if (!waitFor([&] {
                    return !panel->outstanding.empty() ||
                           tray.tray().order().onTray().size() == modules.size();
                })) {
                return false;
            }
            if (panel->outstanding.empty()) {
                return true;
            }
            panel->answerOne();
            ++registrations;
        }
    };
    ASSERT_TRUE(allAnswered());
    EXPECT_EQ(registrations, static_cast<int>(modules.size())) << "an item registered again";
    EXPECT_EQ(tray.tray().order().onTray(), modules);

    // Plasma's order: by Category, then by Title.
    const QStringList categoryOrder = {
        QStringLiteral("UnknownCategory"), QStringLiteral("ApplicationStatus"),
        QStringLiteral("Communications"), QStringLiteral("SystemServices"),
        QStringLiteral("Hardware")};
    struct Entry {
        qsizetype category;
        QString title;
        std::string id;
    };
    std::vector<Entry> shown;
    for (const std::string& id : modules) {
        const QString service = serviceOf(id);
        const QString category = host.itemProperty(service, QStringLiteral("Category")).toString();
        EXPECT_TRUE(categoryOrder.contains(category)) << id << ": " << category.toStdString();
        shown.push_back({categoryOrder.indexOf(category),
                         host.itemProperty(service, QStringLiteral("Title")).toString(), id});
    }
    std::sort(shown.begin(), shown.end(), [](const Entry& a, const Entry& b) {
        return a.category != b.category ? a.category < b.category
                                        : QString::localeAwareCompare(a.title, b.title) < 0;
    });
    std::vector<std::string> order;
    for (const Entry& entry : shown) {
        EXPECT_EQ(entry.title.toStdString(), "Quillmere " + titles.at(entry.id));
        order.push_back(entry.id);
    }
    EXPECT_EQ(order, modules);
    for (const std::string& id : modules) {
        const DBusToolTip tip = host.toolTip(serviceOf(id));
        EXPECT_EQ(tip.title.toStdString(), titles.at(id));
        EXPECT_EQ(tip.text.toStdString(), titles.at(id) + " 42 percent");
    }

    // Memory off and on: only Memory registers again, and sorts into place.
    items.at("memory")->setVisible(false);
    ASSERT_TRUE(waitFor([&] { return tray.tray().order().onTray().size() == modules.size() - 1; }));
    items.at("memory")->setVisible(true);
    registrations = 0;
    ASSERT_TRUE(waitFor([&] { return !panel->outstanding.empty(); }));
    ASSERT_TRUE(allAnswered());
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(tray.tray().order().onTray(), modules);

    // Another tray takes over: the items' own titles.
    panel.reset();
    program = "/usr/bin/lxqt-panel";
    panel.emplace(panelConnection, TrayInsertion::append);
    ASSERT_TRUE(waitFor([&] { return !panel->outstanding.empty(); }));
    ASSERT_TRUE(allAnswered());
    for (const std::string& id : modules) {
        EXPECT_EQ(
            host.itemProperty(serviceOf(id), QStringLiteral("Title")).toString().toStdString(),
            titles.at(id));
    }
}

// The tray watcher's process as the tray, Xfce's list and the panel's
// colours read it, here this test's own.
TEST(TrayWatcherProcessTests, AProcessIsReadAsItsExecutableCommandLineAndEnvironment) {
    const WatcherProcess own =
        TrayWatcherProcess::read(static_cast<quint32>(QCoreApplication::applicationPid()));
    EXPECT_EQ(own.program,
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toStdString());
    ASSERT_FALSE(own.commandLine.empty());
    EXPECT_EQ(QFileInfo(QString::fromStdString(own.commandLine.front())).fileName(),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    const char* path = std::getenv("PATH");
    EXPECT_EQ(own.variable("PATH"), path ? std::optional<std::string>(path) : std::nullopt);

    const WatcherProcess none = TrayWatcherProcess::read(0);
    EXPECT_EQ(none.program, "");
    EXPECT_TRUE(none.commandLine.empty());
    EXPECT_TRUE(none.environment.empty());
}

TEST(TrayWatcherProcessTests, AVariableIsTheLastSettingOfExactlyThatName) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::optional<std::string> theme;
    };
    for (const Case& c : {
             Case{"set", {"HOME=/home/ann", "GTK_THEME=Adwaita:dark"}, "Adwaita:dark"},
             Case{"set empty", {"GTK_THEME="}, ""},
             Case{"set twice", {"GTK_THEME=Adwaita", "GTK_THEME=Greybird"}, "Greybird"},
             Case{"a longer name only", {"GTK_THEME_VARIANT=dark", "XGTK_THEME=no"}, std::nullopt},
             Case{"a name without a value", {"GTK_THEME"}, std::nullopt},
             Case{"none", {}, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        WatcherProcess process;
        process.environment = c.environment;
        EXPECT_EQ(process.variable("GTK_THEME"), c.theme);
    }
}

}  // namespace
}  // namespace quillmere::testing

#include "SniTrayOrderTests.moc"
