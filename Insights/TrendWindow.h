#pragma once

#include <optional>
#include <vector>

#include "Insights/TrendPoint.h"

namespace quillmere {

// A fixed-capacity ring of timed values that takes a new point only when it
// lies at least `spacing` after the newest one. The slot arrays are made once
// at full capacity and reused.
class TrendWindow {
public:
    // A capacity below 2 becomes 2.
    TrendWindow(int capacity, double spacing);

    // Stores the point and returns true; returns false and changes nothing
    // for a value that is not finite or a time closer than `spacing` after
    // the newest point. When full, the oldest point is overwritten.
    bool append(double value, double time);
    // Empties the window; the slot arrays stay.
    void reset();

    // Newest time minus oldest time; 0 with fewer than two points.
    double duration() const;
    // The point `offset` places after the oldest (0 <= offset < count()).
    TrendPoint point(int offset) const;
    std::optional<TrendPoint> last() const;
    bool isEmpty() const { return count_ == 0; }

    int capacity() const { return capacity_; }
    double spacing() const { return spacing_; }
    int count() const { return count_; }

    friend bool operator==(const TrendWindow&, const TrendWindow&) = default;

private:
    int capacity_;
    double spacing_;
    std::vector<double> times_;
    std::vector<double> values_;
    int head_ = 0;
    int count_ = 0;
};

}  // namespace quillmere
