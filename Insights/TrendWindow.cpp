/*
 * Holds a trend's newest points in two parallel arrays used as one ring: head_ is the slot of the
 * next write and count_ the number of valid slots. Reads derive their slots from these two alone,
 * so reset can leave old contents in place.
 */
#include "Insights/TrendWindow.h"

#include <algorithm>
#include <cmath>

#include "Platform/Precondition.h"

namespace quillmere {

TrendWindow::TrendWindow(int capacity, double spacing)
    : capacity_(std::max(capacity, 2)),
      spacing_(spacing),
      times_(static_cast<std::size_t>(capacity_), 0.0),
      values_(static_cast<std::size_t>(capacity_), 0.0) {}

bool TrendWindow::append(double value, double time) {
    // A time that is not finite would either pass the spacing test (NaN) or
    // block every later point (+inf), so it is refused like a bad value.
    if (!std::isfinite(value) || !std::isfinite(time)) {
        return false;
    }
    // The emptiness test comes first because last() holds nothing to dereference in an empty
    // window.
    if (count_ > 0 && spacing_ > time - last()->time) {
        return false;
    }
    times_[static_cast<std::size_t>(head_)] = time;
    values_[static_cast<std::size_t>(head_)] = value;
    head_ = (head_ + 1) % capacity_;
    count_ = std::min(count_ + 1, capacity_);
    return true;
}

void TrendWindow::reset() {
    head_ = 0;
    count_ = 0;
}

double TrendWindow::duration() const {
    if (count_ < 2) {
        return 0;
    }
    return last()->time - point(0).time;
}

TrendPoint TrendWindow::point(int offset) const {
    QM_PRECONDITION(offset >= 0 && offset < count_, "TrendWindow offset out of range");
    // Adding capacity_ keeps the left side of % from going negative. With capacity 4, head_ 1 and
    // a full ring, offset 0 gives (1 - 4 + 0 + 4) % 4 = 1, the oldest slot and the next to be
    // overwritten.
    const auto slot = static_cast<std::size_t>((head_ - count_ + offset + capacity_) % capacity_);
    return {times_[slot], values_[slot]};
}

std::optional<TrendPoint> TrendWindow::last() const {
    if (count_ == 0) {
        return std::nullopt;
    }
    const auto slot = static_cast<std::size_t>((head_ + capacity_ - 1) % capacity_);
    return TrendPoint{times_[slot], values_[slot]};
}

}  // namespace quillmere
