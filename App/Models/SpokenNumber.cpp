#include "App/Models/SpokenNumber.h"

#include <cmath>

#include "Core/DisplayValue.h"

namespace quillmere {

namespace {
// Far beyond any figure a label speaks, well inside long long.
constexpr double largestSpoken = 1e15;
}  // namespace

std::optional<long long> wholeNumber(double value) {
    if (!std::isfinite(value) || std::fabs(value) > largestSpoken) {
        return std::nullopt;
    }
    return std::llround(value);
}

std::string wholeNumberText(double value) {
    if (const auto n = wholeNumber(value)) {
        return std::to_string(*n);
    }
    return std::string(DisplayValue::placeholderText);
}

}  // namespace quillmere
