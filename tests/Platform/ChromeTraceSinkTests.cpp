/*
 * Writes trace files through ChromeTraceSink and reads them back from disk. Each test gets a fresh
 * temporary directory, removed afterwards, so no file of an earlier run can affect the outcome.
 * One test checks the text and the permissions of the file, the other that opening fails on a
 * symbolic link.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/ChromeTraceSink.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

class ChromeTraceSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/quillmere-trace-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override { fs::remove_all(directory); }

    fs::path directory;
};

TEST_F(ChromeTraceSinkTest, WritesOneTraceEventPerLine) {
    const auto path = directory / "trace.json";
    {
        // The sink lives only in this block, so it is destroyed before the file is read.
        auto sink = ChromeTraceSink::open(path);
        ASSERT_TRUE(sink);
        sink->write({SignpostKind::intervalBegin, "com.kestrova.quillmere.store", "recorder",
                     "history.flush", ""});
        sink->write({SignpostKind::intervalEnd, "com.kestrova.quillmere.store", "recorder",
                     "history.flush", "[Error] \"Interval\" already ended"});
        sink->write(
            {SignpostKind::event, "com.kestrova.quillmere.core", "sampling", "timer.fire", ""});
    }
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // The opening bracket and three events; no closing bracket is written.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "[");
    EXPECT_NE(
        lines[1].find(
            R"("name":"history.flush","cat":"com.kestrova.quillmere.store/recorder","ph":"B")"),
        std::string::npos);
    EXPECT_NE(lines[2].find(R"("ph":"E")"), std::string::npos);
    // Quotes inside the message must arrive escaped, or they would end the JSON string early.
    EXPECT_NE(lines[2].find(R"("args":{"message":"[Error] \"Interval\" already ended"})"),
              std::string::npos);
    EXPECT_NE(lines[3].find(R"("ph":"i")"), std::string::npos);
    // The mask leaves the nine access bits and the set-ID and sticky bits: only the owner may read
    // and write.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ChromeTraceSinkTest, RefusesToFollowASymbolicLink) {
    const auto target = directory / "elsewhere";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // open.
    std::ofstream(target) << "keep";
    const auto link = directory / "trace.json";
    fs::create_symlink(target, link);
    EXPECT_FALSE(ChromeTraceSink::open(link));
    std::ifstream in(target);
    std::stringstream content;
    content << in.rdbuf();
    // A refusal alone is not enough: the target must not have been truncated or appended to
    // either.
    EXPECT_EQ(content.str(), "keep");
}

}  // namespace
}  // namespace quillmere
