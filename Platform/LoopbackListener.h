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
// when it is accepted arrives as accepted and request in one go, and the
// close of an answered connection waits in the list for the next take, so a
// request usually costs the consumer one wake-up.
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
            // Once per accepted connection: when it closes, or when its answer
            // has been written whole and only the peer's close is awaited.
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
        // Written whole, then the connection closes, for bytes that are invalid.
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
    // peer has read it. Nothing happens for a connection that is gone or
    // already answered.
    virtual void send(ConnectionID id, Response response) = 0;
    virtual void close(ConnectionID id) = 0;
    // Stops accepting and closes every connection.
    virtual void stop() = 0;
};

}  // namespace quillmere
