// Feeds arbitrary bytes to the loopback request parser, routes what parses
// and builds the answers, checking the promises the listener relies on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "Integration/LoopbackHTTP.h"

namespace {

using namespace quillmere;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = LoopbackHTTP::parse(bytes);

    // The caller never holds more than the head limit plus a partial
    // terminator while waiting.
    if (std::holds_alternative<LoopbackHTTP::Incomplete>(parsed)) {
        check(size <= LoopbackHTTP::maximumHeaderLength + 3);
    }

    // An answer never depends on how the bytes were split into reads: once
    // a prefix is invalid, so is everything that follows, and a request is
    // never refused on the way.
    for (std::size_t cut : {size / 2, size - (size > 0), size - (size > 1), size - (size > 2)}) {
        const auto early = LoopbackHTTP::parse(bytes.substr(0, cut));
        if (std::holds_alternative<LoopbackHTTP::Invalid>(early)) {
            check(std::holds_alternative<LoopbackHTTP::Invalid>(parsed));
        }
    }

    if (const auto* request = std::get_if<LoopbackHTTP::Request>(&parsed)) {
        const auto end = bytes.find("\r\n\r\n");
        check(end != std::string_view::npos && end <= LoopbackHTTP::maximumHeaderLength);
        const std::uint16_t port =
            size >= 2 ? static_cast<std::uint16_t>(data[0] << 8 | data[1]) : std::uint16_t{9273};
        for (std::uint16_t p : {port, std::uint16_t{9273}}) {
            const auto route = LoopbackHTTP::route(*request, p);
            check(route != LoopbackHTTP::Route::badRequest);
            if (route == LoopbackHTTP::Route::metrics || route == LoopbackHTTP::Route::status) {
                check(LoopbackHTTP::isAllowedHost(request->host, p));
                check(!LoopbackHTTP::isCrossSite(*request));
                check(request->method == "GET" || request->method == "HEAD");
            }
            const auto answer = LoopbackHTTP::response(route);
            check(answer.starts_with("HTTP/1.1 "));
        }
    } else if (std::holds_alternative<LoopbackHTTP::Invalid>(parsed)) {
        check(LoopbackHTTP::response(LoopbackHTTP::Route::badRequest).starts_with("HTTP/1.1 400 "));
    }
    return 0;
}
