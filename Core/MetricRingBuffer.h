#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Precondition.h"

namespace quillmere {

// The most recent values of one series with their timestamps, in fixed
// memory: 8 bytes an entry (a float and a 32-bit millisecond offset from a
// 64-bit base), the oldest overwritten first, no allocation after
// construction. Not synchronised: one owner at a time.
class MetricRingBuffer {
public:
    struct Entry {
        float value;
        std::uint64_t timestamp;  // MonotonicClock nanoseconds, at millisecond resolution
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct Statistics {
        float min;
        float max;
        float mean;
        int count;
        friend bool operator==(const Statistics&, const Statistics&) = default;
    };

    // `capacity` must be above 0; anything else stops the process.
    explicit MetricRingBuffer(int capacity);

    MetricRingBuffer(const MetricRingBuffer&) = delete;
    MetricRingBuffer& operator=(const MetricRingBuffer&) = delete;

    int capacity() const { return capacity_; }
    int count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    std::uint64_t base() const { return base_; }

    void append(std::uint64_t timestamp, float value);

    // Entry i, 0 being the oldest; i outside 0..<count stops the process.
    Entry entry(int i) const {
        QM_PRECONDITION(i >= 0 && i < count_, "MetricRingBuffer index out of range");
        return entryAtSlot(slotOf(i));
    }
    std::optional<Entry> last() const;

    // Calls body(timestamp, value) for every entry, oldest first. An exception
    // from `body` stops the walk and passes on.
    template <class Body>
    void forEach(Body&& body) const {
        const int n = count_;
        for (int i = 0; i < n; ++i) {
            const Entry e = entryAtSlot(slotOf(i));
            body(e.timestamp, e.value);
        }
    }

    // Over the entries stamped at or after `since`; nothing when none is.
    std::optional<Statistics> statistics(std::uint64_t since) const;

    void removeAll() {
        count_ = 0;
        head_ = 0;
    }

private:
    static constexpr std::uint64_t nanosPerMilli = 1'000'000;
    static constexpr std::uint64_t offsetSpan = (std::uint64_t{1} << 32) * nanosPerMilli;

    int slotOf(int i) const {
        const int slot = head_ - count_ + i;
        return slot < 0 ? slot + capacity_ : slot;
    }
    Entry entryAtSlot(int slot) const {
        return {values_[slot], base_ + std::uint64_t{offsets_[slot]} * nanosPerMilli};
    }
    void rebase();
    std::uint32_t offsetFromBase(std::uint64_t timestamp) const;

    int capacity_;
    int count_ = 0;
    std::unique_ptr<float[]> values_;
    std::unique_ptr<std::uint32_t[]> offsets_;
    std::uint64_t base_ = 0;
    int head_ = 0;
};

}  // namespace quillmere
