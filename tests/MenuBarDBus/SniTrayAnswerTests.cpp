// What the app makes of a tray's answers beyond a plain yes: a refusal, a
// watcher that never answers, and a host's reading of an item.

#include <gtest/gtest.h>

// Before Qt's headers, whose `emit` would rename a function of it.
#include "Platform/RecordingSinks.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/PanelInk.h"
#include "App/MenuBar/Qt/SniStatusItem.h"
#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "tests/MenuBarDBus/TrayTestPeers.h"
#include "tests/SupportQt/PrivateSessionBus.h"
#include "tests/SupportQt/QtPrinters.h"

namespace quillmere::testing {

// A watcher that answers every registration with the error it is given, or
// takes it without a word when given none; told to, it accepts them.
class AnsweringWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

public:
    explicit AnsweringWatcher(QDBusConnection connection) : connection_(std::move(connection)) {
        connection_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                   QDBusConnection::ExportScriptableContents);
        connection_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    ~AnsweringWatcher() override {
        connection_.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        connection_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }

    QString errorName;  // empty: silence
    QString errorMessage;
    bool accepts = false;
    int registrations = 0;

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& /*service*/) {
        ++registrations;
        if (accepts) {
            return;
        }
        setDelayedReply(true);
        if (!errorName.isEmpty()) {
            connection_.send(message().createErrorReply(errorName, errorMessage));
        }
    }

private:
    QDBusConnection connection_;
};

namespace {

using std::chrono::milliseconds;

bool containsText(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

class SniTrayAnswerTests : public ::testing::Test {
protected:
    SniTrayAnswerTests() : watcher(bus.connect(QStringLiteral("watcher"))) {}

    PrivateSessionBus bus;
    AnsweringWatcher watcher;
    LogCapture log;
};

TEST_F(SniTrayAnswerTests, ARefusalSaysTheTrayRefusedTheItemAndWithWhat) {
    watcher.errorName = QStringLiteral("org.example.Tray.Error.Full");
    watcher.errorMessage = QStringLiteral("no room for more items");
    SniStatusItem item(bus.address(), QStringLiteral("cpu"));
    std::vector<TrayAnswer> answers;
    item.onRegistration = [&](TrayAnswer answer) { answers.push_back(answer); };
    item.setVisible(true);
    ASSERT_TRUE(waitFor([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<TrayAnswer>{TrayAnswer::refused});
    const std::vector<std::string> lines = log.messages("status-item");
    EXPECT_TRUE(containsText(lines,
                             "quillmere-cpu item: the tray refused it: "
                             "org.example.Tray.Error.Full (no room for more items)"))
        << ::testing::PrintToString(lines);
    EXPECT_FALSE(containsText(lines, "no tray watcher"));
}

// A watcher that takes every registration and answers none (the bus's
// timeout, here given at once): the items try again less and less often,
// and the app says so once, and once more when the tray takes them at last.
TEST_F(SniTrayAnswerTests, ASilentTrayIsWarnedAboutOnceAndTheLateSuccessIsNoted) {
    watcher.errorName = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
    SniStatusBarHost bar(bus.address(), StatusItemPresentation::squareValue,
                         panelInkFor(PanelBackground::light()),
                         [](quint32) { return WatcherProcess{"/usr/bin/lxqt-panel"}; });
    bar.tray().setWaits(milliseconds(50), milliseconds(50));
    bar.tray().setRetryWaits(milliseconds(20), milliseconds(160));
    std::vector<std::unique_ptr<StatusItemHost>> items;
    for (const char* id : {"cpu", "memory"}) {
        items.push_back(bar.addItem({id, id}));
        items.back()->setVisible(true);
    }
    // Each item: its first registration and four more, each after a longer wait.
    ASSERT_TRUE(waitFor([&] { return watcher.registrations >= 10; }));
    const TrayItemOrder& order = bar.tray().order();
    EXPECT_GE(order.unanswered("cpu"), 3);
    const std::vector<std::string> lines = log.messages("status-bar");
    const auto warnings = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("did not answer") != std::string::npos;
    });
    EXPECT_EQ(warnings, 1) << ::testing::PrintToString(lines);
    EXPECT_TRUE(containsText(lines,
                             "The tray did not answer the registration of the cpu item: "
                             "its items try again in "))
        << ::testing::PrintToString(lines);
    // Nor does each item warn on its own.
    for (const CapturedLogLine& line : log.lines()) {
        EXPECT_FALSE(line.category == "status-item" && line.level == LogLevel::warning)
            << line.message;
    }

    watcher.accepts = true;
    ASSERT_TRUE(waitFor([&] { return order.onTray().size() == 2; }));
    EXPECT_TRUE(containsText(log.messages("status-bar"), "cpu item: the tray took it after "));
}

TEST_F(SniTrayAnswerTests, OnlyAHostsReadingOverTheBusCountsAsTheHostReadingTheItem) {
    watcher.accepts = true;
    SniStatusItem item(bus.address(), QStringLiteral("cpu"));
    int reads = 0;
    item.onHostRead = [&] { ++reads; };
    item.setVisible(true);
    ASSERT_TRUE(waitFor([&] { return item.isRegistered(); }));
    // The app's own look at the item is no host's.
    EXPECT_EQ(item.category(), QStringLiteral("ApplicationStatus"));
    EXPECT_EQ(item.status(), QStringLiteral("Active"));
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 0);

    // A host's GetAll, and a second one: noted once for the connection.
    QDBusConnection host = bus.connect(QStringLiteral("host"));
    readItem(host, item.serviceName());
    ASSERT_TRUE(waitFor([&] { return reads == 1; }));
    readItem(host, item.serviceName());
    TestHost reader(host);
    EXPECT_EQ(reader.itemProperty(item.serviceName(), QStringLiteral("Status")).toString(),
              QStringLiteral("Active"));
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace quillmere::testing

#include "SniTrayAnswerTests.moc"
