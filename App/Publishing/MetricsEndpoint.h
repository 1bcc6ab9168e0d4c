#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Foundation/AppSettings.h"
#include "App/Foundation/ObservableValue.h"
#include "App/Publishing/LiveSnapshotService.h"
#include "Integration/LoopbackHTTP.h"
#include "Platform/Logger.h"
#include "Platform/LoopbackListener.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

// The optional loopback HTTP server: "/metrics" as Prometheus text and
// "/v1/status" as one JSON line, each from a fresh, redacted snapshot. It
// answers on 127.0.0.1 only, and bounds what a client can cost: 8 open
// connections, one request each, 5 s to send it, 15 s in all once it is
// being answered (the client's close of an answered connection included).
//
//   auto endpoint = MetricsEndpoint::create(snapshots, settings, main);
//   endpoint->start();                  // isListening once the port is bound
//   endpoint->isListening().observe(view, [](View& v) { v.refresh(); });
//
// The port is the setting when it lies in 1024 to 65535, else 9273; routing
// (the Host check) and logs use the port actually bound. Failures end in
// errorMessage, which the settings page shows; the endpoint never restarts
// itself: a caller's start(), a new port (portSettingChanged) or the user's
// retry (retryFailedStart) tries again. Once stopped for quitting
// (stopAtQuit), nothing starts it again.
//
// Every "/metrics" and "/v1/status" request gets a snapshot of its own from
// the service; nothing is kept between requests (the service's 60 s hold
// keeps the feeds sampling, so a periodic scraper rarely waits).
//
// Main thread only; the listener's wake-ups reach it through posted tasks
// that hold it weakly, and it takes the listener's gathered events there.
// Made through create().
class MetricsEndpoint : public std::enable_shared_from_this<MetricsEndpoint> {
    struct PassKey {};

public:
    using ListenerFactory =
        std::function<std::unique_ptr<LoopbackListener>(LoopbackListener::Events)>;

    static constexpr std::uint16_t fallbackPort = 9273;
    static constexpr std::size_t maximumConnections = 8;
    static constexpr std::chrono::seconds firstWatchdog{5};
    static constexpr std::chrono::seconds secondWatchdog{10};
    static constexpr const char* queueLabel = "com.kestrova.quillmere.endpoint";

    // The listener on Asio, unless a test gives its own.
    static std::shared_ptr<MetricsEndpoint> create(std::shared_ptr<LiveSnapshotService> snapshots,
                                                   std::shared_ptr<AppSettings> settings,
                                                   std::shared_ptr<MainExecutor> main,
                                                   ListenerFactory makeListener = {});

    MetricsEndpoint(PassKey, std::shared_ptr<LiveSnapshotService> snapshots,
                    std::shared_ptr<AppSettings> settings, std::shared_ptr<MainExecutor> main,
                    ListenerFactory makeListener);
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    // Starts listening unless a listener exists already.
    void start();
    // Stops listening and drops every connection; errorMessage stays.
    void stop();
    // Stops as stop() does, for good: the app is quitting, and what still
    // happens while it closes (the settings window committing a typed port,
    // a late command) must not bind a port again.
    void stopAtQuit();
    // The port setting changed: a listener, starting or listening, moves to
    // the new port, and an endpoint that is switched on but failed tries it,
    // since its message asked the user for another port. One switched off
    // stays off.
    void portSettingChanged();
    // The user asks again for the stored port: an endpoint switched on whose
    // last start failed tries it once more (the program that held it may have
    // let it go). A listener, starting or listening, is left as it is, and
    // one switched off stays off.
    void retryFailedStart();

    ObservableValue<bool>& isListening() { return isListening_; }
    const ObservableValue<bool>& isListening() const { return isListening_; }
    ObservableValue<std::optional<std::string>>& errorMessage() { return errorMessage_; }
    const ObservableValue<std::optional<std::string>>& errorMessage() const {
        return errorMessage_;
    }
    // Whether a listener exists (starting or listening).
    bool hasListener() const { return current_.has_value(); }
    // The port bound while listening.
    std::optional<std::uint16_t> boundPort() const;
    // Open connections that count against the limit: accepted and not yet
    // answered whole.
    std::size_t connectionCount() const { return connections_.size(); }
    // Connections whose request was taken, until they are gone.
    std::size_t answeringCount() const { return answering_.size(); }
    // Connections the watchdog will cut unless they close first, and whether
    // its timer is armed.
    std::size_t watchedCount() const { return deadlines_.size(); }
    bool isWatchdogArmed() const { return watchdogAt_.has_value(); }

    // The port to listen on for a stored setting.
    static std::uint16_t listeningPort(std::uint16_t setting);

    // The answer to a routed request, given the snapshot for the two data
    // routes; the body is left out for exactly "HEAD" (the fixed answers
    // always carry theirs). Logs when the JSON cannot be made.
    static LoopbackListener::Response response(LoopbackHTTP::Route route, bool includeBody,
                                               const MetricsSnapshot& snapshot,
                                               const Logger& logger);

private:
    using ConnectionID = LoopbackListener::ConnectionID;
    // Each listener numbers its connections on its own, so a connection is
    // known by its listener's generation and its number there.
    struct Connection {
        std::uint64_t listener = 0;
        ConnectionID id = 0;
        friend auto operator<=>(const Connection&, const Connection&) = default;
    };
    struct Listening {
        std::unique_ptr<LoopbackListener> listener;
        std::optional<std::uint16_t> boundPort;
    };

    // `port` is the one asked for, which a failure to bind names.
    LoopbackListener::Events events(std::uint64_t generation, std::uint16_t port);
    void ready(std::uint16_t port);
    void failed(const LoopbackListener::Failure& failure, std::uint16_t port);
    void fail(const std::string& message);
    // Acts on what a listener has gathered, in order; a failed listener goes
    // once its last connection has.
    void takeEvents(std::uint64_t generation);
    void accepted(Connection connection);
    // Answered whole; the peer's close is awaited, at most until the deadline.
    void answered(Connection connection);
    // Gone: its deadline is forgotten.
    void closed(Connection connection);
    void answer(Connection connection, std::string head);
    // One timer serves every connection's watchdog: it is armed for the
    // earliest deadline, so a burst of short connections leaves no timer
    // behind each.
    void watch(Connection connection);
    void armWatchdog();
    void watchdogFired();
    void forgetDeadlines();
    void cancel(Connection connection);
    LoopbackListener* listenerOf(std::uint64_t generation) const;
    bool hasConnections(std::uint64_t generation) const;

    std::shared_ptr<LiveSnapshotService> snapshots_;
    std::shared_ptr<AppSettings> settings_;
    std::shared_ptr<MainExecutor> main_;
    ListenerFactory makeListener_;
    Logger logger_;

    ObservableValue<bool> isListening_{false};
    ObservableValue<std::optional<std::string>> errorMessage_{std::nullopt};
    // Every listener by generation: the current one, which accepts, and
    // failed ones kept until the connections they had open are gone, so that
    // a restart after a failure lets those finish. Each listener's events
    // carry its generation; those of a listener no longer here are ignored.
    std::map<std::uint64_t, Listening> listeners_;
    std::optional<std::uint64_t> current_;
    std::uint64_t generation_ = 0;
    bool quitting_ = false;
    std::set<Connection> connections_;
    std::set<Connection> answering_;
    // Reused for every take.
    std::vector<LoopbackListener::Event> inbox_;
    // When each open connection is cut (monotonic nanoseconds): 5 s after it
    // was accepted, or 10 s later when it was being answered by then. An
    // answered connection keeps its deadline until it is closed.
    struct Deadline {
        std::uint64_t at = 0;
        bool answering = false;
    };
    std::map<Connection, Deadline> deadlines_;
    DelayedTaskHandle watchdog_;
    std::optional<std::uint64_t> watchdogAt_;
};

}  // namespace quillmere
