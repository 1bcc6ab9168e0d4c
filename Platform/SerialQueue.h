#pragma once

#include <asio/io_context.hpp>
#include <asio/strand.hpp>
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

    void post(Task task) override;
    bool isCurrent() const override;

    const std::string& label() const { return label_; }
    const Strand& strand() const { return strand_; }

    // The process-wide pool behind utility queues, "com.kestrova.quillmere.sampling".
    // Created on first use and never torn down, so work in flight at exit is
    // never left pointing at a destroyed pool.
    static asio::io_context& sharedContext(QueuePriority priority);

private:
    std::string label_;
    Strand strand_;
};

}  // namespace quillmere
