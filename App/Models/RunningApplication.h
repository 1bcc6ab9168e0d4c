#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "App/Models/IconRef.h"

namespace quillmere {

// A process that is a desktop application: what the process rows show in
// place of the sampled process name.
struct RunningApplication {
    std::int32_t processIdentifier = 0;
    // The file name of the program the process runs (the last component of
    // its executable's path); absent when it could not be read.
    std::optional<std::string> executableFileName;
    std::optional<std::string> localizedName;
    std::optional<IconRef> icon;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

}  // namespace quillmere
