#pragma once

#include <array>
#include <string_view>

#include "Providers/VolumeInfo.h"

namespace quillmere {

// Which mounted file systems are shown as volumes.
struct VolumeFilter {
    static constexpr std::array<std::string_view, 4> excludedFileSystems = {"devfs", "autofs",
                                                                            "fdesc", "nullfs"};
    static bool includes(const VolumeInfo& info);
};

}  // namespace quillmere
