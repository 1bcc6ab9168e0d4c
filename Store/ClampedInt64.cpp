/*
 * Turns doubles into 64-bit integers without an out-of-range cast, whose result would be
 * undefined. Both public functions round first and then share one saturating step.
 */
#include "Store/ClampedInt64.h"

#include <cmath>
#include <limits>

namespace quillmere {
namespace {

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

// 2^63 is exactly representable; every double below it (and at or above
// -2^63) converts without overflow.
constexpr double twoTo63 = 9223372036854775808.0;

std::int64_t saturated(double rounded, double original) {
    if (std::isfinite(rounded) && rounded >= -twoTo63 && rounded < twoTo63) {
        return static_cast<std::int64_t>(rounded);
    }
    // The unrounded value picks the limit; NaN compares false and so takes the smallest.
    return original > 0 ? int64Max : int64Min;
}

}  // namespace

std::int64_t clampedInt64(double value, Rounding rule) {
    const double rounded = rule == Rounding::down ? std::floor(value) : std::ceil(value);
    return saturated(rounded, value);
}

std::int64_t storedInteger(double quotient) {
    // Caught here because saturated would turn infinity into a limit instead of 0.
    if (!std::isfinite(quotient)) {
        return 0;
    }
    return saturated(std::round(quotient), quotient);
}

}  // namespace quillmere
