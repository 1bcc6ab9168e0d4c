#pragma once

#include <memory>
#include <thread>

#include "Platform/Executor.h"

namespace quillmere {

// Holds the hand-offs a thread makes while it runs one round of work, so that
// every executor they go to wakes once for the round, not once per hand-off.
//
// The sampling timers that fall due together tick in one round on one pool
// thread, and each tick hands its reading to the streams of the window and
// of the history: without a batch the GUI thread and the history's pool were
// woken by every metric of the round, a few milliseconds apart.
//
// A batch covers the thread that opened it, from its construction to its
// destruction; a batch opened inside another joins the outer one. At the end
// of the outermost one each executor gets one task that runs its held tasks
// in the order they were posted. Held tasks keep their executor alive until
// then.
class PostBatch {
public:
    PostBatch();
    ~PostBatch();
    PostBatch(const PostBatch&) = delete;
    PostBatch& operator=(const PostBatch&) = delete;

    // Posts `task` to `executor`; while a batch is open on the calling thread
    // the task waits for the batch's end.
    static void post(const std::shared_ptr<Executor>& executor, Task task);

    // Whether a batch is open on the calling thread.
    static bool isOpen();

    // Hands on at once what the batch open on thread `thread` holds so far,
    // from any thread; its later hand-offs are held again. For a worker stuck
    // in a round: the readings it took before stay held while it is stuck,
    // and a stream whose drain is held sends nothing more meanwhile.
    static void releaseOn(std::thread::id thread);
};

}  // namespace quillmere
