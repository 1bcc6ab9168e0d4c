#pragma once

#include <filesystem>

namespace quillmere::testing {

// Points every per-user location of the process at a fresh temporary folder
// and the session bus at a socket that does not exist, so that no test and no
// gallery entry reads or writes the user's settings, data, cache or bus:
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_STATE_HOME become
// folders under it, XDG_RUNTIME_DIR a 0700 folder, and
// DBUS_SESSION_BUS_ADDRESS a dead end. Tests that need a bus start a
// PrivateSessionBus. The offscreen platform is chosen unless one was asked for.
// Made once, before the QApplication; the folder goes when it is destroyed.
class TestSession {
public:
    TestSession();
    ~TestSession();
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace quillmere::testing
