#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// A TCP listener on 127.0.0.1 that carries one request per connection: it
// accepts, reads until the caller's framing says a request head is complete,
// hands the bytes over, and writes the one answer before closing. It counts
// and limits connections itself, so a busy consumer cannot let them pile up.
//
// What happens to connections reaches the consumer as a list of events that
// it takes on its own thread: `arrived` runs on the listener's thread when
// the list gains something the consumer has to act on, at most once until
// the consumer next takes the list. A connection whose head is already there
// when it is accepted arrives as accepted and request in one go, and what
// follows the consumer's answer (answered, then closed) waits in the list
// for the next take, so a request usually costs the consumer one wake-up.
// A consumer that times connections out should take the list before it
// cuts one, so that it does not cut what has already closed.
//
// `frame` runs on the listener's own thread. Every operation may be called
// from any thread.
class LoopbackListener {
public:
    using ConnectionID = std::uint64_t;

    enum class Frame { incomplete, invalid, complete };

    struct Failure {
        enum class Kind {
            addressInUse,   // the port is taken
            couldNotStart,  // any other error while opening, binding or listening
            stopped,        // accepting failed later
        };
        Kind kind = Kind::couldNotStart;
        std::string description;  // the networking layer's text
    };

    struct Event {
        enum class Kind {
            accepted,
            request,  // `head` holds the complete head
            // At most once per accepted connection: its answer has been
            // written whole and only the peer's close is awaited. The
            // connection stays open until the peer closes it or the consumer
            // does, and no longer counts against the listener's limit.
            // Wakes the consumer only when the answer was the listener's own
            // (invalid bytes), since the consumer never saw a request then.
            answered,
            // Exactly once per accepted connection, last: it is gone.
            closed,
        };
        Kind kind = Kind::accepted;
        ConnectionID id = 0;
        std::string head;
    };

    // An answer, written whole with one gathering write; the body is left out
    // of the head so that neither is copied into the other.
    struct Response {
        std::string head;
        std::string body;
    };

    struct Events {
        // Decides on the bytes received so far.
        std::function<Frame(std::string_view)> frame;
        // Written whole for bytes that are invalid; the connection then goes
        // as an answered one does.
        std::string invalidResponse;
        std::function<void(std::uint16_t boundPort)> ready;
        std::function<void(Failure)> failed;
        // There are events to take.
        std::function<void()> arrived;
    };

    virtual ~LoopbackListener() = default;

    // Opens, binds and listens; the outcome arrives as ready or failed.
    virtual void start(std::uint16_t port) = 0;
    // Moves the events so far, oldest first, into `into` (which is emptied
    // first; its storage is reused).
    virtual void takeEvents(std::vector<Event>& into) = 0;
    // Writes the response whole, shuts the sending side and closes once the
    // peer has closed its side (reported as answered, then closed). Nothing
    // happens for a connection that is gone or already answered.
    virtual void send(ConnectionID id, Response response) = 0;
    // Closes the connection at once, answered or not; its closed event
    // follows. Nothing happens for a connection that is gone.
    virtual void close(ConnectionID id) = 0;
    // Stops accepting and closes every connection.
    virtual void stop() = 0;
};

}  // namespace quillmere
