/*
 * Stands in for the two places the publishing code gets its answers from: one for snapshots and
 * readings, one for widget presence. Each question parks its callback in a queue and returns, so a
 * test decides when and with what value the code under test goes on. The answering calls take from
 * the front, first in and first out, and they need a question that is already waiting.
 */
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "App/Publishing/SnapshotSource.h"
#include "App/Publishing/WidgetPresence.h"

namespace quillmere::testing {

// A snapshot source that keeps every request until the test answers it.
class FakeSnapshotSource final : public SnapshotSource {
public:
    struct Pending {
        Request request;
        std::function<void(MetricsSnapshot)> done;
        WaitCancellation cancellation;
    };
    struct PendingReading {
        Duration timeout;
        Duration hold;
        std::function<void(ExplainText::Reading)> done;
        WaitCancellation cancellation;
    };

    void snapshot(const Request& request, std::function<void(MetricsSnapshot)> done,
                  WaitCancellation cancellation) override {
        requests.push_back(request);
        pending.push_back({request, std::move(done), std::move(cancellation)});
    }
    void reading(Duration timeout, Duration hold, std::function<void(ExplainText::Reading)> done,
                 WaitCancellation cancellation) override {
        pendingReadings.push_back({timeout, hold, std::move(done), std::move(cancellation)});
    }

    // Answers the oldest waiting request.
    void answer(const MetricsSnapshot& snapshot) {
        // The entry leaves the queue before its callback runs, because the callback may ask again
        // and so add to the same queue. The queue must not be empty, since front() on an empty
        // deque is undefined.
        auto next = std::move(pending.front());
        pending.pop_front();
        next.done(snapshot);
    }
    void answerReading(const ExplainText::Reading& reading) {
        auto next = std::move(pendingReadings.front());
        pendingReadings.pop_front();
        next.done(reading);
    }

    // Answered requests stay in this list, while `pending` shrinks with every answer.
    std::vector<Request> requests;
    std::deque<Pending> pending;
    std::deque<PendingReading> pendingReadings;
};

// Widget presence answered by hand, whose placements change by hand;
// counts reloads.
class FakeWidgetPresence final : public WidgetPresence {
public:
    void hasWidgets(std::function<void(std::optional<bool>)> done) override {
        questions.push_back(std::move(done));
    }
    void reloadAllTimelines() override { ++reloads; }
    std::unique_ptr<SystemEvents::Observation> observeChanges(
        std::function<void()> handler) override {
        changed = std::move(handler);
        // Destroying the token empties `changed`, so a test can tell from the slot whether the
        // observation still runs. The token points into this object and must not outlive it.
        struct Token final : SystemEvents::Observation {
            std::function<void()>* slot;
            ~Token() override { *slot = nullptr; }
        };
        auto token = std::make_unique<Token>();
        token->slot = &changed;
        return token;
    }

    void answer(std::optional<bool> value) {
        auto next = std::move(questions.front());
        questions.pop_front();
        next(value);
    }

    std::deque<std::function<void(std::optional<bool>)>> questions;
    int reloads = 0;
    // Set while the writer watches the placements; calling it is a change.
    std::function<void()> changed;
};

}  // namespace quillmere::testing
