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
    if (!makeListener) {
        makeListener = [](LoopbackListener::Events events) -> std::unique_ptr<LoopbackListener> {
            return std::make_unique<AsioLoopbackListener>(std::move(events));
        };
    }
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

MetricsEndpoint::~MetricsEndpoint() {
    stop();
}

std::uint16_t MetricsEndpoint::listeningPort(std::uint16_t setting) {
    // Never a privileged port, whatever the settings file says.
    return setting >= 1024 ? setting : fallbackPort;
}

void MetricsEndpoint::start() {
    if (listener_) {
        return;
    }
    const std::uint16_t port = listeningPort(settings_->endpointPort());
    generation_ += 1;
    retired_.reset();
    connections_.clear();
    answering_.clear();
    forgetDeadlines();
    try {
        listener_ = makeListener_(events(port));
    } catch (const std::exception& error) {
        fail(std::string("The endpoint could not start: ") + error.what());
        return;
    }
    logger_.debug("Listening on {} for 127.0.0.1:{}", queueLabel, port);
    listener_->start(port);
}

void MetricsEndpoint::stop() {
    generation_ += 1;
    if (listener_) {
        listener_->stop();
        listener_.reset();
    }
    retired_.reset();
    connections_.clear();
    answering_.clear();
    forgetDeadlines();
    boundPort_.reset();
    isListening_.set(false);
}

LoopbackListener::Events MetricsEndpoint::events(std::uint16_t port) {
    std::weak_ptr<MetricsEndpoint> weak = weak_from_this();
    auto main = main_;
    const std::uint64_t generation = generation_;
    // Runs `work` on the main executor if the endpoint and this listener are
    // still there.
    auto onMain = [weak, main, generation](auto work) {
        main->post([weak, generation, work = std::move(work)] {
            auto self = weak.lock();
            if (self && self->generation_ == generation) {
                work(*self);
            }
        });
    };

    LoopbackListener::Events events;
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
    events.ready = [onMain](std::uint16_t bound) {
        onMain([bound](MetricsEndpoint& self) { self.ready(bound); });
    };
    events.failed = [onMain, port](LoopbackListener::Failure failure) {
        onMain([failure, port](MetricsEndpoint& self) { self.failed(failure, port); });
    };
    events.arrived = [onMain] { onMain([](MetricsEndpoint& self) { self.takeEvents(); }); };
    return events;
}

void MetricsEndpoint::ready(std::uint16_t port) {
    boundPort_ = port;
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
    // left to finish on it until the next start() or stop().
    retired_ = std::move(listener_);
    isListening_.set(false);
    errorMessage_.set(message);
}

void MetricsEndpoint::takeEvents() {
    auto* listener = connectionsListener();
    if (listener == nullptr) {
        return;
    }
    std::vector<LoopbackListener::Event> events;
    events.swap(inbox_);
    listener->takeEvents(events);
    for (auto& event : events) {
        switch (event.kind) {
            case LoopbackListener::Event::Kind::accepted:
                accepted(event.id);
                break;
            case LoopbackListener::Event::Kind::request:
                answer(event.id, std::move(event.head));
                break;
            case LoopbackListener::Event::Kind::answered:
                answered(event.id);
                break;
            case LoopbackListener::Event::Kind::closed:
                closed(event.id);
                break;
        }
    }
    events.clear();
    inbox_.swap(events);
}

void MetricsEndpoint::accepted(ConnectionID id) {
    if (connections_.size() >= maximumConnections) {
        cancel(id);
        return;
    }
    connections_.insert(id);
    watch(id);
}

void MetricsEndpoint::watch(ConnectionID id) {
    deadlines_[id] =
        Deadline{snapshots_->clocks().monotonicNow() +
                     static_cast<std::uint64_t>(std::chrono::nanoseconds(firstWatchdog).count()),
                 false};
    armWatchdog();
}

void MetricsEndpoint::armWatchdog() {
    if (deadlines_.empty()) {
        return;  // a pending timer finds nothing due and stops
    }
    std::uint64_t earliest = UINT64_MAX;
    for (const auto& [id, deadline] : deadlines_) {
        earliest = std::min(earliest, deadline.at);
    }
    if (watchdogAt_ && *watchdogAt_ <= earliest) {
        return;  // it fires first and arms again for the rest
    }
    if (watchdogAt_) {
        watchdog_.cancel();
    }
    const std::uint64_t now = snapshots_->clocks().monotonicNow();
    watchdogAt_ = earliest;
    std::weak_ptr<MetricsEndpoint> weak = weak_from_this();
    const std::uint64_t generation = generation_;
    watchdog_ = main_->postAfter(std::chrono::nanoseconds(earliest > now ? earliest - now : 0),
                                 [weak, generation] {
                                     auto self = weak.lock();
                                     if (self && self->generation_ == generation) {
                                         self->watchdogFired();
                                     }
                                 });
}

void MetricsEndpoint::watchdogFired() {
    watchdogAt_.reset();
    takeEvents();  // what the listener kept back: no cut for what has closed
    const std::uint64_t now = snapshots_->clocks().monotonicNow();
    std::vector<ConnectionID> due;
    for (auto& [id, deadline] : deadlines_) {
        if (deadline.at > now) {
            continue;
        }
        if (!deadline.answering && answering_.count(id) != 0) {
            // Being answered: 10 s more.
            deadline.answering = true;
            deadline.at +=
                static_cast<std::uint64_t>(std::chrono::nanoseconds(secondWatchdog).count());
            continue;
        }
        due.push_back(id);
    }
    for (ConnectionID id : due) {
        deadlines_.erase(id);
        cancel(id);
    }
    armWatchdog();
}

LoopbackListener* MetricsEndpoint::connectionsListener() const {
    return listener_ ? listener_.get() : retired_.get();
}

void MetricsEndpoint::cancel(ConnectionID id) {
    if (auto* listener = connectionsListener()) {
        listener->close(id);
    }
}

void MetricsEndpoint::answered(ConnectionID id) {
    // Its slot is free for the next client, as in the listener, but the
    // watchdog keeps its deadline: a peer that never closes is still cut.
    connections_.erase(id);
}

void MetricsEndpoint::closed(ConnectionID id) {
    connections_.erase(id);
    answering_.erase(id);
    deadlines_.erase(id);
}

void MetricsEndpoint::answer(ConnectionID id, std::string head) {
    if (connections_.count(id) == 0) {
        cancel(id);
        return;
    }
    const LoopbackHTTP::Parsed parsed = LoopbackHTTP::parse(head);
    const auto* request = std::get_if<LoopbackHTTP::Request>(&parsed);
    if (request == nullptr) {
        cancel(id);  // the listener only hands over complete heads
        return;
    }
    answering_.insert(id);
    const std::uint16_t port = boundPort_.value_or(listeningPort(settings_->endpointPort()));
    const LoopbackHTTP::Route route = LoopbackHTTP::route(*request, port);
    const bool includeBody = request->method != "HEAD";
    if (route != LoopbackHTTP::Route::metrics && route != LoopbackHTTP::Route::status) {
        connectionsListener()->send(id, response(route, includeBody, {}, logger_));
        return;
    }
    std::weak_ptr<MetricsEndpoint> weak = weak_from_this();
    const std::uint64_t generation = generation_;
    static const LiveSnapshotService::Request snapshotRequest =
        LiveSnapshotService::endpointRequest();
    snapshots_->snapshot(
        snapshotRequest, [weak, generation, id, route, includeBody](MetricsSnapshot snapshot) {
            auto self = weak.lock();
            if (!self || self->generation_ != generation || self->connections_.count(id) == 0) {
                return;  // stopped or cut off meanwhile: no answer
            }
            if (auto* listener = self->connectionsListener()) {
                listener->send(id, response(route, includeBody, std::move(snapshot).redacted(),
                                            self->logger_));
            }
        });
}

void MetricsEndpoint::forgetDeadlines() {
    deadlines_.clear();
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
            try {
                return answer(200, "application/json", WireCoding::line(snapshot));
            } catch (const std::exception& error) {
                logger.error("Status not encoded: {}", Private{std::string(error.what())});
                return answer(500, "text/plain; charset=utf-8", "Internal error.\n");
            }
        default:
            return {LoopbackHTTP::response(route), {}};
    }
}

}  // namespace quillmere
