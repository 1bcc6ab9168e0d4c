#pragma once

#include <span>
#include <vector>

namespace quillmere {

struct SparklinePoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const SparklinePoint&, const SparklinePoint&) = default;
};

// The line of a widget sparkline in an area `width` by `height` (origin top
// left, y down), for fractions oldest first. The step between samples is that
// of a full 60-sample trend, so the newest point always sits 2.5 from the
// right edge and a short series covers only the right-hand part; 1 lies 2.5
// below the top, 0 lies 2.5 above the bottom. Fewer than two fractions give
// no points.
std::vector<SparklinePoint> sparklinePoints(std::span<const double> fractions, double width,
                                            double height);

}  // namespace quillmere
