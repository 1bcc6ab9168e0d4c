#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// The unit a byte count or byte rate is shown in, smallest first.
enum class ByteUnit : std::uint8_t {
    bytes = 0,
    kilobytes = 1,
    megabytes = 2,
    gigabytes = 3,
    terabytes = 4,
};

inline constexpr std::array<ByteUnit, 5> allByteUnits{ByteUnit::bytes, ByteUnit::kilobytes,
                                                      ByteUnit::megabytes, ByteUnit::gigabytes,
                                                      ByteUnit::terabytes};

constexpr int rawValue(ByteUnit unit) {
    return static_cast<int>(unit);
}

constexpr std::optional<ByteUnit> byteUnitFromRawValue(int raw) {
    if (raw < 0 || raw >= static_cast<int>(allByteUnits.size())) {
        return std::nullopt;
    }
    return allByteUnits[static_cast<std::size_t>(raw)];
}

// "B", "KB", "MB", "GB", "TB".
constexpr std::string_view symbol(ByteUnit unit) {
    constexpr std::array<std::string_view, 5> symbols{"B", "KB", "MB", "GB", "TB"};
    return symbols[static_cast<std::size_t>(unit)];
}

// The symbol followed by "/s".
constexpr std::string_view rateSymbol(ByteUnit unit) {
    constexpr std::array<std::string_view, 5> symbols{"B/s", "KB/s", "MB/s", "GB/s", "TB/s"};
    return symbols[static_cast<std::size_t>(unit)];
}

}  // namespace quillmere
