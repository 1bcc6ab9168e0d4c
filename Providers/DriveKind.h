#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillmere {

// What kind of drive a block device is.
enum class DriveKind { builtIn, external, diskImage, unknown };

struct DriveKinds {
    static constexpr std::array<DriveKind, 4> allCases = {DriveKind::builtIn, DriveKind::external,
                                                          DriveKind::diskImage, DriveKind::unknown};
    static constexpr std::array<std::string_view, 4> rawValues = {"builtIn", "external",
                                                                  "diskImage", "unknown"};
};

constexpr std::string_view rawValue(DriveKind kind) {
    return DriveKinds::rawValues[static_cast<std::size_t>(kind)];
}

constexpr std::optional<DriveKind> parseDriveKind(std::string_view raw) {
    for (std::size_t i = 0; i < DriveKinds::rawValues.size(); ++i) {
        if (DriveKinds::rawValues[i] == raw) {
            return DriveKinds::allCases[i];
        }
    }
    return std::nullopt;
}

// Disk images are shown with their own rates but are not part of the totals:
// their I/O also reaches the disk that holds the image file.
constexpr bool countsInTotals(DriveKind kind) {
    return kind != DriveKind::diskImage;
}

// The kind from a drive's physical interconnect and its location
// ("Internal", "External", "File"...); absent texts count as empty.
DriveKind driveKind(std::optional<std::string_view> interconnect,
                    std::optional<std::string_view> location);

}  // namespace quillmere
