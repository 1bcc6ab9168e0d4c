#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// Where the process's environment comes from: the variables and the account's
// home folder from the password database. Tests pass their own.
struct XdgEnvironment {
    std::function<std::optional<std::string>(std::string_view name)> variable;
    std::function<std::optional<std::string>()> accountHome;

    // getenv and getpwuid of the running process.
    static XdgEnvironment process();
};

// The user's base folders, by the XDG base-directory rules: a variable counts
// only when it holds an absolute path; an unset, empty or relative one is
// ignored and the default under the home folder stands in. The home folder is
// $HOME when absolute, else the account's home from the password database.
// Each answer is absent when no absolute folder can be found at all. Nothing
// is created here.
//
//   XdgDirectories().dataHome()    $XDG_DATA_HOME, or ~/.local/share
//   XdgDirectories().configHome()  $XDG_CONFIG_HOME, or ~/.config
class XdgDirectories {
public:
    explicit XdgDirectories(XdgEnvironment environment = XdgEnvironment::process())
        : environment_(std::move(environment)) {}

    std::optional<std::filesystem::path> home() const;
    std::optional<std::filesystem::path> dataHome() const;
    std::optional<std::filesystem::path> configHome() const;

private:
    std::optional<std::filesystem::path> absoluteVariable(std::string_view name) const;
    std::optional<std::filesystem::path> underHome(std::string_view variable,
                                                   const std::filesystem::path& fallback) const;

    XdgEnvironment environment_;
};

}  // namespace quillmere
