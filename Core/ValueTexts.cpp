/*
 * Formats percents, shares, byte counts and rates, falling back to DisplayValue's placeholder.
 * percent, bytes and rate hand over to DisplayValue; the share functions and roundedPercent round
 * here, since they do not clamp.
 */
#include "Core/ValueTexts.h"

#include <cmath>

#include "Core/DisplayValue.h"

namespace quillmere::ValueTexts {

std::string percent(std::optional<float> fraction) {
    return DisplayValue::fromFraction(fraction).text();
}

std::string shareNumber(std::optional<float> fraction) {
    if (!fraction) {
        return std::string(DisplayValue::placeholderText);
    }
    // In single precision, as the fraction arrives and as DisplayValue
    // rounds its percents: 0.005f is 1.
    const float hundredfold = std::round(*fraction * 100.0f);
    // 2147483648 is 2^31, the first float past int's range. Converting such a value, an infinity
    // or NaN to int would be undefined.
    if (!std::isfinite(hundredfold) || std::abs(hundredfold) >= 2147483648.0f) {
        return std::string(DisplayValue::placeholderText);
    }
    return std::to_string(static_cast<int>(hundredfold));
}

std::string share(std::optional<float> fraction) {
    std::string text = shareNumber(fraction);
    // The placeholder stays bare, without a percent sign; 2.5 becomes "250%".
    if (text != DisplayValue::placeholderText) {
        text += '%';
    }
    return text;
}

std::string roundedPercent(double fraction) {
    const double percent = std::round(fraction * 100);
    // 2^63 is the first double past the 64-bit range.
    if (!std::isfinite(percent) || std::fabs(percent) >= 9.2233720368547758e18) {
        return std::string(DisplayValue::placeholderText);
    }
    // The integer conversion also drops a negative zero: -0.004 rounds to -0 and reads "0%".
    return std::to_string(static_cast<long long>(percent)) + "%";
}

std::string bytes(std::optional<double> count, ByteScale scale) {
    return DisplayValue::fromBytes(count, scale).text();
}

std::string rate(std::optional<double> bytesPerSecond, ByteScale scale) {
    return DisplayValue::fromByteRate(bytesPerSecond, scale).text();
}

}  // namespace quillmere::ValueTexts
