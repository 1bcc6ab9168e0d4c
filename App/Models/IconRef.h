#pragma once

#include <string>

namespace quillmere {

// An application's icon as its desktop entry names it: an icon-theme name
// ("firefox-esr") or an absolute file path. Models only carry it; views
// resolve it against the icon theme when they draw.
struct IconRef {
    std::string name;

    friend bool operator==(const IconRef&, const IconRef&) = default;
};

}  // namespace quillmere
