#pragma once

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "Platform/Executor.h"

namespace quillmere {

// Where the result of an actor's operation goes: a callback and the executor
// of the caller it runs on. An empty reply delivers nothing; a reply without
// an executor runs the callback on the actor's own queue.
template <class... Results>
class Reply {
public:
    Reply() = default;
    Reply(std::shared_ptr<Executor> executor, std::function<void(Results...)> body)
        : executor_(std::move(executor)), body_(std::move(body)) {}

    explicit operator bool() const { return static_cast<bool>(body_); }

    void operator()(Results... results) const {
        if (!body_) {
            return;
        }
        if (!executor_) {
            body_(std::move(results)...);
            return;
        }
        executor_->post([body = body_, args = std::make_tuple(std::move(results)...)]() mutable {
            std::apply(body, std::move(args));
        });
    }

private:
    std::shared_ptr<Executor> executor_;
    std::function<void(Results...)> body_;
};

}  // namespace quillmere
