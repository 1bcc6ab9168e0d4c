#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillmere {

// A TCP listener on 127.0.0.1 that carries one request per connection: it
// accepts, reads until the caller's framing says a request head is complete,
// hands the bytes over, and writes the one answer before closing. It counts
// and limits connections itself, so a busy consumer cannot let them pile up.
//
// The events run on the listener's own thread; a consumer that keeps state
// elsewhere posts from them. Every operation may be called from any thread.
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

    struct Events {
        // Decides on the bytes received so far.
        std::function<Frame(std::string_view)> frame;
        // Written whole, then the connection closes, for bytes that are invalid.
        std::string invalidResponse;
        std::function<void(std::uint16_t boundPort)> ready;
        std::function<void(Failure)> failed;
        std::function<void(ConnectionID)> accepted;
        std::function<void(ConnectionID, std::string head)> request;
        // Once per accepted connection: when it closes, or when its answer has
        // been written whole and only the peer's close is awaited.
        std::function<void(ConnectionID)> closed;
    };

    virtual ~LoopbackListener() = default;

    // Opens, binds and listens; the outcome arrives as ready or failed.
    virtual void start(std::uint16_t port) = 0;
    // Writes `bytes` whole, shuts the sending side and closes once the peer
    // has read them. Nothing happens for a connection that is gone or
    // already answered.
    virtual void send(ConnectionID id, std::string bytes) = 0;
    virtual void close(ConnectionID id) = 0;
    // Stops accepting and closes every connection.
    virtual void stop() = 0;
};

}  // namespace quillmere
