#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace quillmere {

// The sinks attached to a diagnostics backend. Writers take a snapshot of the
// list (one reference count, no copy) and write outside the lock, so a sink
// may be attached or removed while others are writing.
template <class Sink>
class SinkRegistry {
public:
    using List = std::vector<std::shared_ptr<Sink>>;

    bool isEmpty() const { return count_.load(std::memory_order_acquire) == 0; }

    void add(std::shared_ptr<Sink> sink) {
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<List>(*list_);
        next->push_back(std::move(sink));
        replaceLocked(std::move(next));
    }

    void remove(const std::shared_ptr<Sink>& sink) {
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<List>(*list_);
        next->erase(std::remove(next->begin(), next->end(), sink), next->end());
        replaceLocked(std::move(next));
    }

    template <class Record>
    void write(const Record& record) const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = list_;
        }
        for (const auto& sink : *snapshot) {
            sink->write(record);
        }
    }

private:
    void replaceLocked(std::shared_ptr<const List> next) {
        count_.store(static_cast<int>(next->size()), std::memory_order_release);
        list_ = std::move(next);
    }

    mutable std::mutex mutex_;
    std::shared_ptr<const List> list_ = std::make_shared<const List>();
    std::atomic<int> count_{0};
};

}  // namespace quillmere
