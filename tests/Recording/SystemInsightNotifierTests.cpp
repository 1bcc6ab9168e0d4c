#include <gtest/gtest.h>

// Before Qt, whose "emit" macro would rewrite a member of the same name.
#include "Platform/RecordingSinks.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>
#include <QVariantMap>

#include <optional>
#include <string>
#include <vector>

#include "App/Recording/Qt/SystemInsightNotifier.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere {
namespace {

using testing::PrivateSessionBus;

constexpr int busWait = 5000;  // milliseconds; bus I/O only, never timing logic

// A notification server of our own on the private bus: it records every
// Notify call and hands out ids as a real server does. While `holdsReplies`,
// it keeps its answers to Notify until the test releases them, as a busy
// server answers late.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString appName;
        uint replacesID = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0;
    };

    explicit FakeNotificationServer(QDBusConnection connection) : connection_(connection) {
        connection_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                   QDBusConnection::ExportAllSlots);
        registered = connection_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    void emitSignal(const QString& name, const QList<QVariant>& arguments) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(arguments);
        connection_.send(signal);
    }

    // Sends the answers held so far, in the order asked.
    void releaseReplies() {
        for (const auto& [call, id] : held_) {
            connection_.send(call.createReply(QVariant::fromValue(id)));
        }
        held_.clear();
    }
    // Answers the calls held so far with an error instead.
    void refuseHeld() {
        for (const auto& held : held_) {
            connection_.send(held.first.createErrorReply(QDBusError::Failed,
                                                         QStringLiteral("Too many notifications")));
        }
        held_.clear();
    }

    bool registered = false;
    bool holdsReplies = false;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    std::vector<Call> calls;
    uint nextID = 40;

public slots:
    QStringList GetCapabilities() { return capabilities; }

    uint Notify(const QString& appName, uint replacesID, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout) {
        const uint id = replacesID != 0 ? replacesID : ++nextID;
        calls.push_back(
            {appName, replacesID, icon, summary, body, actions, hints, expireTimeout, id});
        if (holdsReplies) {
            setDelayedReply(true);
            held_.emplace_back(message(), id);
        }
        return id;
    }

private:
    QDBusConnection connection_;
    std::vector<std::pair<QDBusMessage, uint>> held_;
};

// What the server was asked to show, in order.
std::string summaries(const FakeNotificationServer& server) {
    QStringList shown;
    for (const FakeNotificationServer::Call& call : server.calls) {
        shown << call.summary;
    }
    return shown.join(QStringLiteral(" | ")).toStdString();
}

// Calls `method` of `service` from `from` and runs the event loop until the
// answer has been handled. A peer's messages reach the app in the order the
// peer sent them and Qt hands them on in that order, so by then the app has
// handled every signal and answer that peer sent before this one.
void roundTrip(const QDBusConnection& from, const QString& service, const QString& path,
               const QString& interface, const QString& method) {
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    QDBusPendingCallWatcher watcher(from.asyncCall(call, busWait));
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished,
                     [&answered] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, busWait + 2000));
    EXPECT_FALSE(watcher.isError()) << watcher.error().message().toStdString();
}

// Everything the notification server sent so far has reached the notifier.
void heardFromServer(const QDBusConnection& app) {
    roundTrip(app, QStringLiteral("org.freedesktop.Notifications"),
              QStringLiteral("/org/freedesktop/Notifications"),
              QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
}

// Everything the bus itself sent so far (a name's new owner) has reached
// the notifier.
void heardFromBus(const QDBusConnection& app) {
    roundTrip(app, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
}

Finding finding(FindingKind kind) {
    Finding f;
    f.id.kind = kind;
    f.severity = StatusLevel::high;
    f.evidence = FindingEvidence::pressure(MemoryPressureLevel::critical);
    return f;
}

Finding batteryAlert(double charge) {
    AlertRule rule;
    rule.kind = AlertRule::Kind::batteryBelow;
    rule.threshold = 0.1;
    Finding f = finding(FindingKind::batteryAlert);
    f.evidence = FindingEvidence::alert(rule, charge);
    return f;
}

std::optional<bool> authorise(SystemInsightNotifier& notifier) {
    std::optional<bool> answer;
    int answers = 0;
    notifier.requestAuthorization([&](bool granted) {
        answer = granted;
        ++answers;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, busWait + 2000));
    QTest::qWait(10);  // a second answer would have arrived by now
    EXPECT_LE(answers, 1);
    return answer;
}

class SystemInsightNotifierTests : public ::testing::Test {
protected:
    PrivateSessionBus bus;
    QDBusConnection app = bus.connect(QStringLiteral("app"));
    QDBusConnection serverConnection = bus.connect(QStringLiteral("server"));
};

TEST_F(SystemInsightNotifierTests, AuthorisedWhenAServerAnswers) {
    FakeNotificationServer server(serverConnection);
    ASSERT_TRUE(server.registered);
    SystemInsightNotifier notifier(app);
    EXPECT_EQ(authorise(notifier), true);
}

TEST_F(SystemInsightNotifierTests, RefusedAndLoggedWithoutAServer) {
    LogCapture log;
    SystemInsightNotifier notifier(app);
    EXPECT_EQ(authorise(notifier), false);
    EXPECT_TRUE(log.contains(
        LogLevel::error,
        "Notification permission failed: org.freedesktop.DBus.Error.ServiceUnknown: "
        "The name org.freedesktop.Notifications was not provided by any .service files"))
        << ::testing::PrintToString(log.messages("insights"));
}

TEST_F(SystemInsightNotifierTests, RefusedWithoutABus) {
    LogCapture log;
    QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"));
    {
        SystemInsightNotifier notifier(nowhere);
        EXPECT_EQ(authorise(notifier), false);
        // Posting without a bus neither throws nor blocks.
        notifier.post(finding(FindingKind::throttling));
        QTest::qWait(10);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    const auto messages = log.messages("insights");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().rfind("Notification permission failed: ", 0), 0u)
        << messages.front();
}

TEST_F(SystemInsightNotifierTests, PostsOneReplaceableNotificationPerKind) {
    FakeNotificationServer server(serverConnection);
    SystemInsightNotifier notifier(app);
    ASSERT_EQ(authorise(notifier), true);

    notifier.post(batteryAlert(0.084));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 1; }, busWait));
    const FakeNotificationServer::Call first = server.calls[0];
    EXPECT_EQ(first.appName, "Quillmere");
    EXPECT_EQ(first.replacesID, 0u);
    EXPECT_EQ(first.summary, "Battery at 8%");
    EXPECT_EQ(first.body, "Connect your computer to power.");
    EXPECT_EQ(first.actions, (QStringList{QStringLiteral("default"), QString()}));
    EXPECT_EQ(first.hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(first.expireTimeout, -1);

    heardFromServer(app);
    notifier.post(batteryAlert(0.05));
    notifier.post(finding(FindingKind::throttling));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 3; }, busWait));
    EXPECT_EQ(server.calls[1].replacesID, first.id);
    EXPECT_EQ(server.calls[1].summary, "Battery at 5%");
    EXPECT_EQ(server.calls[2].replacesID, 0u);
    EXPECT_EQ(server.calls[2].summary, "Your computer is throttling");

    // A notification the user dismissed is not replaced but shown anew.
    server.emitSignal(QStringLiteral("NotificationClosed"),
                      {QVariant::fromValue(first.id), QVariant::fromValue(2u)});
    heardFromServer(app);
    notifier.post(batteryAlert(0.04));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 4; }, busWait));
    EXPECT_EQ(server.calls[3].replacesID, 0u);
}

// A server that answers late: a later notification of the kind waits for
// the id of the one before, or it would show beside it.
TEST_F(SystemInsightNotifierTests, ALaterNotificationOfAKindWaitsForTheServersAnswer) {
    FakeNotificationServer server(serverConnection);
    SystemInsightNotifier notifier(app);
    ASSERT_EQ(authorise(notifier), true);
    server.holdsReplies = true;

    notifier.post(batteryAlert(0.084));
    // Both replaced by the last before the server answers the first.
    notifier.post(batteryAlert(0.07));
    notifier.post(batteryAlert(0.05));
    notifier.post(finding(FindingKind::throttling));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() >= 2; }, busWait));
    // Whatever the app sent before this call has reached the server.
    heardFromServer(app);
    ASSERT_EQ(summaries(server), "Battery at 8% | Your computer is throttling");
    EXPECT_EQ(server.calls[1].replacesID, 0u);

    server.releaseReplies();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 3; }, busWait));
    EXPECT_EQ(server.calls[2].summary, "Battery at 5%");
    EXPECT_EQ(server.calls[2].replacesID, server.calls[0].id);

    // Answered at last, the kind is sent at once again.
    server.holdsReplies = false;
    server.releaseReplies();
    heardFromServer(app);
    notifier.post(batteryAlert(0.04));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 4; }, busWait));
    EXPECT_EQ(server.calls[3].replacesID, server.calls[0].id);
}

// A notification the server refused leaves no id to replace; the one
// waiting for its answer is still sent.
TEST_F(SystemInsightNotifierTests, ANotificationWaitingForAFailedOneIsShownAnew) {
    FakeNotificationServer server(serverConnection);
    SystemInsightNotifier notifier(app);
    ASSERT_EQ(authorise(notifier), true);
    server.holdsReplies = true;
    notifier.post(batteryAlert(0.084));
    notifier.post(batteryAlert(0.05));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls.empty(); }, busWait));
    heardFromServer(app);
    ASSERT_EQ(summaries(server), "Battery at 8%");

    server.holdsReplies = false;
    server.refuseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 2; }, busWait));
    EXPECT_EQ(server.calls[1].summary, "Battery at 5%");
    EXPECT_EQ(server.calls[1].replacesID, 0u);
}

// The desktop finds the app's icon and entry by the names the install
// gives them: the desktop entry's file name and its Icon key.
TEST_F(SystemInsightNotifierTests, NamesTheInstalledIconAndDesktopEntry) {
    const QDir packaging(QStringLiteral(QUILLMERE_PACKAGING_DIR));
    const QStringList entries = packaging.entryList({QStringLiteral("*.desktop.in")}, QDir::Files);
    ASSERT_EQ(entries.size(), 1) << packaging.path().toStdString();
    const QString entryID = entries.front().chopped(QStringLiteral(".desktop.in").size());
    QFile entry(packaging.filePath(entries.front()));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QString iconName;
    for (const QByteArray& line : entry.readAll().split('\n')) {
        if (line.startsWith("Icon=")) {
            iconName = QString::fromUtf8(line.mid(5)).trimmed();
        }
    }
    ASSERT_TRUE(packaging.exists(iconName + QStringLiteral(".svg"))) << iconName.toStdString();

    FakeNotificationServer server(serverConnection);
    SystemInsightNotifier notifier(app);
    notifier.post(finding(FindingKind::memoryPressure));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 1; }, busWait));
    EXPECT_EQ(server.calls[0].icon, iconName);
    EXPECT_EQ(server.calls[0].hints.value(QStringLiteral("desktop-entry")).toString(), entryID);
}

TEST_F(SystemInsightNotifierTests, OffersNoClickActionToAServerWithoutActions) {
    FakeNotificationServer server(serverConnection);
    server.capabilities = {QStringLiteral("body")};
    SystemInsightNotifier notifier(app);
    // Posting without asking first learns the capabilities on the way.
    notifier.post(finding(FindingKind::memoryPressure));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 1; }, busWait));
    EXPECT_TRUE(server.calls[0].actions.isEmpty());
    EXPECT_EQ(server.calls[0].summary, "Memory pressure is high");
}

TEST_F(SystemInsightNotifierTests, OpensOnlyForTheServersClickOnOurNotification) {
    FakeNotificationServer server(serverConnection);
    QDBusConnection spoofer = bus.connect(QStringLiteral("spoofer"));
    SystemInsightNotifier notifier(app);
    ASSERT_EQ(authorise(notifier), true);
    notifier.post(finding(FindingKind::throttling));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 1; }, busWait));
    heardFromServer(app);  // the id is known
    const uint ours = server.calls[0].id;

    // A click before anyone set onOpen only completes.
    server.emitSignal(QStringLiteral("ActionInvoked"),
                      {QVariant::fromValue(ours), QStringLiteral("default")});
    heardFromServer(app);

    int opened = 0;
    notifier.onOpen = [&] { ++opened; };

    // Another peer claims the click, broadcast and sent straight to the app.
    for (const bool targeted : {false, true}) {
        QDBusMessage spoof =
            targeted ? QDBusMessage::createTargetedSignal(
                           app.baseService(), QStringLiteral("/org/freedesktop/Notifications"),
                           QStringLiteral("org.freedesktop.Notifications"),
                           QStringLiteral("ActionInvoked"))
                     : QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                  QStringLiteral("org.freedesktop.Notifications"),
                                                  QStringLiteral("ActionInvoked"));
        spoof << ours << QStringLiteral("default");
        ASSERT_TRUE(spoofer.send(spoof));
    }
    // The server's clicks on ids that are not ours (another app's) and on
    // an action we never offered.
    server.emitSignal(QStringLiteral("ActionInvoked"),
                      {QVariant::fromValue(ours + 100), QStringLiteral("default")});
    server.emitSignal(QStringLiteral("ActionInvoked"),
                      {QVariant::fromValue(ours), QStringLiteral("snooze")});
    // The spoofer's messages have passed the daemon once this round trip is
    // answered, so they reach the app before the real click below.
    spoofer.interface()->serviceOwner(QStringLiteral("org.freedesktop.Notifications"));

    server.emitSignal(QStringLiteral("ActionInvoked"),
                      {QVariant::fromValue(ours), QStringLiteral("default")});
    heardFromServer(app);
    EXPECT_EQ(opened, 1);

    // Once closed, the id is no longer ours.
    server.emitSignal(QStringLiteral("NotificationClosed"),
                      {QVariant::fromValue(ours), QVariant::fromValue(2u)});
    server.emitSignal(QStringLiteral("ActionInvoked"),
                      {QVariant::fromValue(ours), QStringLiteral("default")});
    heardFromServer(app);
    EXPECT_EQ(opened, 1);
}

TEST_F(SystemInsightNotifierTests, ANewServerStartsWithNoneOfOurIds) {
    std::optional<FakeNotificationServer> server;
    server.emplace(serverConnection);
    SystemInsightNotifier notifier(app);
    ASSERT_EQ(authorise(notifier), true);
    notifier.post(finding(FindingKind::throttling));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->calls.size() == 1; }, busWait));
    heardFromServer(app);  // the id is known

    // The old server goes; another takes the name.
    serverConnection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    server.reset();
    QDBusConnection second = bus.connect(QStringLiteral("second-server"));
    FakeNotificationServer replacement(second);
    ASSERT_TRUE(replacement.registered);
    heardFromBus(app);

    notifier.post(finding(FindingKind::throttling));
    ASSERT_TRUE(QTest::qWaitFor([&] { return replacement.calls.size() == 1; }, busWait));
    EXPECT_EQ(replacement.calls[0].replacesID, 0u);
}

}  // namespace
}  // namespace quillmere

#include "SystemInsightNotifierTests.moc"
