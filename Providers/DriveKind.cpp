/*
 * Classifies a drive from two optional texts, with the signs of a disk image tested first: an
 * interconnect of "Virtual Interface" gives diskImage even when the location is "External".
 * Locations must match exactly, including case.
 */
#include "Providers/DriveKind.h"

namespace quillmere {

DriveKind driveKind(std::optional<std::string_view> interconnect,
                    std::optional<std::string_view> location) {
    if (interconnect && interconnect->substr(0, 7) == "Virtual") {
        return DriveKind::diskImage;
    }
    const std::string_view where = location.value_or("");
    if (where == "File" || where == "Virtual" || where == "Virtual Interface") {
        return DriveKind::diskImage;
    }
    if (where == "Internal") {
        return DriveKind::builtIn;
    }
    if (where == "External") {
        return DriveKind::external;
    }
    return DriveKind::unknown;
}

}  // namespace quillmere
