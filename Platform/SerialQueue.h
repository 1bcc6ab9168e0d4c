#pragma once

#include <asio/io_context.hpp>
#include <asio/strand.hpp>
#include <chrono>
#include <memory>
#include <string>

#include "Platform/Executor.h"

namespace quillmere {

// How urgent a queue's work is. Utility work shares the process-wide sampling
// pool; background work (history writing and upkeep) runs on a smaller pool
// whose threads run at a lower scheduling priority.
enum class QueuePriority { utility, background };

// A serial queue: tasks run one at a time, in order, on threads of a shared
// pool. Different queues run in parallel.
class SerialQueue final : public Executor {
public:
    using Strand = asio::strand<asio::io_context::executor_type>;

    static std::shared_ptr<SerialQueue> make(std::string label,
                                             QueuePriority priority = QueuePriority::utility);

    SerialQueue(std::string label, QueuePriority priority);
    // A queue on a pool of the caller's; the pool's context must outlive
    // every timer made on the queue (the timers' grid of a context is kept
    // for the process's life).
    SerialQueue(std::string label, asio::io_context& context);

    void post(Task task) override;
    bool isCurrent() const override;

    const std::string& label() const { return label_; }
    const Strand& strand() const { return strand_; }

    // The process-wide pool of the priority: "qm-sampling" threads for
    // utility queues, "qm-background" ones for background queues. Created on
    // first use; the context is never destroyed, so a queue still held by a
    // static object at exit never points at a destroyed pool.
    static asio::io_context& sharedContext(QueuePriority priority);

    // How long the end of the process waits for the tasks running on the
    // shared pools.
    static constexpr std::chrono::milliseconds exitStopLimit{2000};

    // Stops both shared pools for the end of the process: no queued task
    // runs any more, nor any posted later, and the tasks running now are
    // waited for up to `limit` (true when they all ended). The threads must
    // be gone before the process tears down what their tasks may touch, so
    // mains call this once their objects are gone, and it also runs at exit
    // for processes whose main does not; only the first call stops and
    // waits, later ones give back its answer at once and log nothing. Pools
    // first used afterwards never run anything. From the main thread only,
    // never from a queue.
    static bool stopSharedPools(std::chrono::milliseconds limit = exitStopLimit);

private:
    std::string label_;
    Strand strand_;
};

}  // namespace quillmere
