#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "Platform/LoopbackListener.h"

namespace quillmere {

// The loopback listener on standalone Asio, on an io thread of its own
// ("qm-endpoint"; Linux allows 15 bytes of thread name).
//
// - Binds 127.0.0.1 with SO_REUSEADDR (never SO_REUSEPORT) and a backlog of
//   128, so bursts of connects are queued rather than dropped; the
//   connection limit is enforced where connections are accepted.
// - A peer that is not a loopback address is closed without a word.
// - Reads at most 8192 bytes at a time; the first read is tried as soon as
//   the connection is accepted, since the head is usually there already.
// - Writes the answer's head and body with one gathering write.
// - After an answer: report it answered, shut the sending side, read until
//   the peer closes, then close and report it closed. Closing with unread
//   input would send a reset that can destroy an answer the peer has not
//   read yet. Such a draining connection no longer counts against the limit;
//   at most `maxDraining` of them are kept, and the consumer's close() ends
//   one whose peer never closes.
// - Accept errors that come from load (ECONNABORTED, EMFILE, ENFILE,
//   ENOBUFS) pause accepting for a second instead of spinning; any other
//   ends the listener as failed.
//
// Destruction closes everything and joins the io thread; never destroy it
// from one of its own events.
class AsioLoopbackListener final : public LoopbackListener {
public:
    struct Options {
        std::size_t maxConnections = 8;
        std::size_t maxDraining = 64;
        // Tests: bind an ephemeral port whatever start() is given; ready
        // reports the one bound.
        bool bindAnyPort = false;
        std::chrono::milliseconds acceptPause{1000};
    };

    explicit AsioLoopbackListener(Events events);
    AsioLoopbackListener(Events events, Options options);
    ~AsioLoopbackListener() override;

    AsioLoopbackListener(const AsioLoopbackListener&) = delete;
    AsioLoopbackListener& operator=(const AsioLoopbackListener&) = delete;

    void start(std::uint16_t port) override;
    void takeEvents(std::vector<Event>& into) override;
    void send(ConnectionID id, Response response) override;
    void close(ConnectionID id) override;
    void stop() override;

    static constexpr std::size_t receiveLimit = 8192;

private:
    struct Connection {
        ConnectionID id;
        asio::ip::tcp::socket socket;
        std::string buffer;
        std::array<char, receiveLimit> chunk{};
        Response response;             // kept until written
        bool counted = true;           // against maxConnections
        bool requestReported = false;  // the consumer was told of a request
        bool answered = false;         // an answer was started
        bool draining = false;         // answered whole, awaiting the peer's close
        bool closed = false;
        explicit Connection(ConnectionID i, asio::ip::tcp::socket s)
            : id(i), socket(std::move(s)) {}
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    void open(std::uint16_t port);
    void acceptNext();
    void accept(asio::ip::tcp::socket socket);
    void receive(const ConnectionPtr& connection);
    void received(const ConnectionPtr& connection, const asio::error_code& ec, std::size_t length);
    void answer(const ConnectionPtr& connection, Response response);
    // Adds an event; `wake` tells the consumer unless it was told already.
    void push(Event event, bool wake);
    void wake();
    void drain(const ConnectionPtr& connection);
    void closeConnection(
        ConnectionPtr connection);  // by value: it may erase the caller's map entry
    void closeEverything();

    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer pause_;
    asio::ip::tcp::endpoint peer_;  // of the connection being accepted
    Events events_;
    Options options_;
    // Io thread only.
    std::map<ConnectionID, ConnectionPtr> connections_;
    std::size_t counted_ = 0;
    std::size_t draining_ = 0;
    ConnectionID nextID_ = 1;
    bool stopped_ = false;
    // Shared with the consumer's thread.
    std::mutex eventsMutex_;
    std::vector<Event> pending_;
    bool told_ = false;  // `arrived` ran since the consumer last took the events
    std::thread thread_;
};

}  // namespace quillmere
