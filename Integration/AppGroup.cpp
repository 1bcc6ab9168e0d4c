#include "Integration/AppGroup.h"

#include <cstdlib>

namespace quillmere::AppGroup {

namespace {

std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    std::filesystem::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

std::optional<std::filesystem::path> containerDirectory() {
    if (auto data = absoluteFromEnvironment("XDG_DATA_HOME")) {
        return *data / identifier;
    }
    if (auto home = absoluteFromEnvironment("HOME")) {
        return *home / ".local" / "share" / identifier;
    }
    return std::nullopt;
}

}  // namespace quillmere::AppGroup
