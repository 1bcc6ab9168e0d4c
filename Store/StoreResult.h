#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "Store/StoreError.h"

namespace quillmere {

// The outcome of a store operation that answers through a Reply: a value or
// the StoreError it failed with.
template <class T>
class StoreResult {
public:
    StoreResult(T value) : outcome_(std::move(value)) {}
    StoreResult(StoreError error) : outcome_(std::move(error)) {}

    bool ok() const { return outcome_.index() == 0; }
    // The value, or the error thrown.
    const T& value() const {
        if (const auto* error = std::get_if<StoreError>(&outcome_)) {
            throw *error;
        }
        return std::get<T>(outcome_);
    }
    const StoreError* error() const { return std::get_if<StoreError>(&outcome_); }

private:
    std::variant<T, StoreError> outcome_;
};

// The outcome of a store operation without a value: nothing, or its error.
using StoreOutcome = std::optional<StoreError>;

}  // namespace quillmere
