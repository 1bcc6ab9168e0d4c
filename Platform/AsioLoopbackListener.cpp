/*
 * Serves one request per loopback connection from a private io thread. Public calls other than
 * takeEvents() only post work to that thread, so connection state needs no lock. A connection goes
 * from acceptNext() through accept() and received() until its request is framed, then waits for
 * send(), is answered, drained and closed. What happens to connections reaches the consumer
 * through a locked list: push() adds to it, `arrived` announces it, and takeEvents() empties it
 * and allows the next announcement. Readiness and listener failures are instead reported by direct
 * callbacks on the io thread.
 */
#include "Platform/AsioLoopbackListener.h"

#include <pthread.h>

#include <utility>

namespace quillmere {

namespace {

bool isTransientAcceptError(const asio::error_code& ec) {
    return ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
           ec == asio::error::no_buffer_space ||
           ec == std::error_code(ENFILE, asio::error::get_system_category());
}

}  // namespace

AsioLoopbackListener::AsioLoopbackListener(Events events)
    : AsioLoopbackListener(std::move(events), Options{}) {}

AsioLoopbackListener::AsioLoopbackListener(Events events, Options options)
    : work_(asio::make_work_guard(io_)),
      acceptor_(io_),
      pause_(io_),
      events_(std::move(events)),
      options_(options) {
    // The thread starts in the constructor body, once the members it uses are initialised. The
    // work guard keeps run() from returning while there is nothing to do yet.
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "qm-endpoint");
        io_.run();
    });
}

AsioLoopbackListener::~AsioLoopbackListener() {
    // Pending handlers hold `this`, so they must finish before the members go. Closing cancels
    // them, dropping the guard lets run() return once they have run, and join() waits for that.
    // Closing unanswered connections can still call `arrived` during this time.
    asio::post(io_, [this] { closeEverything(); });
    work_.reset();
    thread_.join();
}

void AsioLoopbackListener::start(std::uint16_t port) {
    asio::post(io_, [this, port] { open(port); });
}

void AsioLoopbackListener::takeEvents(std::vector<Event>& into) {
    into.clear();
    std::lock_guard lock(eventsMutex_);
    // The swap also hands the caller's emptied vector back to the list, so its storage is used
    // again. Clearing `told_` under the same lock means a later event is either in this batch or
    // announced anew.
    into.swap(pending_);
    told_ = false;
}

// A quiet `accepted` followed by a waking `request` leads to one `arrived` call and two events in
// the next take.
void AsioLoopbackListener::push(Event event, bool wake) {
    bool tell = false;
    {
        std::lock_guard lock(eventsMutex_);
        pending_.push_back(std::move(event));
        if (wake && !told_) {
            told_ = true;
            tell = true;
        }
    }
    if (tell) {
        // Called without the lock, so the consumer may call takeEvents() from inside the callback
        // without deadlocking.
        events_.arrived();
    }
}

// Announces events that were pushed quietly earlier; it does nothing when the list is empty or the
// consumer has already been told.
void AsioLoopbackListener::wake() {
    bool tell = false;
    {
        std::lock_guard lock(eventsMutex_);
        if (!told_ && !pending_.empty()) {
            told_ = true;
            tell = true;
        }
    }
    if (tell) {
        events_.arrived();
    }
}

void AsioLoopbackListener::send(ConnectionID id, Response response) {
    asio::post(io_, [this, id, response = std::move(response)]() mutable {
        auto it = connections_.find(id);
        // The connection may have closed or been answered before this runs on the io thread; the
        // response is then dropped, so no connection gets two.
        if (it != connections_.end() && !it->second->answered) {
            answer(it->second, std::move(response));
        }
    });
}

void AsioLoopbackListener::close(ConnectionID id) {
    asio::post(io_, [this, id] {
        auto it = connections_.find(id);
        if (it != connections_.end()) {
            closeConnection(it->second);
        }
    });
}

void AsioLoopbackListener::stop() {
    asio::post(io_, [this] { closeEverything(); });
}

void AsioLoopbackListener::open(std::uint16_t port) {
    // A stopped listener stays stopped, and a second start while listening is ignored.
    if (stopped_ || acceptor_.is_open()) {
        return;
    }
    using asio::ip::tcp;
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), options_.bindAnyPort ? 0 : port);
    asio::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    // Each step runs only if the ones before it succeeded, so `ec` ends up holding the first
    // error.
    if (!ec) {
        acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    }
    if (!ec) {
        acceptor_.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor_.listen(128, ec);
    }
    std::uint16_t bound = 0;
    if (!ec) {
        bound = acceptor_.local_endpoint(ec).port();
    }
    if (ec) {
        asio::error_code ignored;
        // Closing uses its own error code so that the reason reported below survives. It also lets
        // a later start() try again, since the acceptor is no longer open.
        acceptor_.close(ignored);
        events_.failed({ec == asio::error::address_in_use ? Failure::Kind::addressInUse
                                                          : Failure::Kind::couldNotStart,
                        ec.message()});
        return;
    }
    // Reported before the first accept is started, so no connection event can come ahead of it.
    events_.ready(bound);
    acceptNext();
}

void AsioLoopbackListener::acceptNext() {
    // The peer's address comes with the accept itself.
    acceptor_.async_accept(peer_, [this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        if (stopped_ || !acceptor_.is_open() || ec == asio::error::operation_aborted) {
            return;
        }
        if (ec) {
            if (isTransientAcceptError(ec)) {
                pause_.expires_after(options_.acceptPause);
                // Stopping cancels this timer, and the wait then ends with an error and does not
                // resume accepting.
                pause_.async_wait([this](const asio::error_code& waited) {
                    if (!waited && !stopped_ && acceptor_.is_open()) {
                        acceptNext();
                    }
                });
                return;
            }
            asio::error_code ignored;
            // Only the acceptor closes here; connections already accepted carry on.
            acceptor_.close(ignored);
            events_.failed({Failure::Kind::stopped, ec.message()});
            return;
        }
        // This must come before the next accept is started, as that one overwrites `peer_`, which
        // accept() checks.
        accept(std::move(socket));
        acceptNext();
    });
}

void AsioLoopbackListener::accept(asio::ip::tcp::socket socket) {
    asio::error_code ec;
    // A connection refused here gets no id and no event. With a limit of 8, a ninth is closed at
    // once unless one of the eight has closed or moved on to draining.
    if (!peer_.address().is_loopback() || counted_ >= options_.maxConnections) {
        socket.close(ec);
        return;
    }
    auto connection = std::make_shared<Connection>(nextID_++, std::move(socket));
    connections_.emplace(connection->id, connection);
    counted_ += 1;
    // Told together with what the first read brings.
    push({Event::Kind::accepted, connection->id, {}}, false);
    asio::error_code readError;
    std::size_t length = 0;
    // Non-blocking mode keeps this early read from stalling the io thread when nothing has
    // arrived.
    connection->socket.non_blocking(true, readError);
    if (!readError) {
        length = connection->socket.read_some(asio::buffer(connection->chunk), readError);
    }
    if (readError == asio::error::would_block || readError == asio::error::try_again) {
        // The `accepted` event was pushed quietly, and with no data yet nothing else would
        // announce it.
        wake();
        receive(connection);
        return;
    }
    received(connection, readError, length);
}

void AsioLoopbackListener::receive(const ConnectionPtr& connection) {
    connection->socket.async_read_some(
        asio::buffer(connection->chunk),
        [this, connection](const asio::error_code& ec, std::size_t length) {
            // Closing the socket aborts the read, but this handler still runs. The captured
            // pointer keeps the connection and its chunk alive until then.
            if (!connection->closed) {
                received(connection, ec, length);
            }
        });
}

void AsioLoopbackListener::received(const ConnectionPtr& connection, const asio::error_code& ec,
                                    std::size_t length) {
    // Bytes collect across reads, so a request split in two is framed as a whole. After an invalid
    // or complete frame no further read is started here.
    connection->buffer.append(connection->chunk.data(), length);
    switch (events_.frame(connection->buffer)) {
        case Frame::invalid:
            // Invalid bytes are answered directly, without waiting for the consumer.
            answer(connection, Response{events_.invalidResponse, {}});
            return;
        case Frame::complete:
            connection->requestReported = true;
            push({Event::Kind::request, connection->id, std::move(connection->buffer)}, true);
            return;
        case Frame::incomplete:
            break;
    }
    if (ec) {
        closeConnection(connection);  // an error, or the peer finished sending
        return;
    }
    wake();  // the consumer's watchdog runs while the rest comes
    receive(connection);
}

void AsioLoopbackListener::answer(const ConnectionPtr& connection, Response response) {
    // Set before the write starts, so a send() that arrives meanwhile is ignored.
    connection->answered = true;
    // The write refers to these strings without copying them, so they live in the connection until
    // the handler clears them.
    connection->response = std::move(response);
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(connection->response.head),
                                                    asio::buffer(connection->response.body)};
    asio::async_write(
        connection->socket, buffers, [this, connection](const asio::error_code& ec, std::size_t) {
            connection->response = {};
            if (connection->closed) {
                return;
            }
            if (ec) {
                closeConnection(connection);
                return;
            }
            // With 64 connections already draining, the next one is closed straight after its
            // answer instead of waiting for its peer.
            if (draining_ >= options_.maxDraining) {
                closeConnection(connection);
                return;
            }
            // The connection moves from one counter to the other, which frees a place for a new
            // one while this peer takes its time to close.
            connection->counted = false;
            counted_ -= 1;
            connection->draining = true;
            draining_ += 1;
            // Reported before the peer can see the end of the answer. The consumer
            // keeps timing the connection until it is closed; after its own answer
            // it needs no wake for this, but after the listener's answer to invalid
            // bytes it may never have heard of the connection.
            push({Event::Kind::answered, connection->id, {}}, !connection->requestReported);
            asio::error_code ignored;
            connection->socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
            drain(connection);
        });
}

// Input is read into the same chunk and discarded until the read ends with an error, which
// includes the peer's normal close.
void AsioLoopbackListener::drain(const ConnectionPtr& connection) {
    connection->socket.async_read_some(asio::buffer(connection->chunk),
                                       [this, connection](const asio::error_code& ec, std::size_t) {
                                           if (connection->closed) {
                                               return;
                                           }
                                           if (ec) {
                                               closeConnection(connection);
                                               return;
                                           }
                                           drain(connection);
                                       });
}

void AsioLoopbackListener::closeConnection(ConnectionPtr connection) {
    // Several paths can end the same connection; this check keeps the counters right and the
    // `closed` event single.
    if (connection->closed) {
        return;
    }
    connection->closed = true;
    asio::error_code ignored;
    connection->socket.close(ignored);
    connections_.erase(connection->id);
    // A connection is in exactly one of the two counters, so just one of them goes down here.
    if (connection->counted) {
        connection->counted = false;
        counted_ -= 1;
    }
    if (connection->draining) {
        draining_ -= 1;
    }
    // The close of an answered connection changes nothing the consumer waits
    // for: it waits in the list for the next take.
    push({Event::Kind::closed, connection->id, {}}, !connection->answered);
}

void AsioLoopbackListener::closeEverything() {
    // Set first, so that handlers still queued neither accept again nor reopen the port.
    stopped_ = true;
    asio::error_code ignored;
    acceptor_.close(ignored);
    pause_.cancel();
    // closeConnection() erases from `connections_`, which would invalidate a loop over the map
    // itself, so the loop runs over a copy.
    auto connections = connections_;
    for (auto& [id, connection] : connections) {
        closeConnection(connection);
    }
}

}  // namespace quillmere
