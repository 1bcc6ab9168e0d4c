/*
 * Sends one GET per fetch and answers through the completion with either a body or an error. Three
 * handlers on the reply share one State: the first refuses a declared length over the limit, the
 * second counts the bytes that really arrive, and the last turns the outcome into a Response. The
 * handlers hold the State alive between them, so fetch itself returns at once.
 */
#include "App/Shell/Qt/QtFeedFetcher.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace quillmere {

QtFeedFetcher::QtFeedFetcher(std::string appVersion)
    : userAgent_("Quillmere/" + appVersion),
      manager_(std::make_unique<QNetworkAccessManager>()) {
    // A redirect therefore comes back as a plain reply, and a 302 ends as "HTTP status 302" in the
    // finished handler.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager_->setCookieJar(nullptr);
}

QtFeedFetcher::~QtFeedFetcher() = default;

void QtFeedFetcher::fetch(const std::string& address, std::size_t maximumBytes,
                          std::function<void(Response)> completion) {
    QNetworkRequest request(QUrl(QString::fromStdString(address), QUrl::StrictMode));
    // Set by hand, so Qt adds neither the locale's languages nor gzip.
    request.setRawHeader("User-Agent", QByteArray::fromStdString(userAgent_));
    request.setRawHeader("Accept-Language", "*");
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Counts time without progress: a stalled transfer ends in an error, a slow one that keeps
    // moving goes on.
    request.setTransferTimeout(transferTimeoutMilliseconds);

    QNetworkReply* reply = manager_->get(request);
    struct State {
        QByteArray body;
        bool oversize = false;
        std::function<void(Response)> completion;
    };
    auto state = std::make_shared<State>();
    state->completion = std::move(completion);
    const auto limit = static_cast<qint64>(maximumBytes);

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A server may leave the length out, so this is only the early exit; readyRead enforces
        // the limit on the bytes themselves.
        if (length.isValid() && length.toLongLong() > limit) {
            // Set before abort(), which itself brings on finished, where the flag is read.
            state->oversize = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, limit] {
        if (state->oversize) {
            return;
        }
        const qint64 room = limit - state->body.size();
        // A body of exactly the limit passes: with a limit of 1000 and 900 held, 100 more bytes
        // fit and 101 abort.
        if (reply->bytesAvailable() > room) {
            state->oversize = true;
            reply->abort();
            return;
        }
        state->body += reply->readAll();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state] {
        // Deferred, because the reply is still emitting this signal.
        reply->deleteLater();
        Response response;
        // Tested first: abort() also leaves an error on the reply, which would otherwise hide the
        // real reason.
        if (state->oversize) {
            response.oversize = true;
            response.error = "The answer is larger than allowed.";
        } else if (reply->error() != QNetworkReply::NoError) {
            response.error = reply->errorString().toStdString();
        } else if (const int status =
                       reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                   status != 200) {
            // Only 200 counts as success; a 204 fails here, as does a reply with no status, which
            // reads as 0.
            response.error = "HTTP status " + std::to_string(status);
        } else {
            response.body = state->body.toStdString();
        }
        // Taken out of the state before the call, so it runs at most once; an empty completion is
        // skipped.
        if (auto completion = std::exchange(state->completion, nullptr)) {
            completion(std::move(response));
        }
    });
}

}  // namespace quillmere
