#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/SniStatusItem.h"
#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/PrivateSessionBus.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {

// A panel's watcher that answers registrations only when told, so a test sees
// how many are outstanding at once, and that shows the items as a panel of
// its side does: each new one at its end, in the sequence it answered them.
class PanelWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

public:
    PanelWatcher(QDBusConnection connection, TrayInsertion side)
        : connection_(std::move(connection)), side_(side) {
        connection_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                   QDBusConnection::ExportScriptableContents);
        connection_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    ~PanelWatcher() override {
        connection_.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        connection_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }

    // Answers the oldest outstanding registration and shows its item.
    void answerOne() {
        const QDBusMessage call = outstanding.front();
        outstanding.erase(outstanding.begin());
        const QString service = call.arguments().value(0).toString();
        if (side_ == TrayInsertion::append) {
            shown.append(service);
        } else {
            shown.prepend(service);
        }
        connection_.send(call.createReply());
    }

    std::vector<QDBusMessage> outstanding;
    int mostOutstanding = 0;
    QStringList shown;  // services, left to right, including ones since gone

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) {
        setDelayedReply(true);
        outstanding.push_back(message());
        mostOutstanding = std::max(mostOutstanding, static_cast<int>(outstanding.size()));
    }

private:
    QDBusConnection connection_;
    TrayInsertion side_;
};

namespace {

const std::vector<std::string> modules{"cpu", "memory", "network", "battery", "sensors"};

class SniTrayOrderTests : public ::testing::TestWithParam<TrayInsertion> {
protected:
    SniTrayOrderTests() : panelConnection(bus.connect(QStringLiteral("panel"))) {}

    // The tray's program, as the app would read it from /proc.
    std::string program() const {
        return GetParam() == TrayInsertion::prepend
                   ? "/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0"
                   : "/usr/bin/lxqt-panel";
    }

    void makeItems() {
        tray.emplace(bus.address(), StatusItemPresentation::squareValue, Qt::black,
                     [this](quint32) { return program(); });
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
        return tray->tray().side() && !order.outstanding() && order.onTray() == shown;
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
    panel.emplace(panelConnection, GetParam());
    makeItems();
    answerAll();
    EXPECT_EQ(shownOrder(), modules);
    EXPECT_EQ(panel->mostOutstanding, 1);
    ASSERT_TRUE(tray->tray().side());
    EXPECT_EQ(*tray->tray().side(), GetParam());

    // Memory off and on, as from the quick menu.
    item("memory").setVisible(false);
    ASSERT_TRUE(waitFor([&] { return item("memory").item().serviceName().isEmpty(); }));
    item("memory").setVisible(true);
    answerAll();
    EXPECT_EQ(shownOrder(), modules);
    EXPECT_EQ(panel->mostOutstanding, 1);

    // The panel restarts: a new watcher that knows none of ours.
    panel.reset();
    panel.emplace(panelConnection, GetParam());
    ASSERT_TRUE(waitFor([&] { return !panel->outstanding.empty(); }));
    answerAll();
    EXPECT_EQ(shownOrder(), modules);
    EXPECT_EQ(panel->mostOutstanding, 1);
}

TEST_P(SniTrayOrderTests, ItemsWaitForAPanelThatStartsAfterThem) {
    makeItems();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tray->tray().side());
    panel.emplace(panelConnection, GetParam());
    answerAll();
    EXPECT_EQ(shownOrder(), modules);
}

INSTANTIATE_TEST_SUITE_P(BothSides, SniTrayOrderTests,
                         ::testing::Values(TrayInsertion::append, TrayInsertion::prepend),
                         [](const ::testing::TestParamInfo<TrayInsertion>& info) {
                             return info.param == TrayInsertion::append ? "Appending"
                                                                        : "Prepending";
                         });

TEST(SniTrayProgramTests, TheProgramOfAProcessIsItsExecutable) {
    EXPECT_EQ(SniTray::programOf(static_cast<quint32>(QCoreApplication::applicationPid())),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toStdString());
    EXPECT_EQ(SniTray::programOf(0), "");
}

}  // namespace
}  // namespace quillmere::testing

#include "SniTrayOrderTests.moc"
