#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "Platform/Executor.h"

namespace quillmere {

// A serial chain of asynchronous operations on the main thread: each starts
// once the one before it has called its `done`, so changes happen one at a
// time in the order they were asked for, whatever queue each of them waits
// on. `done` may be called from any thread; calls after the first do nothing.
class WorkChain {
public:
    using Done = std::function<void()>;
    using Work = std::function<void(Done done)>;

    explicit WorkChain(std::shared_ptr<Executor> main);

    // Main thread only.
    void enqueue(Work work);
    bool isIdle() const;

private:
    struct State {
        std::shared_ptr<Executor> main;
        std::deque<Work> waiting;
        bool running = false;
    };
    static void runNext(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace quillmere
