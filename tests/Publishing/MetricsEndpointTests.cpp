/*
 * Checks the local HTTP endpoint on two levels. The socket tests run it over a real listener, with
 * blocking clients on threads of their own while the test thread runs the main executor. The logic
 * tests put a fake listener in its place, which records what the endpoint asks for and lets the
 * test raise events, so that limits, deadlines and restarts follow the executor's clock. On both
 * levels control takes the same path: the listener gathers events and wakes the endpoint, which
 * takes them on the executor, asks the snapshot service where needed and sends a reply. An event
 * raised by a test therefore has no effect until the executor runs.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Publishing/MetricsEndpoint.h"
#include "Platform/AsioLoopbackListener.h"
#include "Platform/RecordingSinks.h"
#include "tests/Publishing/LoopbackClient.h"
#include "tests/Publishing/PublishingHarness.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackClient;
using testing::PublishingHarness;

// Bounds the waits for work on other threads, so an event that never comes fails a test instead of
// hanging it.
constexpr auto realLimit = 10000ms;

// Starts after the blank line that ends the head. A reply without one, such as the empty string
// from a closed connection, has an empty body.
std::string body(const std::string& response) {
    const auto end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}
// Keeps the blank line, so the result can be compared with a whole HEAD reply.
std::string head(const std::string& response) {
    return response.substr(0, response.find("\r\n\r\n") + 4);
}
// An empty reply gives an empty line, so a connection closed without an answer fails a status
// check plainly.
std::string statusLine(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

// A plain class and not a test fixture, so that the fixtures can inherit it next to the
// framework's class and the port tests can create one as a local.
class EndpointFixture {
public:
    // Declared first because the service below is made from it.
    PublishingHarness h;
    // Settings backed by memory start empty for each fixture, so one test's port or switch cannot
    // reach another.
    std::shared_ptr<AppSettings> settings =
        std::make_shared<AppSettings>(std::make_shared<InMemoryUserDefaults>());
    std::shared_ptr<LiveSnapshotService> service = h.makeService();

    // Readings that make every standard feed fresh at once.
    void feedEverything() {
        // Stamped with the current time, so a request made before the clock moves finds them fresh
        // under any age limit.
        auto now = h.now();
        PublishingHarness::deliver(h.models.cpu->feed(), CPULoad{0.5f, 0.25f, 0.25f, {}}, now);
        PublishingHarness::deliver(h.models.memory->feed(), MemoryUsage{}, now);
        // Marks a feed as unavailable with a reason, which counts as fresh at any age. A feed left
        // without a reading would instead hold each snapshot back for the full timeout.
        auto gone = [](auto& feed) {
            using Reading = typename std::decay_t<decltype(feed)>::Reading;
            feed.receive(Reading::unavailable(MetricError::unavailable("Not here.")));
        };
        gone(h.models.silicon.clusters->feed());
        gone(h.models.network->feed());
        gone(h.models.battery->feed());
        gone(h.models.silicon.power->feed());
        gone(h.models.silicon.thermal->feed());
        gone(h.models.silicon.gpu->feed());
        gone(h.models.silicon.sensors->feed());
    }

    // Runs `work` on a client thread of its own. Its end wakes the main
    // executor, so a runUntil waiting for it sees the result at once.
    template <class Work>
    std::future<std::string> onClientThread(Work work) {
        // Asks for a real thread explicitly. With the default policy the work might be deferred
        // until get(), and a loop polling the future with wait_for would never see it become
        // ready.
        return std::async(std::launch::async, [executor = h.executor, work = std::move(work)] {
            std::string result = work();
            executor->post([] {});
            return result;
        });
    }

    // Runs the main executor until the client's exchange is done.
    std::string exchange(std::uint16_t port, const std::string& request) {
        // The client blocks while it reads, so it cannot share the thread that runs the executor:
        // the endpoint would never get to answer it.
        auto reply = onClientThread([port, request] {
            LoopbackClient client(port);
            client.send(request);
            return client.readAll();
        });
        h.executor->runUntil([&] { return reply.wait_for(0s) == std::future_status::ready; },
                             realLimit);
        // Waits for the thread even when the loop above ran into its limit. The client's own
        // receive limit keeps that wait finite.
        return reply.get();
    }

    template <class Predicate>
    bool runUntil(Predicate done) {
        return h.executor->runUntil(done, realLimit);
    }
};

// The endpoint over real sockets on an ephemeral port.
class MetricsEndpointSocketTest : public ::testing::Test, public EndpointFixture {
protected:
    // The port is not known until the listener is up, so the order is fixed: start, wait for
    // listening, then read the bound port.
    void SetUp() override {
        endpoint = MetricsEndpoint::create(
            service, settings, h.executor, [](LoopbackListener::Events events) {
                // Lets the system choose a free port, so the tests do not depend on the default
                // one being free on the machine.
                AsioLoopbackListener::Options options;
                options.bindAnyPort = true;
                return std::make_unique<AsioLoopbackListener>(std::move(events), options);
            });
        endpoint->start();
        // Guards the next line, which dereferences an optional that holds a port once the endpoint
        // is listening.
        ASSERT_TRUE(runUntil([&] { return endpoint->isListening().get(); }));
        port = *endpoint->boundPort();
        feedEverything();
    }
    void TearDown() override { endpoint->stop(); }

    // The Host line names the bound port, since a request naming another host or port is refused.
    // Extra header lines go before the closing blank line and must each bring their own line end.
    std::string get(const std::string& method, const std::string& path,
                    const std::string& extra = "") {
        return exchange(port, method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                  std::to_string(port) + "\r\n" + extra + "\r\n");
    }

    std::shared_ptr<MetricsEndpoint> endpoint;
    std::uint16_t port = 0;
};

// A HEAD request must give the head of the matching GET, its Content-Length included, and stop
// there. Comparing the whole HEAD reply with the cut GET reply checks both at once.
TEST_F(MetricsEndpointSocketTest, AnswersBothRoutesWithGetAndHead) {
    const std::string metrics = get("GET", "/metrics");
    EXPECT_EQ(statusLine(metrics), "HTTP/1.1 200 OK");
    EXPECT_NE(head(metrics).find("Content-Type: text/plain; version=0.0.4; charset=utf-8"),
              std::string::npos);
    EXPECT_NE(body(metrics).find("quillmere_cpu"), std::string::npos) << metrics;

    const std::string headMetrics = get("HEAD", "/metrics");
    EXPECT_EQ(headMetrics, head(metrics)) << "same head, Content-Length included, no body";

    const std::string status = get("GET", "/v1/status");
    EXPECT_EQ(statusLine(status), "HTTP/1.1 200 OK");
    EXPECT_NE(head(status).find("Content-Type: application/json"), std::string::npos);
    EXPECT_EQ(body(status).substr(0, 1), "{");
    EXPECT_EQ(body(status).back(), '\n');
    // The status can list processes, but the endpoint leaves that part out of what it serves.
    EXPECT_EQ(body(status).find("topProcesses"), std::string::npos);

    const std::string headStatus = get("HEAD", "/v1/status");
    EXPECT_EQ(headStatus, head(status));
}

// Each request is wrong in one respect, so the status shows which check refused it. A refusal
// carries a short body, for HEAD too, and no metric may slip into it.
TEST_F(MetricsEndpointSocketTest, RefusesWhatItMustNotAnswer) {
    const struct {
        const char* name;
        std::string request;
        std::string status;
        bool hasBody;
    } cases[] = {
        {"unknown path, also for HEAD",
         "HEAD /nothing HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n",
         "HTTP/1.1 404 Not Found", true},
        {"another method",
         "POST /metrics HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed", true},
        {"a host naming another port",
         "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port + 1) + "\r\n\r\n",
         "HTTP/1.1 403 Forbidden", true},
        {"a foreign host", "GET /metrics HTTP/1.1\r\nHost: evil.example\r\n\r\n",
         "HTTP/1.1 403 Forbidden", true},
        {"sent from a web page",
         "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
             "\r\nOrigin: http://evil.example\r\n\r\n",
         "HTTP/1.1 403 Forbidden", true},
        {"not a request", "\x01\x02 nonsense\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
        {"a head beyond the limit", "GET /" + std::string(9000, 'a'), "HTTP/1.1 400 Bad Request",
         true},
    };
    // The request in the last case is 9005 bytes long and has no blank line, so the refusal must
    // come from the size and cannot wait for the head to be complete.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = exchange(port, c.request);
        EXPECT_EQ(statusLine(reply), c.status);
        EXPECT_EQ(!body(reply).empty(), c.hasBody);
        EXPECT_EQ(reply.find("quillmere_"), std::string::npos);
    }
}

// TCP does not keep the borders between sends, so the head has to be collected until its blank
// line. In the second half that line never comes, and the connection ends without a reply.
TEST_F(MetricsEndpointSocketTest, AHeadSplitOverPacketsIsAnsweredOnceComplete) {
    auto reply = onClientThread([this] {
        LoopbackClient client(port);
        client.send("GET /metrics HTTP/1.1\r\n");
        std::this_thread::sleep_for(20ms);  // real time: let it arrive as its own packet
        client.send("Host: 127.0.0.1:" + std::to_string(port) + "\r\n");
        std::this_thread::sleep_for(20ms);
        client.send("\r\n");
        return client.readAll();
    });
    runUntil([&] { return reply.wait_for(0s) == std::future_status::ready; });
    EXPECT_EQ(statusLine(reply.get()), "HTTP/1.1 200 OK");

    // A peer that stops sending before the blank line gets nothing.
    auto cut = onClientThread([this] {
        LoopbackClient client(port);
        client.send("GET /metrics HTTP/1.1\r\n");
        // Closes the sending side alone, so the client can still read and would see a reply if one
        // came.
        client.finishSending();
        return client.readAll();
    });
    runUntil([&] { return cut.wait_for(0s) == std::future_status::ready; });
    EXPECT_EQ(cut.get(), "");
}

TEST_F(MetricsEndpointSocketTest, TheNinthConnectionIsClosedUntilOneOfEightEnds) {
    // Held by pointer because a client owns its socket and cannot be copied.
    std::vector<std::unique_ptr<LoopbackClient>> open;
    for (int i = 0; i < 8; ++i) {
        open.push_back(std::make_unique<LoopbackClient>(port));
    }
    // A connect succeeds on the client's side before the endpoint has heard of it. Without this
    // wait the ninth could arrive while fewer than eight were counted.
    ASSERT_TRUE(runUntil([&] { return endpoint->connectionCount() == 8; }));

    auto ninth = onClientThread([this] {
        LoopbackClient client(port);
        client.send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                    "\r\n\r\n");
        return client.readAll();
    });
    runUntil([&] { return ninth.wait_for(0s) == std::future_status::ready; });
    EXPECT_EQ(ninth.get(), "") << "closed without an answer";

    // Frees one slot from the client's side. The count has to fall to 7 before the next request,
    // which would otherwise be turned away like the ninth.
    open.front()->close();
    open.erase(open.begin());
    ASSERT_TRUE(runUntil([&] { return endpoint->connectionCount() == 7; }));
    EXPECT_EQ(statusLine(get("GET", "/metrics")), "HTTP/1.1 200 OK");
}

// Blocks the test thread on purpose: nothing runs the executor between the connects and the read,
// so the endpoint cannot take part in the refusal.
TEST_F(MetricsEndpointSocketTest, TheLimitHoldsWhileTheMainThreadIsBusy) {
    // The main executor does not run here: only the listener's own count
    // can refuse the ninth.
    std::vector<std::unique_ptr<LoopbackClient>> open;
    for (int i = 0; i < 8; ++i) {
        open.push_back(std::make_unique<LoopbackClient>(port));
    }
    LoopbackClient ninth(port);
    ninth.send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    EXPECT_EQ(ninth.readAll(), "");
    // An empty reply alone proves little, since running into the receive limit also gives one.
    // Both checks together show that the connection was really closed.
    EXPECT_FALSE(ninth.timedOut());
}

// An unfinished head does not count as a request, so the connection stays under the first
// deadline. The five seconds pass on the executor's clock; the cut itself goes through the real
// listener and needs runUntil.
TEST_F(MetricsEndpointSocketTest, ASilentClientLosesItsConnectionAfterFiveSeconds) {
    LoopbackClient client(port);
    client.send("GET /metrics HTTP/1.1\r\n");
    ASSERT_TRUE(runUntil([&] { return endpoint->connectionCount() == 1; }));

    h.executor->advance(5s - 1ns);
    EXPECT_EQ(endpoint->connectionCount(), 1u);
    h.executor->advance(1ns);
    ASSERT_TRUE(runUntil([&] { return endpoint->connectionCount() == 0; }));
    EXPECT_EQ(client.readAll(), "");
    EXPECT_FALSE(client.timedOut());
}

TEST_F(MetricsEndpointSocketTest, StopDropsARequestWhoseSnapshotIsStillBeingBuilt) {
    // A feed without readings makes the snapshot wait its 3 s.
    h.models.cpu->feed().receive(MetricReading<CPULoad>::unavailable(MetricError::notReady()));
    // A second harness whose feeds have never read, because the fixture's service was fed in SetUp
    // and would answer at once.
    PublishingHarness fresh;
    auto waitingService = fresh.makeService();
    auto waiting = MetricsEndpoint::create(
        waitingService, settings, fresh.executor, [](LoopbackListener::Events events) {
            AsioLoopbackListener::Options options;
            options.bindAnyPort = true;
            return std::make_unique<AsioLoopbackListener>(std::move(events), options);
        });
    waiting->start();
    ASSERT_TRUE(fresh.executor->runUntil([&] { return waiting->isListening().get(); }, realLimit));
    const std::uint16_t waitingPort = *waiting->boundPort();

    // Started directly and not through onClientThread, which would wake the fixture's executor
    // instead of the one that serves this endpoint.
    auto reply = std::async(std::launch::async, [waitingPort] {
        LoopbackClient client(waitingPort);
        client.send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(waitingPort) +
                    "\r\n\r\n");
        return client.readAll();
    });
    // From here the request is known to be waiting for its snapshot. Stopping any sooner could hit
    // a connection whose request had not been read yet, which is another case.
    ASSERT_TRUE(
        fresh.executor->runUntil([&] { return waiting->answeringCount() == 1; }, realLimit));
    waiting->stop();
    // Stopping closes the connection under the client, which reads to the end and gets nothing.
    EXPECT_EQ(reply.get(), "");
    EXPECT_FALSE(waiting->isListening().get());

    fresh.executor->advance(3s);  // the snapshot arrives and finds nothing to answer
    EXPECT_EQ(waiting->connectionCount(), 0u);
}

// Follows a failed start through its three stages: the message appears and the listener is gone,
// the message outlasts a stop, and a start that succeeds on the same port removes it.
TEST(MetricsEndpointPortTest, APortInUseGivesItsMessageAndALaterStartTriesAgain) {
    EndpointFixture f;
    LogCapture logs;
    // Something else holds a port.
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so bind picks a free one and getsockname below tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t taken = ntohs(address.sin_port);
    // A port below 1024 would be replaced by the default, and the endpoint would then try a port
    // that is not the blocked one.
    ASSERT_GE(taken, 1024);
    f.settings->setEndpointPort(taken);

    // Made without a listener factory, so the endpoint uses its standard listener and the port
    // from the settings.
    auto endpoint = MetricsEndpoint::create(f.service, f.settings, f.h.executor);
    endpoint->start();
    const std::string message =
        "Port " + std::to_string(taken) + " is in use by another app. Choose another port.";
    ASSERT_TRUE(f.runUntil([&] { return endpoint->errorMessage().get().has_value(); }));
    EXPECT_EQ(endpoint->errorMessage().get(), message);
    EXPECT_FALSE(endpoint->isListening().get());
    EXPECT_FALSE(endpoint->hasListener());
    // The port's message may be hidden in the captured log, so either form is accepted as proof
    // that an error was logged.
    EXPECT_TRUE(logs.contains(LogLevel::error, "<private>") ||
                logs.contains(LogLevel::error, message));

    // The message survives stop; the next successful start clears it.
    endpoint->stop();
    EXPECT_EQ(endpoint->errorMessage().get(), message);
    ::close(blocker);
    endpoint->start();
    ASSERT_TRUE(f.runUntil([&] { return endpoint->isListening().get(); }));
    EXPECT_EQ(endpoint->errorMessage().get(), std::nullopt);
    EXPECT_EQ(endpoint->boundPort(), taken);
    EXPECT_TRUE(
        logs.contains(LogLevel::info, "Metrics endpoint on 127.0.0.1:" + std::to_string(taken)));
    endpoint->stop();
}

// The way out that the message offers, over real sockets: change the setting, tell the endpoint,
// and it listens on the new port without a further start.
TEST(MetricsEndpointPortTest, ChoosingAnotherPortAfterAPortInUseListensThere) {
    EndpointFixture f;
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t taken = ntohs(address.sin_port);
    f.settings->setEndpointPort(taken);
    // Needed for the retry below: a change of port starts a failed endpoint only while it is
    // switched on.
    f.settings->setEndpointEnabled(true);
    auto endpoint = MetricsEndpoint::create(f.service, f.settings, f.h.executor);
    endpoint->start();
    ASSERT_TRUE(f.runUntil([&] { return endpoint->errorMessage().get().has_value(); }));
    ASSERT_EQ(endpoint->errorMessage().get(),
              "Port " + std::to_string(taken) + " is in use by another app. Choose another port.");

    // A port that is free: the one a listener of our own just gave back.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // getsockname has filled in the blocked port, so it is reset to zero to get a free one again.
    address.sin_port = 0;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t chosen = ntohs(address.sin_port);
    ::close(probe);
    f.settings->setEndpointPort(chosen);
    endpoint->portSettingChanged();

    ASSERT_TRUE(f.runUntil([&] { return endpoint->isListening().get(); }));
    EXPECT_EQ(endpoint->boundPort(), chosen);
    EXPECT_EQ(endpoint->errorMessage().get(), std::nullopt);
    // Without fresh readings the request below would wait for its snapshot on a clock that nobody
    // advances here.
    f.feedEverything();
    const std::string reply =
        f.exchange(chosen, "GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(chosen) +
                               "\r\n\r\n");
    EXPECT_EQ(statusLine(reply), "HTTP/1.1 200 OK");
    endpoint->stop();
    ::close(blocker);
}

// Settings below 1024, zero included, fall back to 9273. The edge is tested from both sides: 1023
// is replaced and 1024 is kept.
TEST(MetricsEndpointPortTest, NeverAPrivilegedPort) {
    const struct {
        std::uint16_t setting;
        std::uint16_t port;
    } cases[] = {{0, 9273}, {80, 9273}, {1023, 9273}, {1024, 1024}, {9273, 9273}, {65535, 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(MetricsEndpoint::listeningPort(c.setting), c.port);
    }
}

// JSON has no way to write a NaN, so a rate that is not a number makes the encoding fail. The
// client then gets a complete 500 reply with a fixed text, and the cause goes to the log as one
// message.
TEST(MetricsEndpointResponseTest, AStatusThatCannotBeEncodedIsAnInternalError) {
    MetricsSnapshot snapshot(1);
    snapshot.network = MetricsSnapshot::Network{std::numeric_limits<double>::quiet_NaN(), 0};
    LogCapture logs;
    const Logger logger("com.kestrova.quillmere", "endpoint");
    const auto response =
        MetricsEndpoint::response(LoopbackHTTP::Route::status, true, snapshot, logger);
    const std::string reply = response.head + response.body;
    EXPECT_EQ(statusLine(reply), "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(body(reply), "Internal error.\n");
    EXPECT_EQ(logs.messages("endpoint").size(), 1u);
}

// The endpoint's own logic over a listener the test drives.
class FakeListener final : public LoopbackListener {
public:
    // What the endpoint asked of the listener and what the test feeds back. The test and the fake
    // share it, so it can still be read after the endpoint has dropped its listener.
    struct Log {
        std::vector<std::uint16_t> starts;
        std::vector<ConnectionID> closes;
        std::vector<std::pair<ConnectionID, std::string>> sends;  // head and body
        int stops = 0;
        Events events;
        int made = 0;
        // Events the endpoint has not taken yet, in the order they happened.
        std::vector<Event> pending;

        // Gathers an event and wakes the endpoint, as the listener does.
        void arrive(Event event) {
            // Stored before the wake, so the endpoint finds the event when it comes for it.
            pending.push_back(std::move(event));
            events.arrived();
        }
        void accepted(ConnectionID id) { arrive({Event::Kind::accepted, id, {}}); }
        void request(ConnectionID id, std::string head) {
            arrive({Event::Kind::request, id, std::move(head)});
        }
        void closed(ConnectionID id) { arrive({Event::Kind::closed, id, {}}); }
        // Gathers an event without waking anyone, as the listener does with
        // what follows the endpoint's answer.
        void keep(Event::Kind kind, ConnectionID id) { pending.push_back({kind, id, {}}); }
    };
    explicit FakeListener(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void start(std::uint16_t port) override { log_->starts.push_back(port); }
    // Hands over what has gathered, in order, and leaves the store empty, so no event is acted on
    // twice. Whatever the caller's vector still held is discarded first.
    void takeEvents(std::vector<Event>& into) override {
        into.clear();
        into.swap(log_->pending);
    }
    void send(ConnectionID id, Response response) override {
        // Head and body are joined, which lets the string helpers for real replies work on these
        // as well.
        log_->sends.emplace_back(id, response.head + response.body);
    }
    // Only noted. The fake does not report the connection as closed, so a test has to raise that
    // event itself before the endpoint stops counting it.
    void close(ConnectionID id) override { log_->closes.push_back(id); }
    void stop() override { log_->stops += 1; }

private:
    std::shared_ptr<Log> log_;
};

// One log serves all listeners made here. A new listener replaces the stored callbacks, while the
// counts and lists go on, which is why some tests clear them or remember a starting value.
class MetricsEndpointLogicTest : public ::testing::Test, public EndpointFixture {
protected:
    void SetUp() override {
        endpoint = MetricsEndpoint::create(service, settings, h.executor,
                                           [log = log](LoopbackListener::Events events) {
                                               log->events = std::move(events);
                                               log->made += 1;
                                               return std::make_unique<FakeListener>(log);
                                           });
    }
    // start() alone leaves the endpoint waiting. It counts as listening after the listener has
    // reported a port and the executor has run.
    void listen(std::uint16_t port = 9273) {
        endpoint->start();
        log->events.ready(port);
        h.executor->runUntilIdle();
    }
    // Opens a connection and sends a valid GET on it. The Host line assumes the default port of
    // listen(); after listening on another port the request would be refused.
    void request(LoopbackListener::ConnectionID id, const std::string& path) {
        log->accepted(id);
        log->request(id, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:9273\r\n\r\n");
        h.executor->runUntilIdle();
    }

    std::shared_ptr<FakeListener::Log> log = std::make_shared<FakeListener::Log>();
    std::shared_ptr<MetricsEndpoint> endpoint;
};

// The second start finds a listener that is still coming up and must not make another. The setting
// of 80 also shows that the fallback port is what reaches the listener.
TEST_F(MetricsEndpointLogicTest, StartingTwiceMakesOneListenerOnTheSettingsPort) {
    settings->setEndpointPort(80);
    endpoint->start();
    EXPECT_TRUE(endpoint->hasListener());
    EXPECT_FALSE(endpoint->isListening().get());
    endpoint->start();
    EXPECT_EQ(log->made, 1);
    EXPECT_EQ(log->starts, std::vector<std::uint16_t>{9273});
}

// A port in use has a text of its own that names the port, while the other failures pass on the
// system's reason. Each round listens again on the same endpoint, so it also shows that a failure
// does not block the next start.
TEST_F(MetricsEndpointLogicTest, FailureMessages) {
    using Kind = LoopbackListener::Failure::Kind;
    const struct {
        Kind kind;
        std::string message;
    } cases[] = {
        {Kind::addressInUse, "Port 9273 is in use by another app. Choose another port."},
        {Kind::couldNotStart, "The endpoint could not start: Permission denied"},
        {Kind::stopped, "The endpoint stopped: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        listen();
        EXPECT_TRUE(endpoint->isListening().get());
        log->events.failed({c.kind, "Permission denied"});
        h.executor->runUntilIdle();
        EXPECT_EQ(endpoint->errorMessage().get(), c.message);
        EXPECT_FALSE(endpoint->isListening().get());
        EXPECT_FALSE(endpoint->hasListener());
    }
}

// Callbacks may already be on their way when the endpoint stops. The copy stands for them: called
// after the stop, it must not revive the state, set a message or open a connection.
TEST_F(MetricsEndpointLogicTest, LateEventsOfAStoppedListenerAreIgnored) {
    endpoint->start();
    const auto stale = log->events;
    endpoint->stop();
    stale.ready(9273);
    stale.failed({LoopbackListener::Failure::Kind::stopped, "gone"});
    log->pending.push_back({LoopbackListener::Event::Kind::accepted, 1, {}});
    stale.arrived();
    h.executor->runUntilIdle();
    EXPECT_FALSE(endpoint->isListening().get());
    EXPECT_EQ(endpoint->errorMessage().get(), std::nullopt);
    EXPECT_EQ(endpoint->connectionCount(), 0u);
}

// "Choose another port" must be answerable: a new port setting moves a
// listener there and has an endpoint that is on but failed try it at once.
TEST_F(MetricsEndpointLogicTest, ANewPortMovesTheListenerOrRetriesAfterAFailure) {
    using Kind = LoopbackListener::Failure::Kind;
    // The states an endpoint can be in when the port setting changes. The last one failed first
    // and was switched off afterwards, so its message is still there although nothing should
    // start.
    enum class Before {
        off,
        starting,
        listening,
        portInUse,
        couldNotStart,
        switchedOffAfterFailure
    };
    const struct {
        const char* name;
        Before before;
        std::vector<std::uint16_t> starts;  // after the change
        bool listening;                     // once the new listener is ready
        std::optional<std::string> message;
    } cases[] = {
        {"off stays off", Before::off, {}, false, std::nullopt},
        {"a starting listener moves", Before::starting, {12000}, true, std::nullopt},
        {"a listener moves", Before::listening, {12000}, true, std::nullopt},
        {"a port in use is left for the new one", Before::portInUse, {12000}, true, std::nullopt},
        {"any failure tries again", Before::couldNotStart, {12000}, true, std::nullopt},
        {"switched off after a failure stays off",
         Before::switchedOffAfterFailure,
         {},
         false,
         "Port 9273 is in use by another app. Choose another port."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a new endpoint for this case, so no failure or message is carried over. The log
        // is shared by all cases, hence the clearing.
        SetUp();
        log->starts.clear();
        settings->setEndpointPort(9273);
        settings->setEndpointEnabled(c.before != Before::off);
        switch (c.before) {
            case Before::off:
                break;
            case Before::starting:
                endpoint->start();
                break;
            case Before::listening:
                listen();
                break;
            case Before::portInUse:
            case Before::switchedOffAfterFailure:
                endpoint->start();
                log->events.failed({Kind::addressInUse, "Address already in use"});
                break;
            case Before::couldNotStart:
                endpoint->start();
                log->events.failed({Kind::couldNotStart, "Permission denied"});
                break;
        }
        // Lets the endpoint take in the failure before the port changes; until then it would still
        // look as if it were starting.
        h.executor->runUntilIdle();
        if (c.before == Before::switchedOffAfterFailure) {
            settings->setEndpointEnabled(false);
            endpoint->stop();
        }
        // Drops the starts that belong to the preparation, so the list below shows what the change
        // of port caused.
        log->starts.clear();

        settings->setEndpointPort(12000);
        endpoint->portSettingChanged();
        // Checked before the executor runs: the new listener is started within the call itself.
        EXPECT_EQ(log->starts, c.starts);
        // Without a new start the stored callbacks belong to an old listener or to none, so there
        // is nothing that could report ready.
        if (!c.starts.empty()) {
            log->events.ready(12000);
        }
        h.executor->runUntilIdle();
        EXPECT_EQ(endpoint->isListening().get(), c.listening);
        EXPECT_EQ(endpoint->errorMessage().get(), c.message);
        endpoint->stop();
    }
}

// Asking again for the stored port starts only an endpoint that is on and
// whose start failed.
TEST_F(MetricsEndpointLogicTest, ARetryStartsOnlyAnEndpointThatIsOnAndFailed) {
    // The same states as for a new port, with the two kinds of failure taken together, since a
    // retry treats them alike.
    enum class Before { off, starting, listening, failed, switchedOffAfterFailure };
    const struct {
        const char* name;
        Before before;
        std::vector<std::uint16_t> starts;  // after the retry
    } cases[] = {
        {"off stays off", Before::off, {}},
        {"a starting listener is left alone", Before::starting, {}},
        {"a listener is not restarted", Before::listening, {}},
        {"a failed start is tried again", Before::failed, {9273}},
        {"switched off after a failure stays off", Before::switchedOffAfterFailure, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        settings->setEndpointPort(9273);
        settings->setEndpointEnabled(c.before != Before::off);
        if (c.before == Before::starting) {
            endpoint->start();
        } else if (c.before == Before::listening) {
            listen();
        } else if (c.before != Before::off) {
            endpoint->start();
            log->events.failed(
                {LoopbackListener::Failure::Kind::addressInUse, "Address already in use"});
            h.executor->runUntilIdle();
        }
        if (c.before == Before::switchedOffAfterFailure) {
            settings->setEndpointEnabled(false);
            endpoint->stop();
        }
        log->starts.clear();
        // Listeners made so far, since the count runs on through the cases. The difference shows
        // that a refused retry does not even create one.
        const int made = log->made;

        endpoint->retryFailedStart();
        EXPECT_EQ(log->starts, c.starts);
        EXPECT_EQ(log->made - made, static_cast<int>(c.starts.size()));
        endpoint->stop();
    }
}

// Stopped for quitting, the endpoint stays stopped whatever asks it to start.
TEST_F(MetricsEndpointLogicTest, OnceStoppedAtQuitNothingStartsItAgain) {
    // Switched on, so the setting cannot be what keeps the endpoint from starting again below.
    settings->setEndpointEnabled(true);
    listen();
    request(1, "/nowhere");
    // A second connection that has sent nothing, so the stop has to end both an answered and a
    // silent one.
    log->accepted(2);
    h.executor->runUntilIdle();
    const int made = log->made;

    endpoint->stopAtQuit();
    EXPECT_FALSE(endpoint->isListening().get());
    EXPECT_EQ(endpoint->connectionCount(), 0u);
    EXPECT_EQ(log->stops, 1);

    // Three ways that start an endpoint otherwise: a plain start, a new port and a retry. After
    // the final stop none of them may make a listener.
    endpoint->start();
    settings->setEndpointPort(12000);
    endpoint->portSettingChanged();
    endpoint->retryFailedStart();
    h.executor->runUntilIdle();
    EXPECT_EQ(log->made, made);
    EXPECT_FALSE(endpoint->hasListener());
}

// A listener per start, each with its own log; every listener numbers its
// connections from 1, as the real one does.
class MetricsEndpointRestartTest : public ::testing::Test, public EndpointFixture {
protected:
    using Kind = LoopbackListener::Failure::Kind;

    // Unlike the other fixture, each listener gets a log of its own here, so a reply or a cut can
    // be traced to the listener it was sent through.
    void SetUp() override {
        endpoint = MetricsEndpoint::create(service, settings, h.executor,
                                           [this](LoopbackListener::Events events) {
                                               auto log = std::make_shared<FakeListener::Log>();
                                               log->events = std::move(events);
                                               logs.push_back(log);
                                               return std::make_unique<FakeListener>(log);
                                           });
    }
    // Returns the newest listener's log. The reference stays good when the vector grows, because
    // the logs are held by pointer.
    FakeListener::Log& listen() {
        endpoint->start();
        logs.back()->events.ready(9273);
        h.executor->runUntilIdle();
        return *logs.back();
    }
    // On the first listener: connection 1 asks for metrics and, without
    // fresh readings, waits 3 s for its snapshot; connection 2 sends nothing.
    // Then that listener fails and the endpoint is started again.
    void failWithOpenConnectionsAndRestart() {
        FakeListener::Log& first = listen();
        first.accepted(1);
        first.request(1, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9273\r\n\r\n");
        first.accepted(2);
        h.executor->runUntilIdle();
        first.events.failed({Kind::stopped, "Software caused connection abort"});
        h.executor->runUntilIdle();
        ASSERT_FALSE(endpoint->hasListener());
        listen();
        ASSERT_EQ(logs.size(), 2u);
    }

    std::vector<std::shared_ptr<FakeListener::Log>> logs;
    std::shared_ptr<MetricsEndpoint> endpoint;
};

// A failed listener stops accepting, but its open connections live on until they are done. Two
// listeners are then in use at once, and since both count from 1, the endpoint must tell
// connections apart by listener as well as by number.
TEST_F(MetricsEndpointRestartTest, ConnectionsOpenAtAFailureFinishAfterARestart) {
    failWithOpenConnectionsAndRestart();
    FakeListener::Log& failed = *logs[0];
    FakeListener::Log& current = *logs[1];
    EXPECT_TRUE(endpoint->isListening().get());
    EXPECT_EQ(failed.stops, 0) << "stopping it would drop its connections";
    // Would replace or be taken for the old connection 1 if the number alone were the key.
    current.accepted(1);  // the same number as the failed listener's first
    h.executor->runUntilIdle();
    EXPECT_EQ(endpoint->connectionCount(), 3u) << "the limit counts them all";

    // At 3 s the old request times out and is answered. At 5 s the two silent connections are cut,
    // the old listener's second and the new one's first.
    h.executor->advance(5s);
    ASSERT_EQ(failed.sends.size(), 1u) << "answered once its snapshot came";
    EXPECT_EQ(failed.sends[0].first, 1u);
    EXPECT_EQ(statusLine(failed.sends[0].second), "HTTP/1.1 200 OK");
    EXPECT_TRUE(current.sends.empty());
    // Each silent connection is cut on its own listener.
    EXPECT_EQ(failed.closes, std::vector<LoopbackListener::ConnectionID>{2});
    EXPECT_EQ(current.closes, std::vector<LoopbackListener::ConnectionID>{1});

    // The failed listener goes with its last connection; the current one
    // stays.
    failed.closed(2);
    // Connection 1 has been answered but has not closed, so the failed listener still has a
    // connection and must not be stopped yet.
    h.executor->runUntilIdle();
    EXPECT_EQ(failed.stops, 0);
    failed.closed(1);
    h.executor->runUntilIdle();
    EXPECT_EQ(failed.stops, 1);
    EXPECT_EQ(current.stops, 0);
    EXPECT_TRUE(endpoint->isListening().get());

    // Late events of the listener that went change nothing.
    failed.accepted(3);
    failed.events.ready(9273);
    failed.events.failed({Kind::stopped, "gone"});
    h.executor->runUntilIdle();
    EXPECT_TRUE(endpoint->isListening().get());
    EXPECT_EQ(endpoint->errorMessage().get(), std::nullopt);
    // The connection left over is the new listener's first: its close was asked for, but the test
    // never reported it as done.
    EXPECT_EQ(endpoint->connectionCount(), 1u);
}

// With no connection to wait for, a failed listener has no reason to stay and is stopped as part
// of handling the failure.
TEST_F(MetricsEndpointRestartTest, AFailureWithNothingOpenLetsTheListenerGoAtOnce) {
    listen();
    logs[0]->events.failed({Kind::stopped, "Software caused connection abort"});
    h.executor->runUntilIdle();
    EXPECT_EQ(logs[0]->stops, 1);
}

// A stop reaches the failed listener that was kept for its connections as well as the current one,
// each once, and drops the request that was still waiting for its snapshot.
TEST_F(MetricsEndpointRestartTest, StopEndsTheConnectionsOfAFailedListenerToo) {
    failWithOpenConnectionsAndRestart();
    endpoint->stop();
    EXPECT_EQ(logs[0]->stops, 1);
    EXPECT_EQ(logs[1]->stops, 1);
    EXPECT_EQ(endpoint->connectionCount(), 0u);
    h.executor->advance(5s);  // the snapshot comes and finds nothing to answer
    EXPECT_TRUE(logs[0]->sends.empty());
}

// The ninth is closed on arrival and never counted. Once connection 3 is gone there are seven, so
// the tenth is let in and the list of closes does not grow.
TEST_F(MetricsEndpointLogicTest, ConnectionsAreLimitedToEight) {
    listen();
    for (LoopbackListener::ConnectionID id = 1; id <= 9; ++id) {
        log->accepted(id);
    }
    h.executor->runUntilIdle();
    EXPECT_EQ(endpoint->connectionCount(), 8u);
    EXPECT_EQ(log->closes, std::vector<LoopbackListener::ConnectionID>{9});

    log->closed(3);
    log->accepted(10);
    h.executor->runUntilIdle();
    EXPECT_EQ(endpoint->connectionCount(), 8u);
    EXPECT_EQ(log->closes.size(), 1u);
}

// Two deadlines apply, both counted from acceptance: 5 s for a connection that has not sent a
// request, 15 s for one whose request was taken up. Both connections open at time zero, so the
// silent one goes at 5 s and the other 10 s later.
TEST_F(MetricsEndpointLogicTest, AConnectionBeingAnsweredIsCutAtFifteenSecondsNotFive) {
    listen();
    request(1, "/metrics");  // no fresh readings: the snapshot takes its 3 s
    log->accepted(2);        // silent
    h.executor->runUntilIdle();
    EXPECT_EQ(endpoint->answeringCount(), 1u);

    h.executor->advance(5s);
    EXPECT_EQ(log->sends.size(), 1u) << "answered after the 3 s wait";
    EXPECT_EQ(log->closes, std::vector<LoopbackListener::ConnectionID>{2});

    h.executor->advance(10s - 1ns);
    EXPECT_EQ(log->closes.size(), 1u);
    h.executor->advance(1ns);
    EXPECT_EQ(log->closes, (std::vector<LoopbackListener::ConnectionID>{2, 1}));
}

// One timer serves all connections and has to be set again for the next deadline after each cut.
// Connection 1 opens at 0 s and is due at 5 s, connection 2 opens at 2 s and is due at 7 s.
TEST_F(MetricsEndpointLogicTest, EachConnectionKeepsItsOwnWatchdogDeadline) {
    listen();
    log->accepted(1);
    h.executor->advance(2s);
    log->accepted(2);
    log->accepted(3);
    h.executor->runUntilIdle();
    log->closed(3);  // gone before its deadline: no close for it

    h.executor->advance(3s - 1ns);
    EXPECT_TRUE(log->closes.empty());
    h.executor->advance(1ns);
    EXPECT_EQ(log->closes, std::vector<LoopbackListener::ConnectionID>{1});
    h.executor->advance(2s - 1ns);
    EXPECT_EQ(log->closes.size(), 1u);
    h.executor->advance(1ns);
    EXPECT_EQ(log->closes, (std::vector<LoopbackListener::ConnectionID>{1, 2}));

    // Later connections arm the watchdog again.
    log->closed(1);
    log->closed(2);
    // Accepted at 7 s, after the last watched connection was gone, so the timer has to start
    // afresh and cuts it at 12 s.
    log->accepted(4);
    h.executor->advance(5s);
    EXPECT_EQ(log->closes, (std::vector<LoopbackListener::ConnectionID>{1, 2, 4}));
}

// Gathering must not change the order. Taken in order, the close leaves seven connections and the
// ninth fits; with the openings handled first, the ninth would be one too many and be closed.
TEST_F(MetricsEndpointLogicTest, EventsGatheredTogetherAreActedOnInOrder) {
    feedEverything();
    listen();
    using Kind = LoopbackListener::Event::Kind;
    const std::string get = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9273\r\n\r\n";
    // Eight connections open; one closes and a ninth with its request comes,
    // all before the main thread wakes.
    for (LoopbackListener::ConnectionID id = 1; id <= 8; ++id) {
        // Put straight into the store without a wake, so that one wake finds the whole batch.
        log->pending.push_back({Kind::accepted, id, {}});
    }
    log->pending.push_back({Kind::closed, 3, {}});
    log->pending.push_back({Kind::accepted, 9, {}});
    log->pending.push_back({Kind::request, 9, get});
    log->events.arrived();
    h.executor->runUntilIdle();
    EXPECT_TRUE(log->closes.empty()) << "the close came before the ninth";
    ASSERT_EQ(log->sends.size(), 1u);
    EXPECT_EQ(log->sends[0].first, 9u);
    EXPECT_EQ(statusLine(log->sends[0].second), "HTTP/1.1 200 OK");
}

// Events that follow an answer do not wake the endpoint, so it goes on watching a connection that
// is already gone. The timer at 5 s has to take the waiting events first; it then finds nothing to
// cut and is not set again.
TEST_F(MetricsEndpointLogicTest, ANormalExchangeLeavesNoDeadlineAndNoTimerBehind) {
    feedEverything();
    listen();
    request(1, "/metrics");
    ASSERT_EQ(log->sends.size(), 1u);
    // The listener keeps the answered connection's events back without
    // waking anyone; the watchdog takes them before it cuts.
    log->keep(LoopbackListener::Event::Kind::answered, 1);
    log->keep(LoopbackListener::Event::Kind::closed, 1);
    // The two events above are still in the store, so the endpoint does not know yet that the
    // connection has ended.
    EXPECT_EQ(endpoint->watchedCount(), 1u);

    h.executor->advance(5s);
    EXPECT_EQ(endpoint->connectionCount(), 0u);
    EXPECT_EQ(endpoint->answeringCount(), 0u);
    EXPECT_EQ(endpoint->watchedCount(), 0u);
    EXPECT_FALSE(endpoint->isWatchdogArmed());
    h.executor->advance(15s);
    EXPECT_TRUE(log->closes.empty());
}

TEST_F(MetricsEndpointLogicTest, AnAnsweredPeerThatNeverClosesIsStillCutOff) {
    using Kind = LoopbackListener::Event::Kind;
    feedEverything();
    listen();
    const struct {
        const char* name;
        bool endpointAnswers;               // else the listener answered invalid bytes itself
        std::chrono::nanoseconds cutAfter;  // since the connection was accepted
    } cases[] = {
        // Its request was being answered at 5 s, so the second stage applies.
        {"a request the endpoint answered", true, 15s},
        // The endpoint never saw a request: cut at the first stage.
        {"bytes the listener answered with 400", false, 5s},
    };
    // Runs on through the cases, since both use the same endpoint and a number must not come back.
    LoopbackListener::ConnectionID id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        id += 1;
        log->closes.clear();
        if (c.endpointAnswers) {
            request(id, "/metrics");
            log->keep(Kind::answered, id);
        } else {
            // Acceptance and answer reach the endpoint in one batch, with the wake coming from the
            // second.
            log->keep(Kind::accepted, id);
            log->arrive({Kind::answered, id, {}});  // this one wakes
        }
        h.executor->runUntilIdle();

        h.executor->advance(c.cutAfter - 1ns);
        EXPECT_TRUE(log->closes.empty());
        h.executor->advance(1ns);
        EXPECT_EQ(log->closes, std::vector<LoopbackListener::ConnectionID>{id});

        // The cut is reported back like any close; nothing is left to time.
        log->keep(Kind::closed, id);
        // Long enough for either deadline to fire once more if the closed connection were still
        // being watched.
        h.executor->advance(15s);
        EXPECT_EQ(log->closes.size(), 1u);
        EXPECT_EQ(endpoint->watchedCount(), 0u);
        EXPECT_FALSE(endpoint->isWatchdogArmed());
    }
}

// An answered connection no longer takes one of the eight places, even while its peer keeps it
// open. It stays under the watchdog all the same, so such connections cannot gather without end.
TEST_F(MetricsEndpointLogicTest, PeersThatNeverCloseCannotHoldEverySlot) {
    using Kind = LoopbackListener::Event::Kind;
    feedEverything();
    listen();
    // Eight clients read their answers and keep their connections open.
    for (LoopbackListener::ConnectionID id = 1; id <= 8; ++id) {
        request(id, "/metrics");
        log->keep(Kind::answered, id);
    }
    ASSERT_EQ(log->sends.size(), 8u);
    // Its arrival is the wake that also hands over the answer event of connection 8. That event
    // comes first in the batch, so there is room before the ninth is counted.
    request(9, "/metrics");
    EXPECT_TRUE(log->closes.empty()) << "answered connections leave the limit";
    EXPECT_EQ(log->sends.size(), 9u);

    h.executor->advance(15s);
    EXPECT_EQ(log->closes.size(), 9u) << "and are cut by the watchdog";
}

// The listener may end up on another port than the setting names, and the Host check has to follow
// the real one. Here 40000 is bound and 9300 is set, so the request that names the setting's port
// is refused.
TEST_F(MetricsEndpointLogicTest, RoutesWithTheBoundPortNotTheSetting) {
    feedEverything();
    settings->setEndpointPort(9300);
    listen(40000);  // the port the listener reports
    log->accepted(1);
    log->request(1, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:40000\r\n\r\n");
    log->accepted(2);
    log->request(2, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9300\r\n\r\n");
    h.executor->runUntilIdle();
    ASSERT_EQ(log->sends.size(), 2u);
    // Sorted by connection, so the check does not depend on which of the two was answered first.
    std::map<LoopbackListener::ConnectionID, std::string> replies(log->sends.begin(),
                                                                  log->sends.end());
    EXPECT_EQ(statusLine(replies[1]), "HTTP/1.1 200 OK");
    EXPECT_EQ(statusLine(replies[2]), "HTTP/1.1 403 Forbidden");
}

// The process name is in the model when the request is answered, so its absence from the reply
// shows that the endpoint keeps it back and not that there was nothing to show.
TEST_F(MetricsEndpointLogicTest, AnswersAreRedacted) {
    feedEverything();
    ProcessSnapshot processes;
    processes.topCPU = {{1, "secret-process", 0.5f, 0, 0}};
    PublishingHarness::deliver(h.models.processes->feed(), ProcessSample{processes, {}}, h.now());
    listen();
    request(1, "/v1/status");
    ASSERT_EQ(log->sends.size(), 1u);
    EXPECT_EQ(log->sends[0].second.find("secret-process"), std::string::npos);
}

}  // namespace
}  // namespace quillmere
