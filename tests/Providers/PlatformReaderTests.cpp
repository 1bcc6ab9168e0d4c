/*
 * Checks parsers of system text and readers of files and directories, each against input it builds
 * itself, so the tests share no state and run in any order. The number, key, UTF-8 and mount-table
 * checks pass literal strings straight to static functions. The directory and file checks first
 * write entries below a TempTree root, then read them back by absolute path and compare both the
 * result and the returned code, where 0 means success.
 */
#include <gtest/gtest.h>

#include <set>

#include "Platform/DirectoryReader.h"
#include "Platform/MountTable.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"
#include "Platform/SystemRoot.h"
#include "Platform/Utf8.h"
#include "TempTree.h"

namespace quillmere {
namespace {

TEST(ProcTextTests, NumbersParseOnlyWhenWhole) {
    EXPECT_EQ(ProcText::parseHex("0x1003"), 0x1003u);
    EXPECT_EQ(ProcText::parseHex("ff"), 255u);
    EXPECT_FALSE(ProcText::parseHex("0x").has_value());
    EXPECT_DOUBLE_EQ(*ProcText::parseDecimal("12.50"), 12.5);
    EXPECT_DOUBLE_EQ(*ProcText::parseDecimal("7"), 7.0);
    EXPECT_FALSE(ProcText::parseDecimal("1.").has_value());
    EXPECT_FALSE(ProcText::parseDecimal("1e5").has_value());
}

TEST(ProcTextTests, KeyedAndSpacedValues) {
    // One key is a prefix of the other, so the key must match up to its colon: "Mem" finds nothing
    // although two lines start with it. "Cut:" ends the text without a value.
    const std::string_view meminfo = "MemTotal:  100 kB\nMemTotalX: 5 kB\nSwap: x kB\nCut:";
    EXPECT_EQ(ProcText::keyedValue(meminfo, "MemTotal"), 100u);
    EXPECT_EQ(ProcText::keyedValue(meminfo, "MemTotalX"), 5u);
    EXPECT_FALSE(ProcText::keyedValue(meminfo, "Swap").has_value());
    EXPECT_FALSE(ProcText::keyedValue(meminfo, "Cut").has_value());
    EXPECT_FALSE(ProcText::keyedValue(meminfo, "Mem").has_value());
    EXPECT_EQ(ProcText::spacedValue("a 1\nab 2\n", "ab"), 2u);
    EXPECT_EQ(ProcText::attributeValue(" 42\n"), 42u);
}

TEST(Utf8Tests, RepairsInvalidSequences) {
    // Literals such as "a\xFF" "b" are split because a hex escape takes every hex digit after it,
    // and b is one. The last pair passes a length of 6 so that the string does not end at its NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xE2\x82", "\xEF\xBF\xBD"},                              // cut sequence counts once
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
    };
    for (const auto& [input, output] : cases) {
        EXPECT_EQ(Utf8::repaired(input), output);
        EXPECT_TRUE(Utf8::isValid(Utf8::repaired(input)));
    }
    EXPECT_FALSE(Utf8::isValid("\xFF"));
}

TEST(MountTableTests, ParsesEscapesAndSkipsOddLines) {
    // Three of the six lines are dropped: one lacks the lone "-", one has a non-numeric first
    // field and one has a device number without a colon. The last line lacks its final options
    // field and is still kept.
    const auto entries = MountTable::parse(
        "36 35 98:0 /mnt1 /mnt/a\\040b rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
        "37 35 0:5 / /x ro shared:2 shared:3 - tmpfs none rw\n"
        "38 35 0:5 / /y rw no-separator tmpfs none\n"
        "x 35 0:5 / /z rw - tmpfs none rw\n"
        "39 35 05 / /w rw - tmpfs none rw\n"
        "40 35 8:1 / /back\\134slash\\12 rw - ext4 /dev/sda1");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].major, 98u);
    EXPECT_EQ(entries[0].root, "/mnt1");
    EXPECT_EQ(entries[0].mountPoint, "/mnt/a b");
    EXPECT_EQ(entries[0].fileSystem, "ext3");
    EXPECT_EQ(entries[0].source, "/dev/root");
    EXPECT_FALSE(entries[0].readOnly);
    // The mount's own "ro" decides, although the options after the separator say "rw".
    EXPECT_TRUE(entries[1].readOnly);
    // An escape needs three octal digits: \134 becomes a backslash, while \12 stays as written.
    EXPECT_EQ(entries[2].mountPoint, "/back\\slash\\12");
}

TEST(DirectoryReaderTests, ListsNamesAndReportsErrors) {
    testing::TempTree tree;
    tree.write("/d/a", "");
    tree.write("/d/b", "");
    tree.directory("/d/sub");
    DirectoryReader reader;
    std::set<std::string> names;
    EXPECT_EQ(reader.forEach((tree.root() + "/d").c_str(),
                             [&](std::string_view name, DirectoryReader::EntryType) {
                                 names.insert(std::string(name));
                             }),
              0);
    // Exact equality also proves that "." and ".." are not reported; the set makes listing order
    // irrelevant.
    EXPECT_EQ(names, (std::set<std::string>{"a", "b", "sub"}));
    EXPECT_NE(
        reader.forEach("/nonexistent-dir", [](std::string_view, DirectoryReader::EntryType) {}), 0);
}

TEST(ProcFileTests, ReadsGrowingFilesUpToTheLimit) {
    testing::TempTree tree;
    const std::string big(10000, 'x');
    tree.write("/big", big);
    std::string out;
    EXPECT_EQ(ProcFile::read(tree.root() + "/big", out), 0);
    EXPECT_EQ(out, big);
    // Reaching the limit is a success with shortened content, and the 10000 bytes of the earlier
    // read are replaced, not appended to.
    EXPECT_EQ(ProcFile::read(tree.root() + "/big", out, 8192), 0);
    EXPECT_EQ(out.size(), 8192u);
    EXPECT_EQ(ProcFile::read(tree.root() + "/missing", out), ENOENT);
    // A failed read must not leave the previous content in the buffer.
    EXPECT_TRUE(out.empty());
    // Links are not followed at the last step.
    tree.link("/link", tree.root() + "/big");
    EXPECT_EQ(ProcFile::read(tree.root() + "/link", out), ELOOP);
}

TEST(SystemRootTests, JoinsPaths) {
    EXPECT_EQ(SystemRoot().path("/proc/stat"), "/proc/stat");
    // The root's trailing slash is dropped, so the joined path has no double slash.
    EXPECT_EQ(SystemRoot("/fixtures/laptop/").path("/proc/stat"), "/fixtures/laptop/proc/stat");
    EXPECT_TRUE(SystemRoot::live().isLive());
}

}  // namespace
}  // namespace quillmere
