#pragma once

#include <optional>

namespace quillmere {

// The values a stepper holds: from `minimum` to `maximum`, on the grid of
// `step` counted from the minimum. A value from outside the app (an
// assistive tool's Value interface) is checked here before anything takes
// it, since the tool may send any double, NaN and infinities included.
struct StepperRange {
    double minimum;
    double maximum;
    double step;

    // The grid value nearest to `wanted` within the range (a tie goes up);
    // none for a value that is not finite.
    std::optional<double> accepted(double wanted) const;
};

}  // namespace quillmere
