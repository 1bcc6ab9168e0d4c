#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Integration/LoopbackHTTP.h"
#include "Integration/MetricsSnapshot.h"

namespace quillmere {

// The endpoint's encoded answers to "/metrics" and "/v1/status" for one
// snapshot, shared read-only with the listener's thread. A request that comes
// while the readings behind them are unchanged and still fresh is answered
// there at once: it neither waits for the main thread nor encodes again.
//
//   auto answers = WarmAnswers::make(snapshot.redacted(), port, freshUntil);
//   warm.publish(answers);                     // main thread
//   auto bytes = warm.answer(head, now);       // listener's thread; null: ask main
//
// The endpoint clears them as soon as any reading behind them changes, so
// what is served warm is what a fresh build would give. publish, clear and
// answer may be called from any thread.
class WarmAnswers {
public:
    struct Answers {
        std::shared_ptr<const std::string> metrics;
        std::shared_ptr<const std::string> metricsHead;
        // None when the snapshot has no JSON line: the main thread answers
        // (and logs) as usual.
        std::shared_ptr<const std::string> status;
        std::shared_ptr<const std::string> statusHead;
        // The port requests are routed with (the Host check).
        std::uint16_t port = 0;
        // Monotonic nanoseconds: the readings are too old for a request
        // after this.
        std::uint64_t freshUntil = 0;

        // The answer to a routed request, when it is one of these.
        std::shared_ptr<const std::string> answerFor(LoopbackHTTP::Route route,
                                                     const LoopbackHTTP::Request& request) const;
    };

    // Encodes `snapshot` (already redacted) once for both routes, with and
    // without body.
    static std::shared_ptr<const Answers> make(const MetricsSnapshot& snapshot, std::uint16_t port,
                                               std::uint64_t freshUntil);

    void publish(std::shared_ptr<const Answers> answers);
    void clear();
    bool isWarm() const;

    // The ready answer to a complete request head at monotonic time `now`;
    // null when there is none (not warm, too old, or another route).
    std::shared_ptr<const std::string> answer(std::string_view head, std::uint64_t now) const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Answers> current_;
};

}  // namespace quillmere
