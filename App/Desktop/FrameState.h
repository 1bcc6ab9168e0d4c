#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/ObserverToken.h"
#include "App/Foundation/Observers.h"

namespace quillmere {

// One page's snapshot of the models, refreshed on the window's frame clock.
// A model notice only marks the state dirty and wakes the clock; the next
// frame re-reads the models once, however many notices came in between.
//
//   auto cpu = FrameState<CPUPageState>::create([models] { return CPUPageState(*models.cpu); });
//   cpu->bind({FrameState<CPUPageState>::observing(models.cpu)}, wake);
//   cpu->refresh();       // on a frame: re-reads only when dirty
//   cpu->cancel();        // when the window closes
//
// Main thread only. A state that is dropped without cancel() leaves its
// handlers registered (they do nothing once the state is gone), so the owner
// cancels explicitly.
template <class Value>
class FrameState : public std::enable_shared_from_this<FrameState<Value>> {
    struct PassKey {};

public:
    using Read = std::function<Value()>;
    // What the state runs on a model's notice.
    using Handle = std::function<void(FrameState&)>;
    // A model's observe operation: registers `handle` bound to the state (it
    // runs only while the state lives) and returns the token.
    using ObserveOperation =
        std::function<ObserverToken(const std::shared_ptr<FrameState>&, Handle)>;

    // Reads the initial value at once; revision 0, clean, unbound.
    static std::shared_ptr<FrameState> create(Read read) {
        return std::make_shared<FrameState>(PassKey{}, std::move(read));
    }

    FrameState(PassKey, Read read) : read_(std::move(read)), value_(read_()) {}
    FrameState(const FrameState&) = delete;
    FrameState& operator=(const FrameState&) = delete;

    // The observe operation of any model with an owner-bound observe.
    template <class Model>
    static ObserveOperation observing(std::shared_ptr<Model> model) {
        return [model = std::move(model)](const std::shared_ptr<FrameState>& state, Handle handle) {
            return model->observe(state, std::move(handle));
        };
    }
    // The observe operation of a bare observer list (kept alive by `owner`).
    template <class Owner>
    static ObserveOperation observingList(std::shared_ptr<Owner> owner, Observers& observers) {
        return [owner = std::move(owner), &observers](const std::shared_ptr<FrameState>& state,
                                                      Handle handle) {
            return observers.add(state, std::move(handle));
        };
    }

    // Registers one mark-dirty handler on each model, in the given order, and
    // keeps their tokens as one. The handler sets the dirty flag and calls
    // `wake`; it never reads the models. Binding again cancels the earlier
    // registration first.
    void bind(const std::vector<ObserveOperation>& models, std::function<void()> wake) {
        cancel();
        std::vector<ObserverToken> tokens;
        tokens.reserve(models.size());
        for (const ObserveOperation& observe : models) {
            tokens.push_back(observe(this->shared_from_this(), [wake](FrameState& state) {
                state.isDirty_ = true;
                if (wake) {
                    wake();
                }
            }));
        }
        token_ = tokens.size() == 1 ? std::move(tokens.front())
                                    : ObserverToken::merging(std::move(tokens));
    }

    // When dirty: clears the flag, re-reads the value and counts one more
    // revision, then tells the observers. A clean state does nothing.
    void refresh() {
        if (!isDirty_) {
            return;
        }
        isDirty_ = false;
        value_ = read_();
        revision_.set(revision_.get() + 1);
        valueObservers_.notify();
    }

    // Marks the state dirty without a model's notice, for a change the models
    // do not tell of (a feed forgetting its reading): the next refresh
    // re-reads.
    void invalidate() { isDirty_ = true; }

    // Unregisters the handlers once; a second cancel does nothing.
    void cancel() { token_.cancel(); }

    const Value& value() const { return value_; }
    std::int64_t revision() const { return revision_.get(); }
    bool isDirty() const { return isDirty_; }
    bool isBound() const { return token_.isLive(); }

    // Told after every refresh, even when the new value equals the old one,
    // while the owner lives.
    template <class Owner, class OwnerHandle>
    ObserverToken observe(const std::shared_ptr<Owner>& owner, OwnerHandle handle) {
        return valueObservers_.add(owner, std::move(handle));
    }

    // Told when the revision changes.
    template <class Owner, class OwnerHandle>
    ObserverToken observeRevision(const std::shared_ptr<Owner>& owner, OwnerHandle handle) {
        return revision_.observe(owner, std::move(handle));
    }

private:
    Read read_;
    Value value_;
    ObservableValue<std::int64_t> revision_{0};
    Observers valueObservers_;
    ObserverToken token_;
    bool isDirty_ = false;
};

}  // namespace quillmere
