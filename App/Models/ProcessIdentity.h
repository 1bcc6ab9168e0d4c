#pragma once

#include <optional>
#include <string>

#include "App/Models/IconRef.h"

namespace quillmere {

// What a process row shows for a process: the application's name and icon
// when the process is a known application, else the sampled name and no
// icon.
struct ProcessIdentity {
    std::string name;
    std::optional<IconRef> icon;

    friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

}  // namespace quillmere
