#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quillmere {

// Fetches the release feed and its signature over HTTP(S): a GET that sends
// nothing about the machine or the user (no cookies, no cache, no language),
// takes no compression and stops reading past `maximumBytes`. The app's
// fetcher is on QtNetwork; tests give their own.
class FeedFetching {
public:
    struct Response {
        // The body of a 200 answer, at most `maximumBytes` long.
        std::optional<std::string> body;
        // More than `maximumBytes` arrived (or were announced).
        bool oversize = false;
        // Why there is no body, for the log and the user.
        std::string error;
    };

    virtual ~FeedFetching() = default;
    // `completion` runs once, on the main thread, unless the fetcher is gone.
    virtual void fetch(const std::string& address, std::size_t maximumBytes,
                       std::function<void(Response)> completion) = 0;
};

}  // namespace quillmere
