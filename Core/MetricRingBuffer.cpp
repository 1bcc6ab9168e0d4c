/*
 * Keeps a ring of values whose times are 32-bit millisecond offsets from a shared 64-bit base.
 * Appending writes at the head slot and, when an offset would no longer fit, moves the base
 * forward or starts the ring over. Reads find the oldest entry from head and count, and statistics
 * filters on the stored offsets.
 */
#include "Core/MetricRingBuffer.h"

#include <cstddef>
#include <limits>

namespace quillmere {

MetricRingBuffer::MetricRingBuffer(int capacity) : capacity_(capacity) {
    QM_PRECONDITION(capacity > 0, "MetricRingBuffer capacity must be greater than 0");
    QM_PRECONDITION(
        static_cast<std::size_t>(capacity) <= std::numeric_limits<std::ptrdiff_t>::max() / 8,
        "MetricRingBuffer capacity too large");
    values_ = std::make_unique<float[]>(static_cast<std::size_t>(capacity));
    offsets_ = std::make_unique<std::uint32_t[]>(static_cast<std::size_t>(capacity));
}

// Drops fractions of a millisecond: 2,999,999 ns past the base gives 2. The caller makes sure the
// distance is below offsetSpan, or the cast would wrap.
std::uint32_t MetricRingBuffer::offsetFromBase(std::uint64_t timestamp) const {
    // Out-of-order timestamps below the base are clamped to it.
    return timestamp < base_ ? 0 : static_cast<std::uint32_t>((timestamp - base_) / nanosPerMilli);
}

void MetricRingBuffer::append(std::uint64_t timestamp, float value) {
    std::uint32_t offset = 0;
    if (count_ == 0) {
        base_ = timestamp;
    } else if (timestamp >= base_) {
        if (timestamp - base_ < offsetSpan) {
            offset = offsetFromBase(timestamp);
        } else {
            // 2^32 ms, about 49.7 days, have passed since the base; moving it up to the oldest
            // entry worth keeping may make room.
            rebase();
            if (timestamp >= base_ && timestamp - base_ >= offsetSpan) {
                // Even the moved base is too far back, so no offset could hold the gap. The stored
                // entries are dropped and this one becomes the new base.
                count_ = 0;
                head_ = 0;
                base_ = timestamp;
                offset = 0;
            } else {
                offset = offsetFromBase(timestamp);
            }
        }
    }
    // In a full ring the head slot holds the oldest entry, which is overwritten here.
    values_[head_] = value;
    offsets_[head_] = offset;
    head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
    if (count_ < capacity_) {
        ++count_;
    }
}

void MetricRingBuffer::rebase() {
    const bool full = count_ == capacity_;
    if ((full && count_ < 2) || (!full && count_ < 1)) {
        return;
    }
    // A full ring is about to lose its oldest entry, so the second oldest sets the new base. With
    // offsets 0, 7, 9 the shift is 7, leaving 0, 0, 2 and a base 7 ms later.
    const int firstKept = full ? 1 : 0;
    const std::uint32_t shift = offsets_[slotOf(firstKept)];
    if (shift == 0) {
        return;
    }
    if (full) {
        offsets_[slotOf(0)] = 0;
    }
    for (int i = firstKept; i < count_; ++i) {
        auto& offset = offsets_[slotOf(i)];
        // Never below zero, even for an entry appended out of order.
        offset = offset >= shift ? offset - shift : 0;
    }
    base_ += std::uint64_t{shift} * nanosPerMilli;
}

std::optional<MetricRingBuffer::Entry> MetricRingBuffer::last() const {
    if (count_ == 0) {
        return std::nullopt;
    }
    return entryAtSlot(slotOf(count_ - 1));
}

std::optional<MetricRingBuffer::Statistics> MetricRingBuffer::statistics(
    std::uint64_t since) const {
    if (count_ == 0) {
        return std::nullopt;
    }
    // Entries are compared by offset rather than by timestamp: one integer
    // compare per entry, no multiply. An entry is included when
    // base + offset * 1 ms >= since.
    std::uint64_t minimumOffset = 0;
    if (since > base_) {
        const std::uint64_t delta = since - base_;
        // Rounds up so that no entry before `since` slips in: 1.5 ms past the base gives a minimum
        // offset of 2.
        minimumOffset = (delta + nanosPerMilli - 1) / nanosPerMilli;
        // No stored offset can reach this far, and the narrowing below would wrap to a small
        // threshold that lets old entries in.
        if (minimumOffset > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    const auto threshold = static_cast<std::uint32_t>(minimumOffset);

    float min = std::numeric_limits<float>::max();
    float max = -std::numeric_limits<float>::max();
    double sum = 0;
    int n = 0;
    auto walk = [&](int from, int to) {
        for (int slot = from; slot < to; ++slot) {
            if (offsets_[slot] < threshold) {
                continue;
            }
            const float value = values_[slot];
            ++n;
            sum += static_cast<double>(value);
            if (value < min) {
                min = value;
            }
            if (max <= value) {
                max = value;
            }
        }
    };
    // The entries occupy one or two contiguous runs of slots, oldest first.
    const int first = slotOf(0);
    if (first + count_ <= capacity_) {
        walk(first, first + count_);
    } else {
        // With capacity 4, a full ring and head 1, the oldest is in slot 1: slots 1 to 3 are
        // walked, then slot 0.
        walk(first, capacity_);
        walk(0, first + count_ - capacity_);
    }
    if (n == 0) {
        return std::nullopt;
    }
    return Statistics{min, max, static_cast<float>(sum / n), n};
}

}  // namespace quillmere
