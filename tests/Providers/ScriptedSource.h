#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

#include "Core/MetricError.h"

namespace quillmere::testing {

// A queue of results for a fake source: each read takes the next value or
// throws the next error; an empty queue repeats the last result.
template <class T>
class Script {
public:
    using Step = std::variant<T, MetricError>;

    Script& then(T value) {
        steps_.emplace_back(std::move(value));
        return *this;
    }
    Script& fail(MetricError error) {
        steps_.emplace_back(std::move(error));
        return *this;
    }

    T next() {
        ++reads_;
        if (steps_.size() > 1) {
            last_ = std::move(steps_.front());
            steps_.pop_front();
        } else if (steps_.size() == 1) {
            last_ = steps_.front();
        }
        if (!last_) {
            throw MetricError::unavailable("script is empty");
        }
        if (const auto* error = std::get_if<MetricError>(&*last_)) {
            throw *error;
        }
        return std::get<T>(*last_);
    }

    int reads() const { return reads_; }

private:
    std::deque<Step> steps_;
    std::optional<Step> last_;
    int reads_ = 0;
};

}  // namespace quillmere::testing
