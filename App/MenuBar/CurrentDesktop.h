#pragma once

#include <initializer_list>
#include <string_view>

namespace quillmere {

// Whether XDG_CURRENT_DESKTOP (a colon-separated list of desktop names, in
// any case) names one of `names`, given in lower case.
bool currentDesktopIsOneOf(std::string_view currentDesktop,
                           std::initializer_list<std::string_view> names);

}  // namespace quillmere
