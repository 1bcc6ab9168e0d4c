#include "App/Foundation/StepperRange.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

std::optional<double> StepperRange::accepted(double wanted) const {
    if (!std::isfinite(wanted)) {
        return std::nullopt;
    }
    const double within = std::clamp(wanted, minimum, maximum);
    if (!(step > 0)) {
        return within;
    }
    const double steps = std::floor((within - minimum) / step + 0.5);
    // A maximum off the grid is never passed.
    return std::min(minimum + steps * step, maximum);
}

}  // namespace quillmere
