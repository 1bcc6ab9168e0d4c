/*
 * Turns received bytes into a request, a request into a route, and a route or body into response
 * text, keeping no state between calls. parse copies what it needs out of the buffer, so a Request
 * does not depend on it afterwards. route checks the host first, then the cross-site headers, and
 * only then path and method. Both response overloads end in responseHead, so the fixed headers are
 * written in one place.
 */
#include "Integration/LoopbackHTTP.h"

#include <array>
#include <charconv>
#include <vector>

#include "Platform/Utf8.h"

namespace quillmere::LoopbackHTTP {

namespace {

constexpr std::string_view terminator = "\r\n\r\n";

// Works on plain ASCII and so does not depend on the locale, as std::tolower would.
char lowercasedASCII(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text`, lower-cased, equals `lowercase`. Only ASCII letters need
// folding: no other character lower-cases to one of the letters of the
// names and values compared here.
bool equalsLowercased(std::string_view text, std::string_view lowercase) {
    if (text.size() != lowercase.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lowercasedASCII(text[i]) != lowercase[i]) {
            return false;
        }
    }
    return true;
}

std::string_view trimmedBlanksAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Keeps empty pieces and returns at least one, even for empty text. parse relies on both:
// lines.front() exists, and a doubled blank in the request line yields a fourth word and is
// refused. The pieces are views into `text` and live no longer than its buffer.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        auto found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

// True when the end of `data` may be the start of a terminator that begins
// within the head limit.
bool endsInTerminatorWithinLimit(std::string_view data) {
    // Tries the three, two and one byte prefixes. For 8194 bytes ending in one CR LF, k = 2 puts
    // the terminator's start at 8192, just within the limit; at 8196 bytes even k = 3 gives 8193
    // and fails. The subtraction cannot wrap, because parse calls this only for data longer than
    // the limit.
    for (std::size_t k = terminator.size() - 1; k >= 1; --k) {
        if (data.size() - k <= maximumHeaderLength && data.ends_with(terminator.substr(0, k))) {
            return true;
        }
    }
    return false;
}

// The path without its query: the first non-empty piece between question
// marks, or the whole path when there is none.
std::string_view effectivePath(std::string_view path) {
    // "/metrics?x=1" gives "/metrics", while "?a" gives "a" because the empty first piece is
    // skipped.
    for (auto piece : split(path, "?")) {
        if (!piece.empty()) {
            return piece;
        }
    }
    return path;
}

}  // namespace

Parsed parse(std::string_view data) {
    const auto end = data.find(terminator);
    if (end == std::string_view::npos) {
        if (data.size() <= maximumHeaderLength || endsInTerminatorWithinLimit(data)) {
            return Incomplete{};
        }
        return Invalid{};
    }
    // The terminator can arrive together with an overlong head, so the limit is checked here too;
    // `end` is the exact head length, and 8192 still passes.
    if (end > maximumHeaderLength) {
        return Invalid{};
    }
    const std::string_view head = data.substr(0, end);
    if (!Utf8::isValid(head)) {
        return Invalid{};
    }

    const auto lines = split(head, "\r\n");
    const auto words = split(lines.front(), " ");
    // Exactly three words are required, and the prefix accepts any minor version of HTTP/1.
    if (words.size() != 3 || !words[2].starts_with("HTTP/1.")) {
        return Invalid{};
    }
    Request request;
    request.method = std::string(words[0]);
    request.path = std::string(words[1]);

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto line = lines[i];
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        // Not trimmed: "Host :" is some other header, never a second Host.
        const auto name = line.substr(0, colon);
        // Pointing at the chosen field lets the three headers share one duplicate check and one
        // assignment.
        std::optional<std::string>* field = nullptr;
        if (equalsLowercased(name, "host")) {
            field = &request.host;
        } else if (equalsLowercased(name, "origin")) {
            field = &request.origin;
        } else if (equalsLowercased(name, "sec-fetch-site")) {
            field = &request.fetchSite;
        } else {
            continue;
        }
        // A repeated header could mean different things to different
        // readers; refuse rather than pick one.
        if (field->has_value()) {
            return Invalid{};
        }
        *field = std::string(trimmedBlanksAndTabs(line.substr(colon + 1)));
    }
    return request;
}

bool isAllowedHost(const std::optional<std::string>& host, std::uint16_t port) {
    if (!host) {
        return false;
    }
    const std::string_view value = *host;
    const std::string suffix = ":" + std::to_string(port);
    for (auto name : allowedHostNames) {
        // The port is optional, but if present it must be ours. For port 9000, "LOCALHOST:9000"
        // loses its 5-character suffix and matches, while "localhost:80" matches neither way.
        // Removing a known suffix instead of cutting at the first colon keeps "[::1]" whole.
        if (equalsLowercased(value, name) ||
            (value.ends_with(suffix) &&
             equalsLowercased(value.substr(0, value.size() - suffix.size()), name))) {
            return true;
        }
    }
    return false;
}

bool isCrossSite(const Request& request) {
    // The mere presence of Origin counts, even with an empty value.
    if (request.origin) {
        return true;
    }
    // Clients that are not browsers commonly omit this header, so its absence is accepted; every
    // value but "none" is refused, "same-origin" included.
    if (!request.fetchSite) {
        return false;
    }
    return !equalsLowercased(*request.fetchSite, "none");
}

Route route(const Request& request, std::uint16_t port) {
    // Tested before the path, so a refused caller gets the same answer whether or not the path
    // exists.
    if (!isAllowedHost(request.host, port)) {
        return Route::forbidden;
    }
    if (isCrossSite(request)) {
        return Route::crossSite;
    }
    const auto path = effectivePath(request.path);
    const bool known = path == "/metrics" || path == "/v1/status";
    if (request.method == "GET" || request.method == "HEAD") {
        if (path == "/metrics") {
            return Route::metrics;
        }
        if (path == "/v1/status") {
            return Route::status;
        }
        return Route::notFound;
    }
    // Another method gets 405 only on a path that exists; elsewhere the answer is 404, as for GET.
    return known ? Route::methodNotAllowed : Route::notFound;
}

std::string_view reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 503:
            return "Service Unavailable";
        default:
            return "Internal Server Error";
    }
}

std::string responseHead(int status, std::string_view contentType, std::size_t contentLength) {
    // 24 characters hold the 20 digits of the largest 64-bit length, and the 8 below are ample for
    // three-digit codes, so only the end pointers are used.
    std::array<char, 24> length{};
    const auto lengthEnd =
        std::to_chars(length.data(), length.data() + length.size(), contentLength).ptr;
    std::array<char, 8> code{};
    const auto codeEnd = std::to_chars(code.data(), code.data() + code.size(), status).ptr;
    std::string out;
    out.reserve(192 + contentType.size());
    out.append("HTTP/1.1 ").append(code.data(), codeEnd).append(" ");
    out.append(reasonPhrase(status)).append("\r\n");
    out.append("Content-Type: ").append(contentType).append("\r\n");
    out.append("Content-Length: ").append(length.data(), lengthEnd).append("\r\n");
    out.append("Cache-Control: no-store\r\n");
    out.append("X-Content-Type-Options: nosniff\r\n");
    // HTTP requires a 405 answer to list the permitted methods in Allow.
    if (status == 405) {
        out.append("Allow: GET, HEAD\r\n");
    }
    out.append("Connection: close\r\n\r\n");
    return out;
}

std::string response(int status, std::string_view contentType, std::string_view body,
                     bool includeBody) {
    std::string out = responseHead(status, contentType, body.size());
    if (includeBody) {
        out.append(body);
    }
    return out;
}

std::string response(Route route) {
    // These defaults are what metrics and status send, as their cases leave the switch without
    // changing them.
    int status = 500;
    std::string_view body = "Internal error.\n";
    switch (route) {
        case Route::notFound:
            status = 404;
            body = "Not found. Try /metrics or /v1/status.\n";
            break;
        case Route::methodNotAllowed:
            status = 405;
            body = "Only GET is supported.\n";
            break;
        case Route::forbidden:
            status = 403;
            body = "Forbidden: use 127.0.0.1 or localhost.\n";
            break;
        case Route::crossSite:
            status = 403;
            body = "Forbidden: requests from web pages are refused.\n";
            break;
        case Route::badRequest:
            status = 400;
            body = "Bad request.\n";
            break;
        case Route::metrics:
        case Route::status:
            break;
    }
    return response(status, "text/plain; charset=utf-8", body, true);
}

}  // namespace quillmere::LoopbackHTTP
