/*
 * Splits the list at its colons, lowers each entry and looks for an exact match among the names,
 * so "ubuntu:GNOME" matches "gnome" through its second entry.
 */
#include "App/MenuBar/CurrentDesktop.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quillmere {

bool currentDesktopIsOneOf(std::string_view currentDesktop,
                           std::initializer_list<std::string_view> names) {
    std::size_t start = 0;
    while (start <= currentDesktop.size()) {
        // Without a further colon find() returns npos, which min() turns into the text's end;
        // start then becomes size() + 1 and the loop stops.
        const std::size_t end = std::min(currentDesktop.find(':', start), currentDesktop.size());
        std::string name(currentDesktop.substr(start, end - start));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace quillmere
