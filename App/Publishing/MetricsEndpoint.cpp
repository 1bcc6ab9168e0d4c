/*
 * Runs a small HTTP server on the loopback address: the listener gathers events, and the endpoint
 * acts on them on the main executor. start() gives each listener a new generation number, which
 * its posted tasks carry, and takeEvents() turns the gathered events into accepted, answer,
 * answered and closed steps. Three tables keyed by generation and connection number hold what is
 * open, what is being answered and when each is cut. One timer serves the deadlines, and a failed
 * listener lingers until those tables no longer name it. stop() empties everything at once.
 */
#include "App/Publishing/MetricsEndpoint.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>
#include <variant>

#include "Core/LogSubsystem.h"
#include "Integration/MetricsSnapshotJSON.h"
#include "Integration/PrometheusEncoder.h"
#include "Integration/WireCoding.h"
#include "Platform/AsioLoopbackListener.h"
#include "Platform/CodingError.h"

namespace quillmere {

std::shared_ptr<MetricsEndpoint> MetricsEndpoint::create(
    std::shared_ptr<LiveSnapshotService> snapshots, std::shared_ptr<AppSettings> settings,
    std::shared_ptr<MainExecutor> main, ListenerFactory makeListener) {
    // An empty std::function tests false, so leaving out the argument selects the Asio listener.
    if (!makeListener) {
        makeListener = [](LoopbackListener::Events events) -> std::unique_ptr<LoopbackListener> {
            return std::make_unique<AsioLoopbackListener>(std::move(events));
        };
    }
    // The object has to be owned by a shared_ptr: events(), answer() and armWatchdog() call
    // weak_from_this(), which would otherwise give an empty pointer and turn their callbacks into
    // no-ops.
    return std::make_shared<MetricsEndpoint>(PassKey{}, std::move(snapshots), std::move(settings),
                                             std::move(main), std::move(makeListener));
}

MetricsEndpoint::MetricsEndpoint(PassKey, std::shared_ptr<LiveSnapshotService> snapshots,
                                 std::shared_ptr<AppSettings> settings,
                                 std::shared_ptr<MainExecutor> main, ListenerFactory makeListener)
    : snapshots_(std::move(snapshots)),
      settings_(std::move(settings)),
      main_(std::move(main)),
      makeListener_(std::move(makeListener)),
      logger_(LogSubsystem::app, "endpoint") {}

// Weak pointers in tasks still queued no longer lock by now, so those tasks do nothing; the
// listeners and a pending timer still have to be stopped here.
MetricsEndpoint::~MetricsEndpoint() {
    stop();
}

// A setting of 80 gives 9273 and 1024 stays 1024; the upper end needs no test, since the type ends
// at 65535.
std::uint16_t MetricsEndpoint::listeningPort(std::uint16_t setting) {
    // Never a privileged port, whatever the settings file says.
    return setting >= 1024 ? setting : fallbackPort;
}

std::optional<std::uint16_t> MetricsEndpoint::boundPort() const {
    if (!current_) {
        return std::nullopt;
    }
    // Still empty while the listener is starting, because ready() fills the number in.
    return listeners_.at(*current_).boundPort;
}

void MetricsEndpoint::start() {
    if (current_ || quitting_) {
        return;
    }
    const std::uint16_t port = listeningPort(settings_->endpointPort());
    // Connections of a listener that failed stay: they are left to finish.
    const std::uint64_t generation = ++generation_;
    std::unique_ptr<LoopbackListener> listener;
    try {
        // The generation is used up even if the factory throws, so a later listener never gets the
        // same number and a late task cannot reach the wrong one.
        listener = makeListener_(events(generation, port));
    } catch (const std::exception& error) {
        // No listener is current here, so fail() has no events to take and just reports the
        // message.
        fail(std::string("The endpoint could not start: ") + error.what());
        return;
    }
    // The reference stays good after the move into the table, since only the owning pointer moves
    // and not the listener.
    LoopbackListener& started = *listener;
    listeners_[generation] = Listening{std::move(listener), std::nullopt};
    // Both the table entry and current_ must be in place before the listener starts: tasks from
    // its callbacks are dropped when their generation is not found, and ready or failure also when
    // it is not the current one.
    current_ = generation;
    logger_.debug("Listening on {} for 127.0.0.1:{}", queueLabel, port);
    started.start(port);
}

void MetricsEndpoint::stop() {
    for (auto& [generation, listening] : listeners_) {
        listening.listener->stop();
    }
    // With the table empty, tasks that the old listeners have already posted find no entry and are
    // dropped. generation_ is not reset, so they cannot match a listener started later either.
    listeners_.clear();
    current_.reset();
    connections_.clear();
    answering_.clear();
    forgetDeadlines();
    isListening_.set(false);
}

void MetricsEndpoint::stopAtQuit() {
    // The flag goes up first, so that a start() made in response to what stop() changes already
    // finds it set.
    quitting_ = true;
    stop();
}

void MetricsEndpoint::portSettingChanged() {
    if (current_) {
        // stop() has to come first, since start() does nothing while a listener is current.
        // Connections open on the old port are dropped with it.
        stop();
        start();
        return;
    }
    retryFailedStart();
}

void MetricsEndpoint::retryFailedStart() {
    // Without a listener while switched on, the last start failed. Connections
    // still open on the failed listener are left to finish, as on any restart
    // after a failure.
    if (!current_ && settings_->endpointEnabled()) {
        // start() does not look at the on/off setting itself, so the test above is what keeps a
        // switched-off endpoint off.
        start();
    }
}

// Builds the callbacks for one listener. None of them owns the endpoint: they hold it weakly and
// name their listener by generation, so a callback that comes late finds nothing to act on.
LoopbackListener::Events MetricsEndpoint::events(std::uint64_t generation, std::uint16_t port) {
    std::weak_ptr<MetricsEndpoint> weak = weak_from_this();
    auto main = main_;
    // Runs `work` on the main executor if the endpoint and this listener are
    // still there.
    auto onMain = [weak, main, generation](auto work) {
        main->post([weak, generation, work = std::move(work)] {
            // Locked when the task runs, not when it is posted, because the endpoint may go away
            // while the task is queued.
            auto self = weak.lock();
            if (self && self->listeners_.count(generation) != 0) {
                work(*self);
            }
        });
    };
    // The same for what only the listener that accepts may change.
    auto onMainWhileCurrent = [onMain, generation](auto work) {
        onMain([generation, work = std::move(work)](MetricsEndpoint& self) {
            // Being in the table is not enough here: a failed listener stays there while its
            // connections finish, and a late ready or failure from it must not change the state of
            // the one that replaced it.
            if (self.current_ == generation) {
                work(self);
            }
        });
    };

    LoopbackListener::Events events;
    // Captures nothing and so touches no endpoint state. It only judges whether a head is whole;
    // answer() parses the head again to get the request itself.
    events.frame = [](std::string_view bytes) {
        const LoopbackHTTP::Parsed parsed = LoopbackHTTP::parse(bytes);
        if (std::holds_alternative<LoopbackHTTP::Request>(parsed)) {
            return LoopbackListener::Frame::complete;
        }
        if (std::holds_alternative<LoopbackHTTP::Invalid>(parsed)) {
            return LoopbackListener::Frame::invalid;
        }
        return LoopbackListener::Frame::incomplete;
    };
    events.invalidResponse = LoopbackHTTP::response(LoopbackHTTP::Route::badRequest);
    events.ready = [onMainWhileCurrent](std::uint16_t bound) {
        onMainWhileCurrent([bound](MetricsEndpoint& self) { self.ready(bound); });
    };
    events.failed = [onMainWhileCurrent, port](LoopbackListener::Failure failure) {
        onMainWhileCurrent([failure, port](MetricsEndpoint& self) { self.failed(failure, port); });
    };
    // Uses the looser check on purpose: connections of a failed listener still have to be answered
    // and closed.
    events.arrived = [onMain, generation] {
        onMain([generation](MetricsEndpoint& self) { self.takeEvents(generation); });
    };
    return events;
}

void MetricsEndpoint::ready(std::uint16_t port) {
    // Reached through onMainWhileCurrent, so current_ is set and its entry exists.
    listeners_.at(*current_).boundPort = port;
    isListening_.set(true);
    errorMessage_.set(std::nullopt);
    logger_.info("Metrics endpoint on 127.0.0.1:{}", port);
}

void MetricsEndpoint::failed(const LoopbackListener::Failure& failure, std::uint16_t port) {
    using Kind = LoopbackListener::Failure::Kind;
    switch (failure.kind) {
        case Kind::addressInUse:
            fail("Port " + std::to_string(port) +
                 " is in use by another app. Choose another port.");
            return;
        case Kind::couldNotStart:
            fail("The endpoint could not start: " + failure.description);
            return;
        case Kind::stopped:
            fail("The endpoint stopped: " + failure.description);
            return;
    }
}

void MetricsEndpoint::fail(const std::string& message) {
    logger_.error("{}", Private{message});
    // The failed listener accepts nothing more; connections already open are
    // left to finish on it, also after a restart, until stop(). What it had
    // gathered is taken now, so that it goes at once if nothing is open.
    if (const auto failed = current_) {
        // Must be reset before the events are taken, because takeEvents() drops a listener only
        // when it is no longer the current one.
        current_.reset();
        takeEvents(*failed);
    }
    isListening_.set(false);
    errorMessage_.set(message);
}

void MetricsEndpoint::takeEvents(std::uint64_t generation) {
    auto* listener = listenerOf(generation);
    if (listener == nullptr) {
        return;
    }
    std::vector<LoopbackListener::Event> events;
    // The buffer is taken out of inbox_ for the walk and put back empty afterwards. That keeps its
    // capacity for the next take, and a nested call would fill a different vector instead of the
    // one being walked.
    events.swap(inbox_);
    listener->takeEvents(events);
    for (auto& event : events) {
        const Connection connection{generation, event.id};
        switch (event.kind) {
            case LoopbackListener::Event::Kind::accepted:
                accepted(connection);
                break;
            case LoopbackListener::Event::Kind::request:
                answer(connection, std::move(event.head));
                break;
            case LoopbackListener::Event::Kind::answered:
                answered(connection);
                break;
            case LoopbackListener::Event::Kind::closed:
                closed(connection);
                break;
        }
    }
    events.clear();
    inbox_.swap(events);
    // The current listener stays even when idle, as it still accepts. Any other goes as soon as
    // none of the three tables holds a connection of its generation.
    if (current_ != generation && !hasConnections(generation)) {
        if (auto found = listeners_.find(generation); found != listeners_.end()) {
            found->second.listener->stop();
            listeners_.erase(found);
        }
    }
}

void MetricsEndpoint::accepted(Connection connection) {
    // With 8 connections open, the ninth is closed at once and gets neither a table entry nor a
    // deadline. The count covers all generations together, so connections left on a failed
    // listener use up slots too.
    if (connections_.size() >= maximumConnections) {
        cancel(connection);
        return;
    }
    connections_.insert(connection);
    watch(connection);
}

void MetricsEndpoint::watch(Connection connection) {
    deadlines_[connection] =
        Deadline{snapshots_->clocks().monotonicNow() +
                     static_cast<std::uint64_t>(std::chrono::nanoseconds(firstWatchdog).count()),
                 false};
    armWatchdog();
}

// Keeps at most one timer, set no later than the earliest deadline. It may fire too early, for
// example after a connection closed in time; watchdogFired() then cuts nothing and arms again if
// deadlines remain.
void MetricsEndpoint::armWatchdog() {
    if (deadlines_.empty()) {
        return;  // a pending timer finds nothing due and stops
    }
    std::uint64_t earliest = UINT64_MAX;
    for (const auto& [connection, deadline] : deadlines_) {
        earliest = std::min(earliest, deadline.at);
    }
    if (watchdogAt_ && *watchdogAt_ <= earliest) {
        return;  // it fires first and arms again for the rest
    }
    // A timer still set at this point would fire after the earliest deadline, so it is replaced.
    if (watchdogAt_) {
        watchdog_.cancel();
    }
    const std::uint64_t now = snapshots_->clocks().monotonicNow();
    watchdogAt_ = earliest;
    std::weak_ptr<MetricsEndpoint> weak = weak_from_this();
    // A deadline already past gives a delay of 0. With unsigned numbers, 100 minus 130 would wrap
    // round to a huge delay.
    watchdog_ =
        main_->postAfter(std::chrono::nanoseconds(earliest > now ? earliest - now : 0), [weak] {
            // An empty watchdogAt_ means that forgetDeadlines() ran after this task was queued, so
            // nothing is left to watch.
            if (auto self = weak.lock(); self && self->watchdogAt_) {
                self->watchdogFired();
            }
        });
}

void MetricsEndpoint::watchdogFired() {
    // Cleared first because this timer is spent. Otherwise armWatchdog(), called at the end or for
    // a connection accepted below, would take it for one still pending and set no new one.
    watchdogAt_.reset();
    // What the listeners kept back: no cut for what has closed.
    std::vector<std::uint64_t> generations;
    // The numbers are copied because takeEvents() may erase a listener, which must not happen
    // during a walk over listeners_.
    for (const auto& [generation, listening] : listeners_) {
        generations.push_back(generation);
    }
    for (const std::uint64_t generation : generations) {
        takeEvents(generation);
    }
    const std::uint64_t now = snapshots_->clocks().monotonicNow();
    std::vector<Connection> due;
    for (auto& [connection, deadline] : deadlines_) {
        if (deadline.at > now) {
            continue;
        }
        if (!deadline.answering && answering_.count(connection) != 0) {
            // Being answered: 10 s more.
            deadline.answering = true;
            // Counted from the old deadline and not from now, so a late timer gives no extra time:
            // a connection accepted at 100 s is due at 105 s and then at 115 s. The flag set above
            // grants this once.
            deadline.at +=
                static_cast<std::uint64_t>(std::chrono::nanoseconds(secondWatchdog).count());
            continue;
        }
        due.push_back(connection);
    }
    // Cut after the walk, so that deadlines_ does not change under it. The entries in the other
    // two tables stay until closed() removes them.
    for (const Connection& connection : due) {
        deadlines_.erase(connection);
        cancel(connection);
    }
    // Covers the deadlines that remain, including those just extended; with none left, the timer
    // stays unarmed.
    armWatchdog();
}

// The listener stays owned by the table, so the pointer must not be kept across a call that can
// erase it, such as takeEvents() or stop().
LoopbackListener* MetricsEndpoint::listenerOf(std::uint64_t generation) const {
    const auto found = listeners_.find(generation);
    return found == listeners_.end() ? nullptr : found->second.listener.get();
}

bool MetricsEndpoint::hasConnections(std::uint64_t generation) const {
    // Connections sort by generation first, so the search lands on this generation's first entry
    // if it has one. With entries {3,7} and {5,1}, a search for 4 lands on {5,1}, whose generation
    // differs, and the answer is no.
    const Connection first{generation, 0};
    const auto inSet = [&](const std::set<Connection>& table) {
        const auto found = table.lower_bound(first);
        return found != table.end() && found->listener == generation;
    };
    const auto deadline = deadlines_.lower_bound(first);
    // All three tables count: an answered connection has left connections_, but its listener is
    // still needed until the peer closes or is cut.
    return inSet(connections_) || inSet(answering_) ||
           (deadline != deadlines_.end() && deadline->first.listener == generation);
}

// Asks the listener to close and changes no table here. A connection whose listener has gone is
// passed over.
void MetricsEndpoint::cancel(Connection connection) {
    if (auto* listener = listenerOf(connection.listener)) {
        listener->close(connection.id);
    }
}

void MetricsEndpoint::answered(Connection connection) {
    // Its slot is free for the next client, as in the listener, but the
    // watchdog keeps its deadline: a peer that never closes is still cut.
    connections_.erase(connection);
}

void MetricsEndpoint::closed(Connection connection) {
    // Erasing a key that is not there does nothing, so this also fits connections that were
    // refused at the limit, already answered or already cut.
    connections_.erase(connection);
    answering_.erase(connection);
    deadlines_.erase(connection);
}

void MetricsEndpoint::answer(Connection connection, std::string head) {
    // Not in the table means refused at the limit or already answered, so a request from there is
    // not served.
    if (connections_.count(connection) == 0) {
        cancel(connection);
        return;
    }
    const LoopbackHTTP::Parsed parsed = LoopbackHTTP::parse(head);
    const auto* request = std::get_if<LoopbackHTTP::Request>(&parsed);
    if (request == nullptr) {
        cancel(connection);  // the listener only hands over complete heads
        return;
    }
    // This mark is what earns the connection its longer deadline in watchdogFired(). It stays
    // until closed().
    answering_.insert(connection);
    // The Host check names the port this connection's listener bound.
    const std::uint16_t port = listeners_.at(connection.listener)
                                   .boundPort.value_or(listeningPort(settings_->endpointPort()));
    const LoopbackHTTP::Route route = LoopbackHTTP::route(*request, port);
    const bool includeBody = request->method != "HEAD";
    if (route != LoopbackHTTP::Route::metrics && route != LoopbackHTTP::Route::status) {
        // These routes need no data, so they are answered at once; the empty snapshot is not read
        // for them.
        listenerOf(connection.listener)
            ->send(connection.id, response(route, includeBody, {}, logger_));
        return;
    }
    std::weak_ptr<MetricsEndpoint> weak = weak_from_this();
    static const LiveSnapshotService::Request snapshotRequest =
        LiveSnapshotService::endpointRequest();
    // The snapshot may come later, so the callback keeps the connection as a key and looks the
    // listener up again, instead of holding a pointer that may be stale by then.
    snapshots_->snapshot(snapshotRequest, [weak, connection, route,
                                           includeBody](MetricsSnapshot snapshot) {
        auto self = weak.lock();
        if (!self || self->connections_.count(connection) == 0) {
            return;  // stopped or cut off meanwhile: no answer
        }
        if (auto* listener = self->listenerOf(connection.listener)) {
            // Redacted before response() sees it, so both data routes encode the redacted form.
            listener->send(connection.id, response(route, includeBody,
                                                   std::move(snapshot).redacted(), self->logger_));
        }
    });
}

void MetricsEndpoint::forgetDeadlines() {
    deadlines_.clear();
    // The handle and watchdogAt_ are cleared together, since a value left behind would make
    // armWatchdog() believe that a timer is pending.
    if (watchdogAt_) {
        watchdog_.cancel();
        watchdogAt_.reset();
    }
}

LoopbackListener::Response MetricsEndpoint::response(LoopbackHTTP::Route route, bool includeBody,
                                                     const MetricsSnapshot& snapshot,
                                                     const Logger& logger) {
    // The body is moved, never copied, to the listener's gathering write.
    auto answer = [includeBody](int status, std::string_view contentType, std::string body) {
        LoopbackListener::Response r;
        // The size is read before the body is moved or left out, so a HEAD answer announces the
        // same length as the matching GET.
        r.head = LoopbackHTTP::responseHead(status, contentType, body.size());
        if (includeBody) {
            r.body = std::move(body);
        }
        return r;
    };
    switch (route) {
        case LoopbackHTTP::Route::metrics:
            return answer(200, PrometheusEncoder::contentType, PrometheusEncoder::encode(snapshot));
        case LoopbackHTTP::Route::status:
            // Encoding may throw. The client then gets a fixed text with status 500, and the
            // reason goes to the log alone.
            try {
                return answer(200, "application/json", WireCoding::line(snapshot));
            } catch (const std::exception& error) {
                logger.error("Status not encoded: {}", Private{std::string(error.what())});
                return answer(500, "text/plain; charset=utf-8", "Internal error.\n");
            }
        default:
            // A fixed answer comes as one finished string, which travels in the head with an empty
            // body.
            return {LoopbackHTTP::response(route), {}};
    }
}

}  // namespace quillmere
