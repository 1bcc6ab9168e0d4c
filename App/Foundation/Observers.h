#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "App/Foundation/ObserverToken.h"
#include "App/Foundation/WeakObserver.h"

namespace quillmere {

// The change callbacks of one model: the one observation mechanism of the
// app's models, settings and controllers. A view registers a handler bound to
// itself, and on each notice re-reads what it shows and repaints.
//
//   token_ = observers.add(self, [](View& view) { view.update(); });
//   ...
//   token_.cancel();
//
// Guarantees:
// - Ids count up from 0 and are never reused.
// - notify() calls the handlers registered when it begins, each once: one added
//   meanwhile waits for the next notify, one removed meanwhile is still called.
//   The order is not defined; nobody may depend on it.
// - A token refers to its Observers weakly: cancelling it after the Observers is
//   gone does nothing.
//
// Because a handler removed during notify() still runs, a handler must never
// touch an object that may be gone by then; so every handler is registered
// with its owner (a WeakObserver) and runs only while that owner lives.
//
// Main thread only, like the models that own it; neither copied nor moved, so
// tokens always find the list they came from.
class Observers {
public:
    using Handler = std::function<void()>;

    Observers() : state_(std::make_shared<State>()) {}
    Observers(const Observers&) = delete;
    Observers& operator=(const Observers&) = delete;

    ObserverToken add(WeakObserver observer) {
        const std::uint64_t id = state_->next++;
        state_->handlers.emplace(id, std::make_shared<const Handler>(std::move(observer).bound()));
        return ObserverToken([weak = std::weak_ptr<State>(state_), id] {
            if (auto state = weak.lock()) {
                state->handlers.erase(id);
            }
        });
    }

    // Registers `handler` to run with the owner while the owner lives; once the
    // owner is gone it does nothing (and stays registered until cancelled).
    template <class Owner, class Handle>
    ObserverToken add(const std::shared_ptr<Owner>& owner, Handle handle) {
        return add(WeakObserver::of(owner, std::move(handle)));
    }

    void notify() const {
        // Copied first, so handlers may add and remove registrations freely.
        std::vector<std::shared_ptr<const Handler>> snapshot;
        snapshot.reserve(state_->handlers.size());
        for (const auto& [id, handler] : state_->handlers) {
            snapshot.push_back(handler);
        }
        for (const auto& handler : snapshot) {
            (*handler)();
        }
    }

    std::size_t count() const { return state_->handlers.size(); }
    bool isEmpty() const { return state_->handlers.empty(); }

private:
    struct State {
        std::map<std::uint64_t, std::shared_ptr<const Handler>> handlers;
        std::uint64_t next = 0;
    };
    std::shared_ptr<State> state_;
};

}  // namespace quillmere
