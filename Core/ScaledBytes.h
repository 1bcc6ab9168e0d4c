#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/ByteScale.h"
#include "Core/ByteUnit.h"

namespace quillmere {

// A byte count or byte rate already scaled to a unit and rounded to at most
// three significant digits: `mantissa` / 10^`decimals` units.
struct ScaledBytes {
    std::int32_t mantissa = 0;  // not negative
    std::uint8_t decimals = 0;  // 0, 1 or 2
    ByteUnit unit = ByteUnit::bytes;

    // Scales `count` into the largest unit, up to terabytes, in which it
    // still shows as less than 1000. Nothing for an absent, infinite, NaN or
    // negative count.
    static std::optional<ScaledBytes> from(std::optional<double> count, ByteScale scale);

    // The number of units this stands for.
    double value() const;

    // "1.50" for mantissa 150 with 2 decimals, "12.3" for 123 with 1, "512"
    // for 512 with none.
    std::string numberText() const;

    friend bool operator==(const ScaledBytes&, const ScaledBytes&) = default;
};

}  // namespace quillmere
