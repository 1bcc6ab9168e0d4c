#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// What the app's own command line asks for, decided before anything starts
// (no bus name taken, no window): run as the app, or print and leave.
// `quillmere intent ...` is a command of its own and never reaches here.
struct CommandLine {
    bool run = true;     // start (or hand over to) the app
    int status = 0;      // the exit status when not running
    std::string output;  // printed on standard output
    std::string error;   // printed on standard error

    // The exit status of a command line the app does not understand.
    static constexpr int usageStatus = 2;

    // `arguments` without the program name. --help and --version print and
    // exit 0; --login-item and Qt's own options (-platform xcb, -style, ...)
    // start the app; anything else is an error with the usage.
    static CommandLine parse(const std::vector<std::string>& arguments, std::string_view version);
    // The same with this build's version.
    static CommandLine parse(const std::vector<std::string>& arguments);
    static std::string usage();
};

}  // namespace quillmere
