#pragma once

#include <optional>
#include <string>

#include "App/Models/FeedModel.h"

namespace quillmere {

// One feed model's state, as a page keeps it between two frames.
template <class Sample>
struct FeedState {
    std::optional<Sample> sample;
    std::optional<std::string> unavailableReason;

    FeedState() = default;
    template <class Provider>
    explicit FeedState(const FeedModel<Provider>& model)
        : sample(model.sample()), unavailableReason(model.unavailableReason()) {}
};

}  // namespace quillmere
