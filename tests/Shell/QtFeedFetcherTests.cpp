/*
 * Runs the real feed fetcher over real sockets against a small server in the same process, then
 * puts the signed feed updater on top of it. The server and the fetcher share one thread, so a
 * test has to keep the event loop turning while it waits for an answer. The first tests look at
 * the request that was sent and at the responses that are refused. The last one sends a signed
 * feed through LoopbackRedirect and reads the outcome from a presenter that records sentences
 * instead of showing them.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Foundation/Qt/QtMainExecutor.h"
#include "App/Shell/Qt/QtFeedFetcher.h"
#include "App/Shell/SignedFeedUpdater.h"
#include "App/Shell/UpdateController.h"
#include "tests/Shell/FeedSigner.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere {
namespace {

// A tiny HTTP server on 127.0.0.1: answers each path with a canned response
// and keeps every request head it read.
class LoopbackFeedServer {
public:
    // Port 0 lets the system pick a free port, so parallel runs do not collide; address() reads
    // the chosen one back.
    LoopbackFeedServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                // Each socket has its own buffer, shared with the handler so that it lasts from
                // one readyRead to the next. A head may arrive in several pieces, and nothing is
                // answered until the blank line that ends it is there.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const auto end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) {
                        return;
                    }
                    // The cut falls before the blank line, so the last header in a stored head has
                    // no line ending of its own.
                    const QByteArray head = buffer->left(end);
                    heads.push_back(head.toStdString());
                    // The second word of the request line is the path: "GET /feed.json HTTP/1.1"
                    // gives "/feed.json". A line without one gives an empty path.
                    const QByteArray path = head.split(' ').value(1);
                    const auto answer = answers.find(path.toStdString());
                    socket->write(answer == answers.end()
                                      ? QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                                   "Connection: close\r\n\r\n")
                                      : QByteArray::fromStdString(answer->second));
                    // Closing this way still sends what write() has queued; the socket deletes
                    // itself once it is disconnected.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    std::string address(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }

    // The length is counted from the body, so the two always agree: {"app": 1} is announced as 10
    // bytes.
    static std::string ok(const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    // Complete raw responses by path, status line included. They are looked up at each request, so
    // a test can change one between two fetches.
    std::map<std::string, std::string> answers;
    std::vector<std::string> heads;

private:
    QTcpServer server_;
};

// Turns the completion callback into a return value by running the event loop until it fires. An
// empty result means that no completion came while waiting, which differs from a response that
// carries an error.
std::optional<FeedFetching::Response> fetch(QtFeedFetcher& fetcher, const std::string& address,
                                            std::size_t maximum) {
    std::optional<FeedFetching::Response> result;
    fetcher.fetch(address, maximum, [&](FeedFetching::Response response) { result = response; });
    testing::waitUntil([&] { return result.has_value(); });
    return result;
}

TEST(QtFeedFetcherTest, SendsNothingAboutTheMachineOrTheUser) {
    LoopbackFeedServer server;
    server.answers["/feed.json"] = LoopbackFeedServer::ok("{\"app\": 1}");
    QtFeedFetcher fetcher("1.0.0");
    const auto response = fetch(fetcher, server.address("/feed.json"), 1024);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "{\"app\": 1}") << response->error;
    ASSERT_EQ(server.heads.size(), 1u);
    const std::string& head = server.heads[0];
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // first line of the request.
    EXPECT_EQ(head.rfind("GET /feed.json HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("User-Agent: Quillmere/1.0.0\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Accept-Language: *\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Accept-Encoding: identity\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("Cookie"), std::string::npos) << head;
}

// The cap is 100 bytes. The first body announces 200, the second runs to 5000 without announcing
// anything, and both must be reported as oversize. A missing page and a redirect must fail with an
// error but without that flag.
TEST(QtFeedFetcherTest, RefusesWhatIsTooLargeMissingOrElsewhere) {
    LoopbackFeedServer server;
    server.answers["/announced"] = LoopbackFeedServer::ok(std::string(200, 'x'));
    // No length given: the body itself runs past the cap.
    server.answers["/unannounced"] =
        "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'x');
    // The redirect points at a path this server does answer, so following it would leave a further
    // head behind.
    server.answers["/moved"] =
        "HTTP/1.1 302 Found\r\nLocation: " + server.address("/announced") +
        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    struct Case {
        const char* name;
        std::string path;
        bool oversize;
    };
    const Case cases[] = {
        {"announced length past the cap", "/announced", true},
        {"body past the cap", "/unannounced", true},
        {"not found", "/missing", false},
        {"a redirect is not followed", "/moved", false},
    };
    QtFeedFetcher fetcher("1.0.0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = fetch(fetcher, server.address(c.path), 100);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->body, std::nullopt);
        EXPECT_EQ(response->oversize, c.oversize);
        EXPECT_FALSE(response->error.empty());
    }
    // Four cases make four requests; a followed redirect would make a fifth.
    EXPECT_EQ(server.heads.size(), 4u) << "the redirect's target was never asked for";
}

// The feed address of the build is https; this test's feed is served over
// plain http on 127.0.0.1, so the fetcher is pointed there.
class LoopbackRedirect final : public FeedFetching {
public:
    LoopbackRedirect(std::shared_ptr<FeedFetching> inner, std::string from, std::string to)
        : inner_(std::move(inner)), from_(std::move(from)), to_(std::move(to)) {}
    void fetch(const std::string& address, std::size_t maximumBytes,
               std::function<void(Response)> completion) override {
        std::string target = address;
        // Only the leading part is swapped and the rest is kept, so "/feed.json" stays the path on
        // the new host. An address that starts differently passes through unchanged.
        if (target.rfind(from_, 0) == 0) {
            target = to_ + target.substr(from_.size());
        }
        inner_->fetch(target, maximumBytes, std::move(completion));
    }

private:
    std::shared_ptr<FeedFetching> inner_;
    std::string from_;
    std::string to_;
};

// Adds one line for each outcome, so the size of `shown` tells how many checks have finished and
// its order which came first.
class RecordingPresenter final : public UpdatePresenting {
public:
    std::vector<std::string> shown;
    bool appIsActive() const override { return true; }
    void activateApp() override {}
    void showUpdate(const UpdateRelease& release, const std::string&,
                    std::function<void()>) override {
        shown.push_back("update " + release.displayVersion + " " + release.page);
    }
    void showUpToDate(const std::string&) override { shown.push_back("up to date"); }
    void showFailure(const std::string& sentence) override { shown.push_back(sentence); }
};

TEST(QtFeedFetcherTest, TheUpdaterReadsASignedFeedFromALoopbackServer) {
    const testing::FeedSigner signer;
    const std::string feed =
        R"({"app": "com.kestrova.quillmere", "issued": 5, "releases": [{"version": "2.0.0",)"
        R"( "displayVersion": "2.0", "page": "https://kestrova.com/quillmere/2.0"}]})";
    LoopbackFeedServer server;
    server.answers["/feed.json"] = LoopbackFeedServer::ok(feed);
    // The signature covers the exact bytes of `feed`, so the same string has to be signed and
    // served.
    server.answers["/feed.json.sig"] = LoopbackFeedServer::ok(signer.sign(feed));

    auto presenter = std::make_shared<RecordingPresenter>();
    auto main = std::make_shared<QtMainExecutor>();
    auto controller = UpdateController::make(
        [&](std::weak_ptr<SignedFeedUpdater::Delegate> delegate) {
            SignedFeedUpdater::Dependencies deps;
            deps.info = {{"QuillmereFeedURL", std::string("https://updates.kestrova.com/feed.json")},
                         {"QuillmerePublicEDKey", signer.publicKeyBase64()}};
            deps.currentVersion = "1.0.0";
            // The empty path yields just scheme, host and port, to which the redirect appends the
            // rest of the address.
            deps.fetcher = std::make_shared<LoopbackRedirect>(
                std::make_shared<QtFeedFetcher>("1.0.0"), "https://updates.kestrova.com",
                server.address(""));
            deps.presenter = presenter;
            deps.main = main;
            deps.defaults = std::make_shared<InMemoryUserDefaults>();
            // A fixed time keeps the result from depending on the day the test runs.
            deps.now = [] { return 1'800'000'000.0; };
            return SignedFeedUpdater::make(std::move(deps), std::move(delegate));
        },
        [] {});
    ASSERT_FALSE(controller->isInert());

    controller->checkForUpdates();
    ASSERT_TRUE(testing::waitUntil([&] { return !presenter->shown.empty(); }));
    EXPECT_EQ(presenter->shown[0], "update 2.0 https://kestrova.com/quillmere/2.0");

    // One byte changed on the way: refused before it is read.
    std::string altered = feed;
    // Turns "2.0.0" into "9.0.0": the length stays the same and the JSON stays well formed, so
    // only the signature can tell. The served signature is still the one made for the first feed.
    altered[altered.find("2.0.0")] = '9';
    server.answers["/feed.json"] = LoopbackFeedServer::ok(altered);
    controller->checkForUpdates();
    // The first check left one entry, so the second outcome is the one that brings the size to
    // two.
    ASSERT_TRUE(testing::waitUntil([&] { return presenter->shown.size() == 2; }));
    EXPECT_EQ(presenter->shown[1], "The update feed is not signed with Quillmere's key.");
}

}  // namespace
}  // namespace quillmere
