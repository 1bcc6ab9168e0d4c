/*
 * Resolves per-user base folders by trying a named variable first and the home folder second. Both
 * lookups go through two replaceable callbacks, and process() supplies the ones that ask the
 * running system. Whatever a callback returns passes the same absolute-path test before it is
 * used.
 */
#include "Platform/XdgDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quillmere {
namespace {

// Tests only for a leading slash; the path is neither normalised nor checked for existence. The
// emptiness test must precede the look at the first character.
std::optional<std::filesystem::path> absolute(std::optional<std::string> value) {
    if (!value || value->empty() || (*value)[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(*value);
}

}  // namespace

XdgEnvironment XdgEnvironment::process() {
    return {
        [](std::string_view name) -> std::optional<std::string> {
            const char* value = std::getenv(std::string(name).c_str());
            return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        },
        []() -> std::optional<std::string> {
            long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
            std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
            passwd entry{};
            passwd* found = nullptr;
            // A nonzero result covers errors, including a buffer too small for the entry; a user
            // without an entry gives zero with found left null, so both need testing.
            if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
                found == nullptr || found->pw_dir == nullptr) {
                return std::nullopt;
            }
            return std::string(found->pw_dir);
        },
    };
}

std::optional<std::filesystem::path> XdgDirectories::absoluteVariable(std::string_view name) const {
    return environment_.variable ? absolute(environment_.variable(name)) : std::nullopt;
}

std::optional<std::filesystem::path> XdgDirectories::home() const {
    if (auto home = absoluteVariable("HOME")) {
        return home;
    }
    return environment_.accountHome ? absolute(environment_.accountHome()) : std::nullopt;
}

std::optional<std::filesystem::path> XdgDirectories::underHome(
    std::string_view variable, const std::filesystem::path& fallback) const {
    if (auto folder = absoluteVariable(variable)) {
        return folder;
    }
    if (auto base = home()) {
        // With HOME=/home/user and XDG_DATA_HOME=data, the relative value is dropped and the
        // result is /home/user/.local/share.
        return *base / fallback;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> XdgDirectories::dataHome() const {
    return underHome("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::optional<std::filesystem::path> XdgDirectories::configHome() const {
    return underHome("XDG_CONFIG_HOME", ".config");
}

}  // namespace quillmere
