/*
 * Decides whether a mounted file system is shown, by a chain of tests in which the first match
 * settles it.
 */
#include "Providers/VolumeFilter.h"

#include <algorithm>

namespace quillmere {

bool VolumeFilter::includes(const VolumeInfo& info) {
    // Comes before the root test, so even "/" is left out when it reports no blocks.
    if (info.totalBlocks == 0) {
        return false;
    }
    const std::string_view mountPoint = info.mountPoint;
    // Root skips the flag and type tests below.
    if (mountPoint == "/") {
        return true;
    }
    if ((info.flags & VolumeInfo::flagLocal) == 0 || (info.flags & VolumeInfo::flagDontBrowse)) {
        return false;
    }
    if (std::find(excludedFileSystems.begin(), excludedFileSystems.end(), info.fileSystem) !=
        excludedFileSystems.end()) {
        return false;
    }
    if (mountPoint.starts_with("/System/Volumes/")) {
        return false;
    }
    // The slash in the prefix keeps a mount such as "/devices" from being dropped.
    if (mountPoint == "/dev" || mountPoint.starts_with("/dev/")) {
        return false;
    }
    if (mountPoint.find("com.apple.TimeMachine") != std::string_view::npos ||
        mountPoint.find("/.timemachine") != std::string_view::npos) {
        return false;
    }
    return true;
}

}  // namespace quillmere
