#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillmere {

// The protocol half of the local metrics endpoint: parsing the head of one
// HTTP/1.x request, deciding what it may have, and writing whole HTTP/1.1
// responses. Pure functions; the listener owns the sockets.
//
// Only requests whose Host names the loopback host and port are answered,
// and anything a web page could have sent (an Origin header, or a
// Sec-Fetch-Site other than "none") is refused, so a page in a browser on
// this machine cannot read the readings through DNS rebinding or fetch().
namespace LoopbackHTTP {

// The most bytes the request line and headers may take before the blank line.
inline constexpr std::size_t maximumHeaderLength = 8192;

inline constexpr std::array<std::string_view, 3> allowedHostNames{"127.0.0.1", "localhost",
                                                                  "[::1]"};

struct Request {
    std::string method;  // first word of the request line, case kept
    std::string path;    // second word, query included
    std::optional<std::string> host;
    std::optional<std::string> origin;
    std::optional<std::string> fetchSite;  // Sec-Fetch-Site
    friend bool operator==(const Request&, const Request&) = default;
};

// No blank line yet: read more and parse the whole buffer again.
struct Incomplete {
    friend bool operator==(const Incomplete&, const Incomplete&) = default;
};

// Answer 400 and close.
struct Invalid {
    friend bool operator==(const Invalid&, const Invalid&) = default;
};

using Parsed = std::variant<Request, Incomplete, Invalid>;

enum class Route {
    metrics,
    status,
    notFound,
    methodNotAllowed,
    forbidden,
    crossSite,
    badRequest,
};

// Parses the bytes received so far on a connection.
//
// The head limit applies to the bytes before the CR LF CR LF. When more than
// the limit has arrived without a terminator, the answer is `Invalid` unless
// the data ends in the first bytes of a terminator that starts within the
// limit: then the rest of it may still come, and the answer is `Incomplete`.
// So a head of exactly the limit is accepted however its terminator is split
// across reads, and a caller never holds more than the limit plus three
// bytes before the decision.
Parsed parse(std::string_view data);

bool isAllowedHost(const std::optional<std::string>& host, std::uint16_t port);

bool isCrossSite(const Request& request);

// Never gives `badRequest`; the caller uses that for `Invalid`.
Route route(const Request& request, std::uint16_t port);

// The fixed plain-text answer of a route, always with its body. `metrics`
// and `status` here are the answer for when their body could not be made.
std::string response(Route route);

// A complete response: status line, headers, blank line, then the body when
// `includeBody` (HEAD leaves it out but keeps its Content-Length).
std::string response(int status, std::string_view contentType, std::string_view body,
                     bool includeBody);

// Only the status line, headers and blank line of that response, for a body
// of `contentLength` bytes written after it.
std::string responseHead(int status, std::string_view contentType, std::size_t contentLength);

std::string_view reasonPhrase(int status);

}  // namespace LoopbackHTTP
}  // namespace quillmere
