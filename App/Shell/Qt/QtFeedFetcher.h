#pragma once

#include <QNetworkAccessManager>

#include <memory>
#include <string>

#include "App/Shell/FeedFetching.h"

namespace quillmere {

// Fetches the release feed over QtNetwork (TLS through its OpenSSL backend).
// The request carries only "User-Agent: Quillmere/<version>",
// "Accept-Language: *" and "Accept-Encoding: identity": no cookies, no
// cache, nothing of the user's locale, and no compression, so the size cap
// bounds what arrives. Redirects are not followed, and a body past the cap
// ends the transfer. Answers on the main thread.
class QtFeedFetcher final : public FeedFetching {
public:
    static constexpr int transferTimeoutMilliseconds = 30'000;

    explicit QtFeedFetcher(std::string appVersion);
    ~QtFeedFetcher() override;

    void fetch(const std::string& address, std::size_t maximumBytes,
               std::function<void(Response)> completion) override;

private:
    std::string userAgent_;
    std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace quillmere
