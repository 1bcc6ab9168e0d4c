/*
 * Runs the intent command against the app's service over D-Bus, with both ends in one process and
 * on one thread. A command's words are checked first, then sent from the client connection to
 * IntentsService, which performs the intent on the published context; the answer comes back as
 * output text and an exit status. SetUp claims the bus name and registers the service but
 * publishes no context, so a test that wants a started app calls publish itself.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>

#include "App/Publishing/IntentContext.h"
#include "App/Publishing/Qt/IntentCommand.h"
#include "App/Publishing/Qt/IntentsService.h"
#include "Integration/SnapshotText.h"
#include "Platform/ManualExecutor.h"
#include "tests/SupportQt/PrivateSessionBus.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;

// Answers every request at once with the snapshot it holds.
class AnsweringSource final : public SnapshotSource {
public:
    // Calls done before returning, so a command gets its data without the test having to step in.
    // The request is ignored: the same snapshot comes back whichever sections were asked for.
    void snapshot(const Request&, std::function<void(MetricsSnapshot)> done,
                  WaitCancellation) override {
        done(answer);
    }
    void reading(Duration, Duration, std::function<void(ExplainText::Reading)> done,
                 WaitCancellation) override {
        done(ExplainText::Reading(0.5, 0.5));
    }
    // SetUp fills in CPU and thermal and leaves the rest absent, which the battery case relies on.
    MetricsSnapshot answer{0};
};

// The app side (the service on the app's bus name) and a client connection
// on a bus of the test's own. Virtual time moves on while the client waits,
// a second per 10 ms, so the five-second wait for the app passes quickly.
class IntentsBus : public ::testing::Test {
protected:
    void SetUp() override {
        IntentContext::resetForTesting();
        app = bus.connect(QStringLiteral("app"));
        client = bus.connect(QStringLiteral("client"));
        ASSERT_TRUE(app.registerService(QStringLiteral("com.kestrova.quillmere")));
        // The service waits on the same executor that the timer below moves, so its time limits
        // run in virtual time.
        service = std::make_unique<IntentsService>(main);
        ASSERT_TRUE(service->registerOn(app));
        source->answer.cpu = MetricsSnapshot::CPU{0.46, 0.3, 0.16, std::nullopt};
        source->answer.thermal = MetricsSnapshot::Thermal{"serious", "heavy", true, 71.5};
        clock.setInterval(10);
        QObject::connect(&clock, &QTimer::timeout, [this] { main->advance(1s); });
        // A QTimer fires only while an event loop runs on its thread, so virtual time stands still
        // between commands.
        clock.start();
    }
    void TearDown() override { IntentContext::resetForTesting(); }

    // Leaves insights unset, so explain takes a reading and adds the advice to turn on analysis.
    void publish() {
        auto context = std::make_shared<IntentContext>();
        context->snapshots = source;
        context->show = [this](DesktopSection section) { shown.push_back(section); };
        IntentContext::publish(context);
    }

    struct Outcome {
        int status;
        QString out;
        QString err;
    };
    Outcome command(std::vector<std::string> words) {
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const int status = IntentCommand::run(words, client, outStream, errStream);
        // QTextStream buffers its output, so both streams are flushed before the strings are
        // copied into the result.
        outStream.flush();
        errStream.flush();
        return {status, out, err};
    }

    // Members are destroyed in reverse order, so the bus declared first outlives the connections
    // and the service that use it.
    testing::PrivateSessionBus bus;
    // QDBusConnection has no default constructor, so an unconnected one holds the place until
    // SetUp assigns the real connection.
    QDBusConnection app{QString()};
    QDBusConnection client{QString()};
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::unique_ptr<IntentsService> service;
    std::shared_ptr<AnsweringSource> source = std::make_shared<AnsweringSource>();
    std::vector<DesktopSection> shown;
    QTimer clock;
};

TEST_F(IntentsBus, TheCommandPrintsTheAppsAnswers) {
    publish();
    struct Case {
        std::vector<std::string> words;
        std::string expected;
    };
    const auto thermal = *SnapshotText::value(source->answer, SnapshotSection::thermal);
    // "metric" without a name means the CPU. A whole phrase passed as one word goes through the
    // shortcut matching and must give the same answer as the short form.
    const Case cases[] = {
        {{"metric"}, *SnapshotText::value(source->answer, SnapshotSection::cpu)},
        {{"metric", "thermal"}, thermal},
        {{"Get Thermal State from Quillmere"}, thermal},
        {{"metric", "battery"}, "Not available on this computer"},
        {{"explain"}, ExplainText::reading(ExplainText::Reading(0.5, 0.5), false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front());
        const auto outcome = command(c.words);
        EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
        EXPECT_EQ(outcome.out.toStdString(), c.expected + "\n");
    }
    const auto summary = command({"quillmere status"});
    EXPECT_EQ(summary.status, 0);
    EXPECT_TRUE(summary.out.startsWith(QString::fromStdString(
        SnapshotText::status(source->answer).substr(0, 3))));
}

TEST_F(IntentsBus, PageOpensTheWindowOnItsSectionAndPrintsNothing) {
    publish();
    // The status alone would not show that a window was asked for, so the sections are collected
    // and compared at the end, in call order. Without a name, page opens the overview.
    auto outcome = command({"page", "history"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.isEmpty());
    outcome = command({"page"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(shown, (std::vector<DesktopSection>{DesktopSection::history,
                                                  DesktopSection::overview}));
}

TEST_F(IntentsBus, AnAppThatIsStillStartingAnswersNotReadyWithItsText) {
    // No context is published, so the service waits out its five seconds. At one virtual second
    // per 10 ms tick that takes about 50 ms.
    const auto outcome = command({"summary"});
    // The status differs from the 64 for wrong usage and the 69 for an app that cannot be reached,
    // so a script can tell the three apart.
    EXPECT_EQ(outcome.status, 75);
    EXPECT_EQ(outcome.err, QStringLiteral("Quillmere is still starting. Try again in a moment.\n"));
    EXPECT_TRUE(outcome.out.isEmpty());
}

TEST_F(IntentsBus, WrongUsageIsRefusedBeforeAskingTheApp) {
    publish();
    // Raw names keep their case here, so "Thermal" is refused although full phrases ignore case.
    // The context is published beforehand, so a refusal cannot be put down to an app that is still
    // starting.
    const std::vector<std::vector<std::string>> wrong{
        {}, {"metric", "Thermal"}, {"metric", "cpu", "extra"}, {"page", "settings"},
        {"summary", "now"}, {"Get thermal from Quillmere"}, {"--help"},
    };
    for (const auto& words : wrong) {
        // front() is undefined on an empty vector, and the first entry is one.
        SCOPED_TRACE(words.empty() ? "(nothing)" : words.front());
        const auto outcome = command(words);
        EXPECT_EQ(outcome.status, 64);
        EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("usage: quillmere intent")));
    }
}

TEST_F(IntentsBus, TheServiceRefusesRawValuesOutsideItsTables) {
    publish();
    // These calls go straight to the bus. The command would turn such words away itself, and the
    // service's own check would stay untested.
    for (const auto& [method, argument] :
         {std::pair{"GetMetric", "CPU"}, std::pair{"OpenPage", "../settings"}}) {
        SCOPED_TRACE(method);
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("com.kestrova.quillmere"), QString::fromLatin1(IntentsService::path),
            QString::fromLatin1(IntentsService::interfaceName), QString::fromLatin1(method));
        call.setArguments({QString::fromLatin1(argument)});
        QDBusPendingCallWatcher watcher(client.asyncCall(call, 5000));
        // The service lives on this thread, so wait in an event loop.
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // If the reply is already in, waiting for the finished signal could block for good.
        if (!watcher.isFinished()) {
            loop.exec();
        }
        ASSERT_TRUE(watcher.isError());
        EXPECT_EQ(watcher.error().type(), QDBusError::InvalidArgs);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(IntentsBus, WithoutTheAppTheCommandSaysItCannotBeReached) {
    // The service object stays registered on its connection, but the name has no owner any more,
    // so calls addressed to it cannot be delivered.
    ASSERT_TRUE(app.unregisterService(QStringLiteral("com.kestrova.quillmere")));
    const auto outcome = command({"explain"});
    EXPECT_EQ(outcome.status, 69);
    EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("Quillmere cannot be reached")));
}

TEST_F(IntentsBus, ShortcutsAreListedWithoutTheApp) {
    ASSERT_TRUE(app.unregisterService(QStringLiteral("com.kestrova.quillmere")));
    const auto outcome = command({"shortcuts"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.startsWith(QStringLiteral("Why is my computer slow in Quillmere\n")));
    // The newlines on both sides make sure that the phrase stands on a line of its own.
    EXPECT_TRUE(outcome.out.contains(QStringLiteral("\nGet Thermal State from Quillmere\n")));
}

}  // namespace
}  // namespace quillmere
