#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Shell/CommandLine.h"

namespace quillmere {
namespace {

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    bool run;
    int status;
    const char* outputHas;  // nullptr: nothing on standard output
    const char* errorHas;   // nullptr: nothing on standard error
};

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
        {"--help", {"--help"}, false, 0, "Usage: quillmere", nullptr},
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
        {"a Qt option without its value",
         {"-platform"},
         false,
         2,
         nullptr,
         "'-platform' needs a value"},
        {"an error is before a later --help", {"--bogus", "--help"}, false, 2, nullptr, "--help"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = CommandLine::parse(c.arguments, "9.8.7");
        EXPECT_EQ(line.run, c.run);
        EXPECT_EQ(line.status, c.status);
        if (c.outputHas == nullptr) {
            EXPECT_EQ(line.output, "");
        } else {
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
    EXPECT_EQ(line.output.rfind("quillmere ", 0), 0u) << line.output;
    EXPECT_GT(line.output.size(), std::string("quillmere \n").size());
}

}  // namespace
}  // namespace quillmere
