/*
 * Checks, through a LogCapture that is in place before anything is logged, how a Logger puts
 * arguments into its message and which subsystem, category and level the line carries.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Logger.h"
#include "Platform/RecordingSinks.h"

namespace quillmere {
namespace {

TEST(LoggerTests, PrivateArgumentsAreRedactedAndPublicOnesKept) {
    LogCapture capture;
    const Logger logger("com.kestrova.quillmere.store", "recorder");
    const std::string path = "/home/someone/.local/share/Quillmere/history.sqlite";
    logger.error("History flush failed: {} {}", "disk full", Private{path});
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "History flush failed: disk full <private>");
    EXPECT_EQ(lines[0].subsystem, "com.kestrova.quillmere.store");
    EXPECT_EQ(lines[0].category, "recorder");
    EXPECT_EQ(lines[0].level, LogLevel::error);
}

TEST(LoggerTests, UntrustedTextIsAnArgumentNeverAFormat) {
    LogCapture capture;
    const Logger logger("com.kestrova.quillmere", "test");
    // Read as a format, this text would ask for more arguments and for padding to 99999 columns.
    // As an argument it arrives unchanged, with its braces and its line end.
    const std::string name = "evil {} {:>99999} %s\n";
    logger.info("Process {}", name);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"Process " + name});
}

}  // namespace
}  // namespace quillmere
