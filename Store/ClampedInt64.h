#pragma once

#include <cstdint>

namespace quillmere {

// Which way wall seconds become whole database seconds: starts and lower
// bounds round down, ends and upper bounds round up.
enum class Rounding { down, up };

// `value` rounded by `rule` as a signed 64-bit integer, saturating: above the
// range gives the largest value, below it (and NaN) the smallest.
std::int64_t clampedInt64(double value, Rounding rule);

// The stored integer of a measurement: the nearest integer with halves away
// from zero; not finite gives 0; beyond the 64-bit range the nearer limit.
std::int64_t storedInteger(double quotient);

}  // namespace quillmere
