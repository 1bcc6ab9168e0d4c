/*
 * Checks the request and answer sides of a small local HTTP server without opening a socket. Raw
 * bytes go into parse, which gives Incomplete, Invalid or a Request; a Request and a port go into
 * route, which gives a Route; response turns a Route, or a status with a body, into the bytes to
 * send. Case tables drive parse and route, and loops cover the cuts around the 8192-byte limit on
 * the request head. GoogleTest finds the two PrintTo overloads by argument-dependent lookup, so
 * they must stay in this namespace, outside the anonymous one.
 */
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Integration/LoopbackHTTP.h"

namespace quillmere::LoopbackHTTP {

// Readable failures for the variant and the enum.
void PrintTo(const Parsed& parsed, std::ostream* out) {
    // The last branch takes whatever is neither Incomplete nor Invalid to be a Request. If the
    // variant gained a fourth alternative, std::get would throw there while a failure was being
    // printed, so a new alternative needs its own branch.
    if (std::holds_alternative<Incomplete>(parsed)) {
        *out << "incomplete";
    } else if (std::holds_alternative<Invalid>(parsed)) {
        *out << "invalid";
    } else {
        const auto& r = std::get<Request>(parsed);
        *out << "request(" << r.method << " " << r.path << " host=" << r.host.value_or("<none>")
             << " origin=" << r.origin.value_or("<none>")
             << " fetchSite=" << r.fetchSite.value_or("<none>") << ")";
    }
}

void PrintTo(Route route, std::ostream* out) {
    // Indexed by the enumerator's numeric value, so the names must stand in the order in which
    // Route declares its values, starting at zero. A new enumerator needs a name here too, or the
    // lookup runs past the end of the array.
    static const char* names[] = {"metrics",   "status",    "notFound",  "methodNotAllowed",
                                  "forbidden", "crossSite", "badRequest"};
    *out << names[static_cast<int>(route)];
}

namespace {

// The Host strings in the cases spell this number out, as does the default host of get. Changing
// it here alone would turn those cases into Route::forbidden.
constexpr std::uint16_t port = 9273;

// The default host passes the host check, so a case that gives just a path tests the path. Passing
// std::nullopt explicitly means a request without a Host header, which is not the same as leaving
// the argument out.
Request get(std::string path, std::optional<std::string> host = "127.0.0.1:9273") {
    // The fields are filled by position: method, path, host, origin, fetchSite. The last three are
    // optional strings, so two of them swapped would still compile.
    return Request{"GET", std::move(path), std::move(host), std::nullopt, std::nullopt};
}

// The name becomes part of the GoogleTest test name, so it must be unique within the table and use
// only letters, digits and underscores. A literal assigned to data ends at its first zero byte, so
// a case that needs one must give the length.
struct ParseCase {
    const char* name;
    std::string data;
    Parsed expected;
};

class Parse : public ::testing::TestWithParam<ParseCase> {};

// Compares whole variants, so both the alternative and, for a Request, its five fields have to
// match.
TEST_P(Parse, Table) {
    EXPECT_EQ(parse(GetParam().data), GetParam().expected);
}

// Method and path are kept as received, header names match in any case, and values lose just the
// blanks and tabs around them. A second Host, Origin or Sec-Fetch-Site is Invalid even when the
// values agree. The bytes after the blank line are not looked at: \xff\xfe is not UTF-8, yet
// BodyIgnored passes, while the broken sequence \xc3\x28 in the head is refused. Without a blank
// line, 8192 bytes are still Incomplete because the terminator may come next; with 8193 bytes of
// 'a' it can no longer start in time, so the answer is Invalid.
INSTANTIATE_TEST_SUITE_P(
    Cases, Parse,
    ::testing::Values(
        ParseCase{"Typical", "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9273\r\n\r\n",
                  get("/metrics")},
        ParseCase{"BodyIgnored",
                  "POST /v1/status HTTP/1.0\r\nHost: localhost\r\n\r\n\xff\xfe garbage",
                  Request{"POST", "/v1/status", "localhost", std::nullopt, std::nullopt}},
        ParseCase{"MethodAndPathAsReceived", "get /a?b=c%20d HTTP/1.1\r\n\r\n",
                  Request{"get", "/a?b=c%20d", std::nullopt, std::nullopt, std::nullopt}},
        ParseCase{"AllThreeHeaders",
                  "GET / HTTP/1.1\r\nhOsT: LocalHost\r\nORIGIN: http://a.example\r\n"
                  "Sec-Fetch-Site: Same-Origin\r\nAccept: */*\r\n\r\n",
                  Request{"GET", "/", "LocalHost", "http://a.example", "Same-Origin"}},
        ParseCase{"ValuesTrimmedOfBlanksAndTabsOnly",
                  "GET / HTTP/1.1\r\nOrigin: \t Foo  Bar \t\r\nHost:localhost\r\n\r\n",
                  Request{"GET", "/", "localhost", "Foo  Bar", std::nullopt}},
        ParseCase{"EmptyOriginIsPresent", "GET / HTTP/1.1\r\nOrigin:\r\n\r\n",
                  Request{"GET", "/", std::nullopt, "", std::nullopt}},
        ParseCase{"BlankBeforeColonIsAnotherHeader", "GET / HTTP/1.1\r\nHost : localhost\r\n\r\n",
                  Request{"GET", "/", std::nullopt, std::nullopt, std::nullopt}},
        ParseCase{"LineWithoutColonSkipped",
                  "GET / HTTP/1.1\r\nnonsense\r\nHost: localhost\r\n\r\n",
                  Request{"GET", "/", "localhost", std::nullopt, std::nullopt}},
        ParseCase{"ColonInValueKept", "GET / HTTP/1.1\r\nHost: [::1]:9273\r\n\r\n",
                  Request{"GET", "/", "[::1]:9273", std::nullopt, std::nullopt}},
        ParseCase{"TwoHostsSameValue", "GET / HTTP/1.1\r\nHost: a\r\nHost: a\r\n\r\n", Invalid{}},
        ParseCase{"TwoHostsDifferentCase", "GET / HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n",
                  Invalid{}},
        ParseCase{"TwoOrigins", "GET / HTTP/1.1\r\nOrigin: a\r\nOrigin: a\r\n\r\n", Invalid{}},
        ParseCase{"TwoFetchSites",
                  "GET / HTTP/1.1\r\nSec-Fetch-Site: none\r\nSec-Fetch-Site: none\r\n\r\n",
                  Invalid{}},
        ParseCase{"VersionTwo", "GET /metrics HTTP/2\r\n\r\n", Invalid{}},
        ParseCase{"VersionLowerCase", "GET /metrics http/1.1\r\n\r\n", Invalid{}},
        ParseCase{"TwoPieces", "GET /metrics\r\n\r\n", Invalid{}},
        ParseCase{"DoubleBlank", "GET  /metrics HTTP/1.1\r\n\r\n", Invalid{}},
        ParseCase{"TrailingBlank", "GET /metrics HTTP/1.1 \r\n\r\n", Invalid{}},
        ParseCase{"EmptyHead", "\r\n\r\n", Invalid{}},
        ParseCase{"NotUTF8", "GET /\xc3\x28 HTTP/1.1\r\n\r\n", Invalid{}},
        ParseCase{"UTF8Accepted", "GET /caf\xc3\xa9 HTTP/1.1\r\n\r\n",
                  Request{"GET", "/caf\xc3\xa9", std::nullopt, std::nullopt, std::nullopt}},
        ParseCase{"NoBlankLineYet", "GET /metrics HTTP/1.1\r\nHost: localhost\r\n", Incomplete{}},
        ParseCase{"BareLineFeedsAreNotATerminator", "GET / HTTP/1.1\n\n", Incomplete{}},
        ParseCase{"Nothing", "", Incomplete{}},
        ParseCase{"HundredBytes", std::string(100, 'a'), Incomplete{}},
        ParseCase{"LimitWithoutBlankLine", std::string(8192, 'a'), Incomplete{}},
        ParseCase{"OverLimitWithoutBlankLine", std::string(8200, 'a'), Invalid{}},
        ParseCase{"OneOverLimit", std::string(8193, 'a'), Invalid{}}),
    [](const auto& info) { return std::string(info.param.name); });

// A request head of exactly `length` bytes (without its terminator).
std::string headOfLength(std::size_t length) {
    // This prefix is 47 bytes long, so a length of 8192 adds 8145 padding bytes. The length must
    // be at least 47: the subtraction is unsigned and would wrap round to a huge count.
    std::string head = "GET /metrics HTTP/1.1\r\nHost: localhost\r\nX-Pad: ";
    head.append(length - head.size(), 'p');
    return head;
}

// Feeds the bytes in chunks as a connection would (each cut is the buffer
// length after one read), parsing the whole buffer after each read, and
// returns the first answer that is not `Incomplete`, or the answer for the
// whole message.
std::vector<Parsed> feed(const std::string& message, const std::vector<std::size_t>& cuts) {
    // Cuts are expected in ascending order, as a buffer only grows while a request is being read.
    for (std::size_t cut : cuts) {
        auto parsed = parse(std::string_view(message).substr(0, cut));
        if (!std::holds_alternative<Incomplete>(parsed)) {
            // Both return paths give exactly one element, so callers may use front or back alike.
            return {parsed};
        }
    }
    // Reached when no cut gave a final answer. With cuts 8190 and 8191 of an 8196-byte message,
    // the remaining five bytes arrive here as the last read.
    return {parse(message)};
}

// The limit counts the head without its terminator, so 8192 + 4 = 8196 bytes are still accepted. A
// plain check of the buffer size against 8192 would wrongly refuse the buffers of 8193 to 8195
// bytes seen on the way.
TEST(ParseLimit, HeadOfExactlyTheLimitIsAcceptedHoweverTheTerminatorIsSplit) {
    const std::string message = headOfLength(8192) + "\r\n\r\n";
    // The loop bounds below are written for this size: 8192 is the end of the head and 8196 the
    // end of the terminator.
    ASSERT_EQ(message.size(), 8196u);
    Request expected{"GET", "/metrics", "localhost", std::nullopt, std::nullopt};
    // Every way of cutting the terminator, including byte by byte.
    for (std::size_t first = 8190; first <= 8196; ++first) {
        // Starting at first includes equal cuts, which stand for a read that brought nothing new.
        // Parsing the same buffer twice must not change the answer.
        for (std::size_t second = first; second <= 8196; ++second) {
            auto answers = feed(message, {first, second});
            ASSERT_EQ(answers.size(), 1u) << first << "," << second;
            EXPECT_EQ(answers.front(), Parsed{expected}) << first << "," << second;
        }
    }
    // Here the buffer grows from one byte to 8196, so the first 8195 prefixes must each be
    // Incomplete for the Request to come out at the end.
    std::vector<std::size_t> bytewise;
    for (std::size_t cut = 1; cut <= message.size(); ++cut) {
        bytewise.push_back(cut);
    }
    EXPECT_EQ(feed(message, bytewise), std::vector<Parsed>{Parsed{expected}});
}

// These buffers hold 8193 to 8195 bytes, yet they stay Incomplete while the bytes after the head
// could still grow into a terminator that starts at offset 8192. The first byte that breaks the
// \r\n\r\n pattern settles the matter, as the X does below.
TEST(ParseLimit, PartialTerminatorPastTheLimitIsInvalid) {
    const std::string head = headOfLength(8192);
    EXPECT_EQ(parse(head + "\r"), Parsed{Incomplete{}});
    EXPECT_EQ(parse(head + "\r\n"), Parsed{Incomplete{}});
    EXPECT_EQ(parse(head + "\r\n\r"), Parsed{Incomplete{}});
    EXPECT_EQ(parse(head + "\r\nX"), Parsed{Invalid{}});
    EXPECT_EQ(parse(head + "\r\n\rX"), Parsed{Invalid{}});

    // One byte more: the terminator can only start past the limit.
    const std::string longer = headOfLength(8193);
    // Byte 8193 is padding, so a terminator could start at offset 8193 at the earliest. The answer
    // is Invalid at once and stays so when the terminator does arrive.
    EXPECT_EQ(parse(longer), Parsed{Invalid{}});
    EXPECT_EQ(parse(longer + "\r\n\r\n"), Parsed{Invalid{}});
    // Cuts 8190 to 8192 are Incomplete, and the whole message of 8197 bytes then gives Invalid.
    // From 8193 on the cut itself already gives it.
    for (std::size_t first = 8190; first <= 8197; ++first) {
        auto answers = feed(longer + "\r\n\r\n", {first});
        EXPECT_EQ(answers.back(), Parsed{Invalid{}}) << first;
    }
    // A head just under the limit whose terminator straddles it.
    const std::string shorter = headOfLength(8191);
    // 8191 + 3 = 8194 bytes is more than the limit, but the terminator began at offset 8191,
    // inside it.
    EXPECT_EQ(parse(shorter + "\r\n\r"), Parsed{Incomplete{}});
    EXPECT_TRUE(std::holds_alternative<Request>(parse(shorter + "\r\n\r\n")));
}

// Pins the exact byte at which the answer flips, so that a reader of a connection can stop there
// and need not buffer an endless head. The complete terminator at 9004 bytes does not bring the
// request back.
TEST(ParseLimit, DecidesAsSoonAsTheLimitIsCertainlyPassed) {
    const std::string message = headOfLength(9000) + "\r\n\r\n";
    for (std::size_t cut = 1; cut <= message.size(); ++cut) {
        auto parsed = parse(std::string_view(message).substr(0, cut));
        if (cut <= 8192) {
            EXPECT_EQ(parsed, Parsed{Incomplete{}}) << cut;
        } else {
            EXPECT_EQ(parsed, Parsed{Invalid{}}) << cut;
        }
    }
}

struct RouteCase {
    const char* name;
    Request request;
    Route expected;
};

// The plain TESTs named Routing further down do not use this fixture. GoogleTest registers the
// table under Cases/Routing, so the two groups do not clash.
class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, Table) {
    EXPECT_EQ(route(GetParam().request, port), GetParam().expected);
}

// Works on its own copy of the request and overwrites both fields, so std::nullopt clears a header
// and an empty string means one that is present but empty.
Request with(Request r, std::optional<std::string> origin, std::optional<std::string> site) {
    r.origin = std::move(origin);
    r.fetchSite = std::move(site);
    return r;
}

// The host is localhost without a port, which route accepts, so only the method and the path
// decide the result.
Request method(std::string m, std::string path) {
    return Request{std::move(m), std::move(path), "localhost", std::nullopt, std::nullopt};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Routing,
    ::testing::Values(
        RouteCase{"Metrics", get("/metrics"), Route::metrics},
        RouteCase{"Status", get("/v1/status"), Route::status},
        RouteCase{"HeadMetrics", method("HEAD", "/metrics"), Route::metrics},
        RouteCase{"HostUpperCaseNoPort", get("/metrics", "LOCALHOST"), Route::metrics},
        RouteCase{"IPv6", get("/metrics", "[::1]:9273"), Route::metrics},
        RouteCase{"IPv6NoPort", get("/metrics", "[::1]"), Route::metrics},
        RouteCase{"LoopbackNoPort", get("/metrics", "127.0.0.1"), Route::metrics},
        RouteCase{"OtherPort", get("/metrics", "localhost:9274"), Route::forbidden},
        RouteCase{"NoHost", get("/metrics", std::nullopt), Route::forbidden},
        RouteCase{"TrailingDot", get("/metrics", "localhost."), Route::forbidden},
        RouteCase{"EmptyPort", get("/metrics", "localhost:"), Route::forbidden},
        RouteCase{"PaddedPort", get("/metrics", "127.0.0.1:09273"), Route::forbidden},
        RouteCase{"OtherName", get("/metrics", "evil.example"), Route::forbidden},
        RouteCase{"RebindingName", get("/metrics", "localhost.evil.example:9273"),
                  Route::forbidden},
        RouteCase{"EmptyOrigin", with(get("/metrics"), "", std::nullopt), Route::crossSite},
        RouteCase{"Origin", with(get("/metrics"), "http://127.0.0.1:9273", std::nullopt),
                  Route::crossSite},
        RouteCase{"FetchSiteNone", with(get("/metrics"), std::nullopt, "NoNe"), Route::metrics},
        RouteCase{"FetchSiteSameOrigin", with(get("/metrics"), std::nullopt, "same-origin"),
                  Route::crossSite},
        RouteCase{"FetchSiteEmpty", with(get("/metrics"), std::nullopt, ""), Route::crossSite},
        RouteCase{"HostCheckedBeforeOrigin",
                  with(get("/metrics", "evil.example"), "http://evil.example", std::nullopt),
                  Route::forbidden},
        RouteCase{"CrossSiteBeforePath", with(get("/nothing"), "x", std::nullopt),
                  Route::crossSite},
        RouteCase{"LowerCaseGet", method("get", "/metrics"), Route::methodNotAllowed},
        RouteCase{"PostStatus", method("POST", "/v1/status"), Route::methodNotAllowed},
        RouteCase{"PostElsewhere", method("POST", "/v1/other"), Route::notFound},
        RouteCase{"Query", get("/metrics?x=1"), Route::metrics},
        RouteCase{"QueryOnStatus", get("/v1/status?pretty"), Route::status},
        RouteCase{"TrailingSlash", get("/metrics/"), Route::notFound},
        RouteCase{"UpperCasePath", get("/METRICS"), Route::notFound},
        RouteCase{"LeadingQuestionMark", get("?/metrics"), Route::metrics},
        RouteCase{"OnlyQuestionMarks", get("??"), Route::notFound},
        RouteCase{"EmptyPath", get(""), Route::notFound},
        RouteCase{"Root", get("/"), Route::notFound}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the output of parse straight into route. The comparison with localhost succeeds because the
// blanks and the tab around the value are gone by then.
TEST(Routing, ParsedHostWithBlanksAroundIsAllowed) {
    auto parsed = parse("GET /metrics HTTP/1.1\r\nHost:   localhost \t\r\n\r\n");
    // Has to be an ASSERT: std::get on the next line would throw if the variant held another
    // alternative.
    ASSERT_TRUE(std::holds_alternative<Request>(parsed));
    EXPECT_EQ(route(std::get<Request>(parsed), port), Route::metrics);
}

// An Origin header counts as cross-site by its mere presence, even when empty. Without one, the
// fetchSite value must be absent or "none", in upper or lower case.
TEST(Routing, CrossSiteRule) {
    EXPECT_FALSE(isCrossSite(get("/")));
    EXPECT_TRUE(isCrossSite(with(get("/"), "", std::nullopt)));
    // The Origin wins: a fetchSite of "none" does not excuse it.
    EXPECT_TRUE(isCrossSite(with(get("/"), "x", "none")));
    EXPECT_FALSE(isCrossSite(with(get("/"), std::nullopt, "NONE")));
    EXPECT_TRUE(isCrossSite(with(get("/"), std::nullopt, "cross-site")));
}

struct ResponseCase {
    Route route;
    const char* statusLine;
    const char* body;
};

// metrics and status have no fixed text, so asking for one gives the 500 answer. The whole message
// is compared, which also pins the order of the headers.
TEST(Responses, EveryFixedAnswer) {
    const ResponseCase cases[] = {
        {Route::notFound, "HTTP/1.1 404 Not Found", "Not found. Try /metrics or /v1/status.\n"},
        {Route::methodNotAllowed, "HTTP/1.1 405 Method Not Allowed", "Only GET is supported.\n"},
        {Route::forbidden, "HTTP/1.1 403 Forbidden", "Forbidden: use 127.0.0.1 or localhost.\n"},
        {Route::crossSite, "HTTP/1.1 403 Forbidden",
         "Forbidden: requests from web pages are refused.\n"},
        {Route::badRequest, "HTTP/1.1 400 Bad Request", "Bad request.\n"},
        {Route::metrics, "HTTP/1.1 500 Internal Server Error", "Internal error.\n"},
        {Route::status, "HTTP/1.1 500 Internal Server Error", "Internal error.\n"},
    };
    for (const auto& c : cases) {
        // The length is taken from the text, so an edited body needs no second change here. "Bad
        // request.\n" gives Content-Length: 13.
        const std::string body = c.body;
        std::string expected = std::string(c.statusLine) +
                               "\r\nContent-Type: text/plain; charset=utf-8\r\n"
                               "Content-Length: " +
                               std::to_string(body.size()) +
                               "\r\nCache-Control: no-store\r\n"
                               "X-Content-Type-Options: nosniff\r\n";
        // HTTP requires a 405 answer to name the allowed methods. The header has to stand between
        // X-Content-Type-Options and Connection for the comparison to hold.
        if (c.route == Route::methodNotAllowed) {
            expected += "Allow: GET, HEAD\r\n";
        }
        expected += "Connection: close\r\n\r\n" + body;
        EXPECT_EQ(response(c.route), expected);
    }
}

// A status without a phrase of its own borrows the one for 500 but keeps its number, so 418 starts
// with "HTTP/1.1 418 Internal Server Error".
TEST(Responses, ReasonPhrases) {
    const std::pair<int, const char*> cases[] = {
        {200, "OK"},
        {400, "Bad Request"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {503, "Service Unavailable"},
        {500, "Internal Server Error"},
        {418, "Internal Server Error"},
        {201, "Internal Server Error"},
    };
    for (const auto& [status, phrase] : cases) {
        EXPECT_EQ(reasonPhrase(status), phrase) << status;
        EXPECT_TRUE(response(status, "text/plain", "", true)
                        .starts_with("HTTP/1.1 " + std::to_string(status) + " " + phrase + "\r\n"));
    }
}

TEST(Responses, HeadCarriesTheGetHeadWithoutTheBody) {
    // 25 bytes including the newline, the number written into the expected head below.
    const std::string body = "{\"time\":1.0,\"version\":1}\n";
    auto getResponse = response(200, "application/json", body, true);
    auto headResponse = response(200, "application/json", body, false);
    EXPECT_EQ(getResponse,
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 25\r\n"
              "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
              "Connection: close\r\n\r\n" +
                  body);
    // Appending the body to the HEAD answer must give the GET answer. This shows that
    // Content-Length stays 25 although no body is sent.
    EXPECT_EQ(headResponse + body, getResponse);
}

TEST(Responses, AllowHeaderOnlyOn405) {
    EXPECT_NE(response(405, "text/plain", "x", true).find("Allow: GET, HEAD\r\n"),
              std::string::npos);
    // Searches for the bare header name, so an Allow header with some other value would be caught
    // as well.
    for (int status : {200, 400, 403, 404, 500, 503}) {
        EXPECT_EQ(response(status, "text/plain", "x", true).find("Allow:"), std::string::npos);
    }
}

}  // namespace
}  // namespace quillmere::LoopbackHTTP
