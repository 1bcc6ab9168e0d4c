/*
 * Builds a throwaway home for the process: creates one folder, points the environment variables
 * for user locations into it, and deletes it at the end. Qt and other libraries read these
 * variables when they start, so the object has to exist before them and outlive their use of the
 * folders.
 */
#include "tests/SupportQt/TestSession.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quillmere::testing {

TestSession::TestSession() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-session-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern is the folder's real name only
    // after this call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "Could not make a test session folder");
    }
    root_ = pattern;

    const auto folder = [&](const char* name) {
        auto path = root_ / name;
        std::filesystem::create_directory(path);
        // Replaces the mode outright, giving 0700 whatever the umask is.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    };
    ::setenv("XDG_CONFIG_HOME", folder("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", folder("data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", folder("cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", folder("state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder("runtime").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);
    // Keeps Qt from handing the session to the user's desktop helpers.
    ::unsetenv("QT_QPA_PLATFORMTHEME");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

TestSession::~TestSession() {
    // With an error code remove_all reports failure without a filesystem exception, which must not
    // leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

}  // namespace quillmere::testing
