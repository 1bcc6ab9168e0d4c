#include "Core/ScaledBytes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quillmere {
namespace {

constexpr double mantissaCap = 2147483647.0;

// The value as it would be shown: two decimals below 9.995, one below 99.95,
// none above. Deciding on the rounded value keeps "1000" of one unit from
// ever showing; it climbs to "1.00" of the next.
double shownValue(double v) {
    if (v < 9.995) {
        return std::round(v * 100) / 100;
    }
    if (v < 99.95) {
        return std::round(v * 10) / 10;
    }
    return std::round(v);
}

std::int32_t cappedMantissa(double scaled) {
    return static_cast<std::int32_t>(std::min(std::round(scaled), mantissaCap));
}

}  // namespace

std::optional<ScaledBytes> ScaledBytes::from(std::optional<double> count, ByteScale scale) {
    if (!count || !std::isfinite(*count) || *count < 0) {
        return std::nullopt;
    }
    double x = *count;
    if (shownValue(x) < 1000) {
        // Below a kilobyte there are no fractions of a byte to show.
        return ScaledBytes{cappedMantissa(x), 0, ByteUnit::bytes};
    }
    const double step = scale == ByteScale::binary ? 1024.0 : 1000.0;
    x /= step;
    ByteUnit unit = ByteUnit::kilobytes;
    while (shownValue(x) >= 1000 && unit != ByteUnit::terabytes) {
        x /= step;
        unit = static_cast<ByteUnit>(rawValue(unit) + 1);
    }
    if (x < 9.995) {
        return ScaledBytes{cappedMantissa(x * 100), 2, unit};
    }
    if (x < 99.95) {
        return ScaledBytes{cappedMantissa(x * 10), 1, unit};
    }
    return ScaledBytes{cappedMantissa(x), 0, unit};
}

double ScaledBytes::value() const {
    return mantissa / std::pow(10.0, decimals);
}

std::string ScaledBytes::numberText() const {
    char digits[16];
    const auto magnitude = std::abs(std::int64_t{mantissa});
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const std::size_t count = static_cast<std::size_t>(end - digits);

    std::string text;
    if (mantissa < 0) {
        text += '-';
    }
    if (decimals == 0) {
        text.append(digits, count);
        return text;
    }
    // Left-pad with zeros so that there is at least one digit before the point.
    const std::size_t width = std::max<std::size_t>(count, std::size_t{decimals} + 1);
    text.append(width - count, '0');
    text.append(digits, count);
    text.insert(text.size() - decimals, 1, '.');
    return text;
}

}  // namespace quillmere
