#pragma once

#include <utility>

#include "Core/MetricError.h"

namespace quillmere {

// The two buffers of a rate sampler: the newest successful read and the one
// the next read fills. They are swapped after each comparison, never copied,
// so a steady system costs no storage from tick to tick.
template <class Record>
class PairedReadings {
public:
    // Reads the baseline; a failure leaves the pair unprimed.
    template <class Read>
    void prime(Read&& read) {
        try {
            read(previous_);
            primed_ = true;
        } catch (const MetricError&) {
            primed_ = false;
        }
    }

    // Unprimed: the read becomes the baseline and the tick is not ready.
    // Primed: compares the baseline with a fresh read and keeps the fresh one
    // as the next baseline, also when the comparison throws. A failed read
    // changes nothing, so the next comparison spans the gap.
    template <class Read, class Compare>
    decltype(auto) advance(Read&& read, Compare&& compare) {
        if (!primed_) {
            read(previous_);
            primed_ = true;
            throw MetricError::notReady();
        }
        read(current_);
        struct SwapAfter {
            Record& a;
            Record& b;
            ~SwapAfter() { std::swap(a, b); }
        } swapAfter{previous_, current_};
        return compare(static_cast<const Record&>(previous_), static_cast<const Record&>(current_));
    }

    bool isPrimed() const { return primed_; }

private:
    Record previous_{};
    Record current_{};
    bool primed_ = false;
};

}  // namespace quillmere
