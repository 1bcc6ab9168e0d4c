/*
 * Runs argument lists through the command-line parser and checks its four results: whether the app
 * should start, the exit status, and the texts for standard output and standard error. The parser
 * returns these texts instead of printing them, so no process has to be started. Most cases pass a
 * fixed version to keep the expected text stable; the last test leaves it out to check the
 * built-in one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Shell/CommandLine.h"

namespace quillmere {
namespace {

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    // The rows show three outcomes: run with status 0, no run with status 0 after help or version,
    // and no run with status 2 after a usage error.
    bool run;
    int status;
    const char* outputHas;  // nullptr: nothing on standard output
    const char* errorHas;   // nullptr: nothing on standard error
};

// Arguments are judged from left to right and the first decisive one wins: "--help --bogus" prints
// help with status 0, while "--bogus --help" is an error with status 2. An option that takes a
// value consumes the next argument unseen, so "-qwindowtitle --bogus" starts the app.
TEST(CommandLineTests, HelpAndVersionPrintAndLeaveWrongOptionsAreUsageErrors) {
    const CommandLineCase cases[] = {
        {"no arguments starts the app", {}, true, 0, nullptr, nullptr},
        {"the login item's argument", {"--login-item"}, true, 0, nullptr, nullptr},
        {"Qt's own options go to Qt",
         {"-platform", "xcb", "--style", "Fusion", "-reverse"},
         true,
         0,
         nullptr,
         nullptr},
        {"Qt's options with their value after =",
         {"-style=fusion", "--stylesheet=/home/me/dark.qss", "-qmljsdebugger=port:3768"},
         true,
         0,
         nullptr,
         nullptr},
        {"X11's options, which Qt reads on xcb",
         {"-geometry", "800x600", "-title", "Monitor", "-display", ":1", "-nograb"},
         true,
         0,
         nullptr,
         nullptr},
        {"Qt's options beside the login item",
         {"-stylesheet", "dark.qss", "--login-item", "-qwindowgeometry", "800x600+0+0"},
         true,
         0,
         nullptr,
         nullptr},
        {"= where Qt reads none",
         {"-platform=offscreen"},
         false,
         2,
         nullptr,
         "unknown option '-platform=offscreen'"},
        {"Qt 4's options, which Qt 6 does not read",
         {"-fn", "fixed"},
         false,
         2,
         nullptr,
         "unknown option '-fn'"},
        {"a Qt option's value is not read as an option",
         {"-qwindowtitle", "--bogus"},
         true,
         0,
         nullptr,
         nullptr},
        {"--help", {"--help"}, false, 0, "Usage: quillmere", nullptr},
        {"--help names Qt's options", {"--help"}, false, 0, "Qt's own options", nullptr},
        {"--help after Qt's options",
         {"-platform", "offscreen", "--help"},
         false,
         0,
         "Usage:",
         nullptr},
        {"-h", {"-h"}, false, 0, "--version", nullptr},
        {"--help wins over what follows", {"--help", "--bogus"}, false, 0, "--login-item", nullptr},
        {"--help after the login item", {"--login-item", "--help"}, false, 0, "Usage:", nullptr},
        {"--version", {"--version"}, false, 0, "quillmere 9.8.7\n", nullptr},
        {"an unknown long option", {"--bogus"}, false, 2, nullptr, "unknown option '--bogus'"},
        {"an unknown short option", {"-x"}, false, 2, nullptr, "Usage: quillmere"},
        {"an unknown option after a known one",
         {"--login-item", "--verbose"},
         false,
         2,
         nullptr,
         "unknown option '--verbose'"},
        {"a stray argument", {"settings"}, false, 2, nullptr, "unexpected argument 'settings'"},
        {"a lone dash", {"-"}, false, 2, nullptr, "unexpected argument '-'"},
        {"a Qt option without its value", {"-style"}, false, 2, nullptr, "'-style' needs a value"},
        {"an error is before a later --help", {"--bogus", "--help"}, false, 2, nullptr, "--help"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = CommandLine::parse(c.arguments, "9.8.7");
        EXPECT_EQ(line.run, c.run);
        EXPECT_EQ(line.status, c.status);
        // A null expectation requires the text to be empty, so help must not leak into standard
        // error nor an error into standard output.
        if (c.outputHas == nullptr) {
            EXPECT_EQ(line.output, "");
        } else {
            // Looks for a fragment only, so the help wording can change without touching the
            // table.
            EXPECT_NE(line.output.find(c.outputHas), std::string::npos) << line.output;
        }
        if (c.errorHas == nullptr) {
            EXPECT_EQ(line.error, "");
        } else {
            EXPECT_NE(line.error.find(c.errorHas), std::string::npos) << line.error;
        }
    }
}

TEST(CommandLineTests, TheBuildsVersionIsPrinted) {
    const CommandLine line = CommandLine::parse({"--version"});
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(line.output.rfind("quillmere ", 0), 0u) << line.output;
    // With an empty version the line would be exactly the 11 characters of "quillmere \n", so a
    // longer one has to contain something more.
    EXPECT_GT(line.output.size(), std::string("quillmere \n").size());
}

}  // namespace
}  // namespace quillmere
