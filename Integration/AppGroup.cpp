/*
 * Appends the shared identifier to the XDG data home, and gives nothing without such a home.
 */
#include "Integration/AppGroup.h"

#include "Platform/XdgDirectories.h"

namespace quillmere::AppGroup {

std::optional<std::filesystem::path> containerDirectory() {
    if (auto data = XdgDirectories().dataHome()) {
        return *data / identifier;
    }
    return std::nullopt;
}

}  // namespace quillmere::AppGroup
