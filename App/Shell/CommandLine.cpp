#include "App/Shell/CommandLine.h"

#include <algorithm>
#include <array>

#include "App/Shell/MainAppLoginItem.h"
#include "App/Shell/UpdateBuildConfiguration.h"

namespace quillmere {
namespace {

// The options QGuiApplication and QApplication take out of the command line
// themselves, with one dash or two.
constexpr std::array<std::string_view, 12> qtOptionsWithValue = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "qwindowtitle",
    "qwindowicon",     "style",
    "stylesheet",      "session",
    "display",         "name"};
constexpr std::array<std::string_view, 5> qtFlags = {"reverse", "nograb", "dograb", "sync",
                                                     "widgetcount"};

// The option's name without its one or two dashes.
std::string_view bareName(std::string_view argument) {
    argument.remove_prefix(1);
    if (!argument.empty() && argument.front() == '-') {
        argument.remove_prefix(1);
    }
    return argument;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

CommandLine usageError(const std::string& message) {
    CommandLine result;
    result.run = false;
    result.status = CommandLine::usageStatus;
    result.error = "quillmere: " + message + "\n" + CommandLine::usage() +
                   "Try 'quillmere --help' for more information.\n";
    return result;
}

}  // namespace

std::string CommandLine::usage() {
    return "Usage: quillmere [--login-item]\n"
           "       quillmere intent explain | summary | metric [RAW] | page [RAW] | shortcuts | "
           "\"<phrase>\"\n";
}

CommandLine CommandLine::parse(const std::vector<std::string>& arguments,
                               std::string_view version) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            CommandLine result;
            result.run = false;
            result.output =
                usage() +
                "\nQuillmere shows the computer's CPU, memory, network, battery and sensors\n"
                "in the panel's tray, with a window of pages and history. Started again\n"
                "while it runs, it brings the running copy's window forward.\n"
                "\nOptions:\n"
                "  -h, --help        print this help and exit\n"
                "      --version     print the version and exit\n"
                "      --login-item  start as the session does at login, without the welcome\n";
            return result;
        }
        if (argument == "--version") {
            CommandLine result;
            result.run = false;
            result.output = "quillmere " + std::string(version) + "\n";
            return result;
        }
        if (argument == MainAppLoginItem::loginItemArgument) {
            continue;
        }
        if (argument.size() > 1 && argument.front() == '-' && argument != "--") {
            const std::string_view name = bareName(argument);
            if (listed(qtFlags, name)) {
                continue;
            }
            if (listed(qtOptionsWithValue, name)) {
                if (i + 1 == arguments.size()) {
                    return usageError("option '" + argument + "' needs a value");
                }
                ++i;
                continue;
            }
            return usageError("unknown option '" + argument + "'");
        }
        return usageError("unexpected argument '" + argument + "'");
    }
    return CommandLine{};
}

CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
    return parse(arguments, build_configuration::appVersion);
}

}  // namespace quillmere
