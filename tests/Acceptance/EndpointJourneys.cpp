// Serving metrics to local tools: the user turns the endpoint on in the
// settings page, a scraper reads "/metrics" and a script "/v1/status", and a
// new port moves the listener; when another program holds the port, choosing
// another one in the settings page serves there, and so does Return on the
// same port once that program has let it go. Quitting binds nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/Acceptance/PointerDesktop.h"
#include "tests/Acceptance/PrometheusTextCheck.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {
namespace {

using testing::waitUntil;

std::string bodyOf(const std::string& answer) {
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

class EndpointJourney : public PointerDesktop {
protected:
    // Opens the settings page from the tray, as a person would.
    std::optional<QRect> openSettings() {
        const QString item = trayItem();
        if (item.isEmpty() || !chooseFromTrayMenu(item, QStringLiteral("Settings\u2026")) ||
            !waitForFocusedTitle(QStringLiteral("Settings"))) {
            return std::nullopt;
        }
        return focusedWindowFrame();
    }
    // Whether the settings page stops saying that a port is taken, within a
    // few seconds.
    bool portTakenMessageGone() {
        return waitUntil(
            [&] {
                const auto nodes = tree.nodes(QStringLiteral("Settings"));
                return std::none_of(nodes.begin(), nodes.end(), [](const AccessibleTree::Node& n) {
                    return n.name.contains(QStringLiteral("is in use by another app"));
                });
            },
            5000);
    }
};

// The scrape check itself: it must refuse what a scraper would refuse.
TEST(PrometheusTextCheck, TakesAWellFormedTextAndNamesEachFault) {
    const std::string good =
        "# HELP a_ratio A \\\\ help\\n.\n# TYPE a_ratio gauge\n"
        "a_ratio{mode=\"total\",name=\"x\\\"y\\\\z\\n\"} 0.5\na_ratio{mode=\"user\"} 1e-3\n"
        "# TYPE b_total counter\nb_total 3 1700000000000\nc NaN\n";
    EXPECT_THAT(prometheusTextProblems(good), ::testing::IsEmpty());

    const struct {
        const char* fault;
        std::string text;
    } cases[] = {
        {"no final newline", "a 1"},
        {"a bad escape in a label", "a{l=\"\\t\"} 1\n"},
        {"an unclosed label value", "a{l=\"x} 1\n"},
        {"a label twice", "a{l=\"x\",l=\"y\"} 1\n"},
        {"a series twice", "a{l=\"x\",m=\"y\"} 1\na{m=\"y\",l=\"x\"} 2\n"},
        {"a bad value", "a 1,5\n"},
        {"a hexadecimal value", "a 0x10\n"},
        {"a bad timestamp", "a 1 12.5\n"},
        {"a bad metric name", "1a 1\n"},
        {"TYPE after the samples", "a 1\n# TYPE a gauge\n"},
        {"a second TYPE", "# TYPE a gauge\n# TYPE a gauge\na 1\n"},
        {"an unknown type", "# TYPE a meter\na 1\n"},
        {"a family split up", "# TYPE a gauge\na 1\n# TYPE b gauge\nb 1\na{l=\"x\"} 2\n"},
        {"a gauge sample under another name", "# TYPE a gauge\na_total 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_THAT(prometheusTextProblems(c.text), ::testing::Not(::testing::IsEmpty()));
    }
}

TEST_F(EndpointJourney, TurnedOnInSettingsItServesBothFormatsAndMovesWithItsPort) {
    writeOwnSettings("integration.endpoint=false\nintegration.endpointPort=" +
                     std::to_string(port));
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    EXPECT_EQ(httpGet(port, "/metrics"), "") << "off until the user turns it on";

    const auto window = openSettings();
    ASSERT_TRUE(window) << app->log().toStdString();
    const auto toggle = scrollTo(QStringLiteral("Serve Metrics on This Computer"), *window,
                                 QStringLiteral("check box"), QStringLiteral("Settings"));
    ASSERT_TRUE(toggle);
    // The box itself, at the left of its row.
    click(toggle->left() + 8, toggle->center().y());
    ASSERT_TRUE(app->waitForLog(
        QByteArray("Metrics endpoint on 127.0.0.1:") + QByteArray::number(port), 5000))
        << app->log().toStdString();
    EXPECT_EQ(setting(QStringLiteral("integration.endpoint")), QStringLiteral("true"));
    screenshot(QStringLiteral("serving"));

    // What a Prometheus scraper reads: the whole text, strictly.
    const std::string metrics = httpGet(port, "/metrics");
    ASSERT_EQ(metrics.rfind("HTTP/1.1 200", 0), 0u) << metrics;
    const std::string text = bodyOf(metrics);
    EXPECT_THAT(prometheusTextProblems(text), ::testing::IsEmpty()) << text;
    EXPECT_NE(text.find("\nquillmere_cpu_usage_ratio{mode=\"total\"} "), std::string::npos) << text;

    // What a script reads: one line of strict JSON.
    const std::string status = httpGet(port, "/v1/status");
    ASSERT_EQ(status.rfind("HTTP/1.1 200", 0), 0u) << status;
    const std::string line = bodyOf(status);
    EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line, ended";

    // A new port: the old one refuses, the new one answers.
    const std::uint16_t moved = freeLoopbackPort();
    ASSERT_NE(moved, 0);
    ASSERT_NE(moved, port);
    const auto field = scrollTo(QStringLiteral("Port"), *window, QStringLiteral("text"),
                                QStringLiteral("Settings"));
    ASSERT_TRUE(field);
    click(field->center().x(), field->center().y());
    key(QStringLiteral("ctrl+a"));
    type(QString::number(moved));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(app->waitForLog(
        QByteArray("Metrics endpoint on 127.0.0.1:") + QByteArray::number(moved), 5000))
        << app->log().toStdString();
    EXPECT_EQ(httpGet(port, "/metrics"), "");
    EXPECT_EQ(httpGet(moved, "/metrics").rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(setting(QStringLiteral("integration.endpointPort")), QString::number(moved));
}

// Another program listening on 127.0.0.1:`port` for as long as it lives.
class PortHolder {
public:
    // Close-on-exec: the app started later must not inherit the socket, or
    // the port stays taken after the holder lets it go.
    explicit PortHolder(std::uint16_t port)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        holds_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 1) == 0;
    }
    ~PortHolder() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    bool holds() const { return holds_; }

private:
    int fd_;
    bool holds_ = false;
};

TEST_F(EndpointJourney, WhenItsPortIsTakenChoosingAnotherPortServesThere) {
    const PortHolder other(port);
    ASSERT_TRUE(other.holds());
    writeOwnSettings("integration.endpoint=true\nintegration.endpointPort=" + std::to_string(port));
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();

    const auto window = openSettings();
    ASSERT_TRUE(window) << app->log().toStdString();
    const QString busy =
        QStringLiteral("Port %1 is in use by another app. Choose another port.").arg(port);
    ASSERT_TRUE(scrollTo(busy, *window, {}, QStringLiteral("Settings")))
        << "the settings page says why nothing is served";
    screenshot(QStringLiteral("port-taken"));

    // The user does what the message asks.
    const std::uint16_t chosen = freeLoopbackPort();
    ASSERT_NE(chosen, 0);
    ASSERT_NE(chosen, port);
    const auto field = scrollTo(QStringLiteral("Port"), *window, QStringLiteral("text"),
                                QStringLiteral("Settings"));
    ASSERT_TRUE(field);
    click(field->center().x(), field->center().y());
    key(QStringLiteral("ctrl+a"));
    type(QString::number(chosen));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(app->waitForLog(
        QByteArray("Metrics endpoint on 127.0.0.1:") + QByteArray::number(chosen), 5000))
        << app->log().toStdString();
    EXPECT_EQ(setting(QStringLiteral("integration.endpointPort")), QString::number(chosen));
    const std::string metrics = httpGet(chosen, "/metrics");
    EXPECT_EQ(metrics.rfind("HTTP/1.1 200", 0), 0u) << metrics;

    // The message about the old port is gone.
    EXPECT_TRUE(portTakenMessageGone());
    screenshot(QStringLiteral("port-chosen"));
}

TEST_F(EndpointJourney, ReturnOnThePortTakesItOnceTheOtherProgramHasLetItGo) {
    auto other = std::make_unique<PortHolder>(port);
    ASSERT_TRUE(other->holds());
    writeOwnSettings("integration.endpoint=true\nintegration.endpointPort=" + std::to_string(port));
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();

    const auto window = openSettings();
    ASSERT_TRUE(window) << app->log().toStdString();
    const QString busy =
        QStringLiteral("Port %1 is in use by another app. Choose another port.").arg(port);
    ASSERT_TRUE(scrollTo(busy, *window, {}, QStringLiteral("Settings")));

    // The other program ends; the user asks for the same port again.
    other.reset();
    const auto field = scrollTo(QStringLiteral("Port"), *window, QStringLiteral("text"),
                                QStringLiteral("Settings"));
    ASSERT_TRUE(field);
    click(field->center().x(), field->center().y());
    key(QStringLiteral("Return"));
    ASSERT_TRUE(app->waitForLog(
        QByteArray("Metrics endpoint on 127.0.0.1:") + QByteArray::number(port), 5000))
        << app->log().toStdString();
    const std::string metrics = httpGet(port, "/metrics");
    EXPECT_EQ(metrics.rfind("HTTP/1.1 200", 0), 0u) << metrics;
    EXPECT_TRUE(portTakenMessageGone());
    screenshot(QStringLiteral("port-retried"));
}

// At quit the endpoint stops first; the settings window closes later and
// commits a port that was typed without Return. Nothing may listen on it then.
TEST_F(EndpointJourney, APortTypedButNotCommittedIsNotBoundWhileQuitting) {
    writeOwnSettings("integration.endpoint=true\nintegration.endpointPort=" + std::to_string(port));
    // Each start of a listener is logged at debug level, before it binds.
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("QUILLMERE_LOG_LEVEL"), QStringLiteral("debug"));
    AppProcess app(QStringLiteral(QUILLMERE_APP_BINARY), {}, environment);
    ASSERT_TRUE(
        app.waitForLog(QByteArray("Metrics endpoint on 127.0.0.1:") + QByteArray::number(port)))
        << app.log().toStdString();

    const auto window = openSettings();
    ASSERT_TRUE(window) << app.log().toStdString();
    const std::uint16_t typed = freeLoopbackPort();
    ASSERT_NE(typed, 0);
    ASSERT_NE(typed, port);
    const auto field = scrollTo(QStringLiteral("Port"), *window, QStringLiteral("text"),
                                QStringLiteral("Settings"));
    ASSERT_TRUE(field);
    click(field->center().x(), field->center().y());
    key(QStringLiteral("ctrl+a"));
    type(QString::number(typed));

    app.terminate();
    ASSERT_TRUE(app.waitForExit()) << app.log().toStdString();
    const QByteArray log = app.log();
    EXPECT_FALSE(log.contains(QByteArray("for 127.0.0.1:") + QByteArray::number(typed)))
        << "a listener was started on the typed port while quitting:\n"
        << log.toStdString();
    EXPECT_EQ(httpGet(typed, "/metrics"), "");
}

}  // namespace
}  // namespace quillmere::acceptance
