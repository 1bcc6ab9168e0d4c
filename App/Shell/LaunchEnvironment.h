#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// What the app learns about its launch from the process: whether a test host
// runs it (then it builds nothing) and whether the session started it at login
// (then it greets nobody).
struct LaunchEnvironment {
    using Variable = std::function<std::optional<std::string>(std::string_view name)>;

    Variable variable;
    std::vector<std::string> arguments;  // without the program name

    // The variables whose presence alone (whatever their value) marks a test
    // run: those of the platform's test runner, and our own for running the
    // real binary under a test harness.
    static constexpr std::string_view testVariables[] = {
        "XCTestConfigurationFilePath", "XCTestBundlePath", "XCTestSessionIdentifier",
        "QUILLMERE_TEST_HOST"};

    bool isRunningTests() const;
    // The autostart entry starts the app with --login-item.
    bool launchedAsLoginItem() const;

    static LaunchEnvironment process(int argc, const char* const* argv);
};

}  // namespace quillmere
