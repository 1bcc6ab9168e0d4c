/*
 * Checks how XdgDirectories picks the data and config folders, first from made-up environments and
 * then from the real process one. `environment` packs a variable map and an account home into the
 * two callbacks that XdgDirectories asks, so the table test needs nothing from the machine. The
 * last test changes the process environment and has to put it back.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "Platform/XdgDirectories.h"

namespace quillmere {
namespace {

// Both callbacks hold copies, so the result may outlive the arguments. A name missing from the map
// gives nullopt, while one mapped to "" gives an engaged empty string; the empty-value cases need
// that difference.
XdgEnvironment environment(std::map<std::string, std::string> variables,
                           std::optional<std::string> accountHome) {
    return {
        [variables](std::string_view name) -> std::optional<std::string> {
            auto found = variables.find(std::string(name));
            return found != variables.end() ? std::optional(found->second) : std::nullopt;
        },
        [accountHome] { return accountHome; },
    };
}

// An absolute XDG variable wins, then an absolute HOME, then an absolute account home, the last
// two with the suffix added. So "./c" with HOME "/h" ends as "/h/.config".
TEST(XdgDirectoriesTests, OnlyAbsoluteFoldersCountAndHomeStandsInForTheRest) {
    using Path = std::optional<std::filesystem::path>;
    const struct {
        const char* name;
        std::map<std::string, std::string> variables;
        std::optional<std::string> accountHome;
        Path data;
        Path config;
    } cases[] = {
        {"both set", {{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}, "/acct",
         "/d", "/c"},
        {"unset: under HOME", {{"HOME", "/h"}}, "/acct", "/h/.local/share", "/h/.config"},
        {"empty values are ignored", {{"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}},
         "/acct", "/h/.local/share", "/h/.config"},
        {"relative values are ignored",
         {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "./c"}, {"HOME", "/h"}}, "/acct",
         "/h/.local/share", "/h/.config"},
        {"no HOME: the account's home", {}, "/acct", "/acct/.local/share", "/acct/.config"},
        {"a relative HOME is no home either", {{"HOME", "h"}}, "/acct", "/acct/.local/share",
         "/acct/.config"},
        {"a set variable needs no home", {{"XDG_DATA_HOME", "/d"}}, std::nullopt, "/d",
         std::nullopt},
        {"no absolute folder anywhere", {{"HOME", ""}}, "relative", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const XdgDirectories directories(environment(c.variables, c.accountHome));
        EXPECT_EQ(directories.dataHome(), c.data);
        EXPECT_EQ(directories.configHome(), c.config);
    }
}

TEST(XdgDirectoriesTests, TheProcessEnvironmentIsReadWhenAsked) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied, because a later setenv may invalidate the pointer from getenv.
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    EXPECT_EQ(XdgDirectories().configHome(), std::filesystem::path("/elsewhere/config"));
    // Unset and empty are different states, so a variable that was unset is removed again.
    if (before) {
        ::setenv("XDG_CONFIG_HOME", before->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_TRUE(XdgEnvironment::process().accountHome().has_value());
}

}  // namespace
}  // namespace quillmere
