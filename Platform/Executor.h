#pragma once

#include <functional>

namespace quillmere {

using Task = std::function<void()>;

// Somewhere to run work later: a serial queue, the main thread, or a manual
// executor in tests. Tasks posted to one executor run one at a time, in order.
class Executor {
public:
    virtual ~Executor() = default;

    virtual void post(Task task) = 0;

    // Whether the calling thread is running this executor's work right now.
    virtual bool isCurrent() const = 0;
};

}  // namespace quillmere
