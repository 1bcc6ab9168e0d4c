/*
 * Turns the argument list into either a request to run the app or text to print with an exit
 * status. Arguments are read from left to right, and the first help or version request or the
 * first mistake settles the result at once. Accepted arguments leave no mark on it, so a list of
 * nothing else ends in the default value, which runs the app.
 */
#include "App/Shell/CommandLine.h"

#include "App/Shell/MainAppLoginItem.h"
#include "App/Shell/UpdateBuildConfiguration.h"
#include "Platform/QtCommandLineOption.h"

namespace quillmere {
namespace {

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
    // Whichever comes first wins: --help before an unknown option prints the help, while the
    // unknown option before --help is a usage error.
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
                "      --login-item  start as the session does at login, without the welcome\n"
                "\nQt's own options (-platform, -style, -stylesheet, -geometry, -reverse, ...)\n"
                "are passed to Qt.\n";
            return result;
        }
        if (argument == "--version") {
            CommandLine result;
            result.run = false;
            result.output = "quillmere " + std::string(version) + "\n";
            return result;
        }
        // Accepted here so that it is not reported as unknown; the result does not record that it
        // was given.
        if (argument == MainAppLoginItem::loginItemArgument) {
            continue;
        }
        switch (QtCommandLineOption::of(argument)) {
            case QtCommandLineOption::Form::alone:
                continue;
            case QtCommandLineOption::Form::takesValue:
                if (i + 1 == arguments.size()) {
                    return usageError("option '" + argument + "' needs a value");
                }
                // Steps over the value so that it is not judged as an argument itself: in
                // `-platform xcb`, xcb would otherwise be unexpected.
                ++i;
                continue;
            case QtCommandLineOption::Form::notQt:
                break;
        }
        // The size test comes first because front() needs a non-empty string. An empty argument, a
        // lone "-" and "--" are reported as unexpected arguments instead.
        if (argument.size() > 1 && argument.front() == '-' && argument != "--") {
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
