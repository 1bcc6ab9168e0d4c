#pragma once

#include <memory>
#include <utility>

#include "App/Foundation/Observers.h"

namespace quillmere {

// One observable property of a model: a value and the observers of that value
// alone. A set that changes the value tells them; an equal value is stored
// without a notice (so a view repaints only for a real change).
//
//   ObservableValue<StatusLevel> status{StatusLevel::normal};
//   status.set(level);   // notifies only when level differs
//
// Main thread only. The observers run inside set(), after the new value is
// stored, so a handler that re-reads sees it.
template <class T>
class ObservableValue {
public:
    explicit ObservableValue(T initial) : value_(std::move(initial)) {}

    const T& get() const { return value_; }

    // Stores `value` and returns whether it differed from the one before; only
    // then are the observers told.
    bool set(T value) {
        const bool changed = !(value == value_);
        value_ = std::move(value);
        if (changed) {
            observers_.notify();
        }
        return changed;
    }

    ObserverToken observe(WeakObserver observer) { return observers_.add(std::move(observer)); }

    template <class Owner, class Handle>
    ObserverToken observe(const std::shared_ptr<Owner>& owner, Handle handle) {
        return observers_.add(owner, std::move(handle));
    }

    const Observers& observers() const { return observers_; }

private:
    T value_;
    Observers observers_;
};

}  // namespace quillmere
