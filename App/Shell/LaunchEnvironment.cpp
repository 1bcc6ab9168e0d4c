/*
 * Captures the process arguments and an environment lookup, then answers from them how the app was
 * started; both are plain members, so a caller can fill in its own values.
 */
#include "App/Shell/LaunchEnvironment.h"

#include <algorithm>
#include <cstdlib>

#include "App/Shell/MainAppLoginItem.h"

namespace quillmere {

namespace {

std::optional<std::string> processVariable(std::string_view name) {
    // getenv needs a terminated string, which a string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    // Null means unset; a variable set to empty text still counts as present.
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace

bool LaunchEnvironment::isRunningTests() const {
    if (!variable) {
        return false;
    }
    return std::any_of(std::begin(testVariables), std::end(testVariables),
                       [this](std::string_view name) { return variable(name).has_value(); });
}

bool LaunchEnvironment::launchedAsLoginItem() const {
    return std::find(arguments.begin(), arguments.end(),
                     MainAppLoginItem::loginItemArgument) != arguments.end();
}

LaunchEnvironment LaunchEnvironment::process(int argc, const char* const* argv) {
    LaunchEnvironment environment;
    environment.variable = processVariable;
    for (int i = 1; i < argc; ++i) {
        environment.arguments.emplace_back(argv[i]);
    }
    return environment;
}

}  // namespace quillmere
