/*
 * Prepares complete HTTP responses ahead of time and hands them out from any thread. make encodes
 * a snapshot into an immutable set, publish swaps that set in under the mutex, and answer picks
 * the response for a request head or returns null so that the caller can take the slower path. The
 * lock covers just the pointer, so encoding and parsing do not hold up other threads.
 */
#include "App/Publishing/WarmAnswers.h"

#include <exception>
#include <utility>
#include <variant>

#include "Integration/PrometheusEncoder.h"
#include "Integration/WireCoding.h"

namespace quillmere {

std::shared_ptr<const WarmAnswers::Answers> WarmAnswers::make(const MetricsSnapshot& snapshot,
                                                              std::uint16_t port,
                                                              std::uint64_t freshUntil) {
    auto answers = std::make_shared<Answers>();
    const std::string metrics = PrometheusEncoder::encode(snapshot);
    answers->metrics = std::make_shared<const std::string>(
        LoopbackHTTP::response(200, PrometheusEncoder::contentType, metrics, true));
    answers->metricsHead = std::make_shared<const std::string>(
        LoopbackHTTP::response(200, PrometheusEncoder::contentType, metrics, false));
    // If the JSON encoding throws, both status pointers stay null while the metrics answers remain
    // usable. A status request then gets null from answerFor.
    try {
        const std::string line = WireCoding::line(snapshot);
        answers->status = std::make_shared<const std::string>(
            LoopbackHTTP::response(200, "application/json", line, true));
        answers->statusHead = std::make_shared<const std::string>(
            LoopbackHTTP::response(200, "application/json", line, false));
    } catch (const std::exception&) {
        // Left to the main thread, which answers 500 and logs why.
    }
    answers->port = port;
    answers->freshUntil = freshUntil;
    return answers;
}

// Null means there is no ready response, either because the route is another one or because that
// response could not be encoded.
std::shared_ptr<const std::string> WarmAnswers::Answers::answerFor(
    LoopbackHTTP::Route route, const LoopbackHTTP::Request& request) const {
    const bool head = request.method == "HEAD";
    switch (route) {
        case LoopbackHTTP::Route::metrics:
            return head ? metricsHead : metrics;
        case LoopbackHTTP::Route::status:
            return head ? statusHead : status;
        default:
            return nullptr;
    }
}

void WarmAnswers::publish(std::shared_ptr<const Answers> answers) {
    std::lock_guard lock(mutex_);
    current_ = std::move(answers);
}

void WarmAnswers::clear() {
    publish(nullptr);
}

bool WarmAnswers::isWarm() const {
    std::lock_guard lock(mutex_);
    return current_ != nullptr;
}

std::shared_ptr<const std::string> WarmAnswers::answer(std::string_view head,
                                                       std::uint64_t now) const {
    std::shared_ptr<const Answers> answers;
    {
        // Copying the shared pointer keeps this set alive after the lock is released, even if
        // publish or clear replaces it while the request is being parsed.
        std::lock_guard lock(mutex_);
        answers = current_;
    }
    // The limit itself still counts as fresh: with freshUntil 1000, a request at 1000 is answered
    // and one at 1001 is not.
    if (!answers || now > answers->freshUntil) {
        return nullptr;
    }
    const LoopbackHTTP::Parsed parsed = LoopbackHTTP::parse(head);
    const auto* request = std::get_if<LoopbackHTTP::Request>(&parsed);
    if (request == nullptr) {
        return nullptr;
    }
    return answers->answerFor(LoopbackHTTP::route(*request, answers->port), *request);
}

}  // namespace quillmere
