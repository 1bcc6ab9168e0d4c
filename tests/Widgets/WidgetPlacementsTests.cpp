/*
 * WidgetPlacementFile is tested in both directions: what write leaves on disk, and what read and
 * hasWidgets make of files placed there by hand. read returns the placements this program can
 * show. hasWidgets answers a narrower question with three results: true, false, or nullopt when
 * the file does not settle it. The path lies in a subfolder that does not exist at first, so tests
 * that skip write, or need something there before it, create the folder themselves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Widgets/WidgetPlacements.h"
#include "tests/Widgets/TemporaryFolder.h"

namespace quillmere {
namespace {

// Writes the bytes as they are, past the class under test, so that broken content can be set up.
// The stream closes on return.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class PlacementFileTests : public ::testing::Test {
protected:
    testing::TemporaryFolder folder;
    // The "group" folder is not there yet, so the first write has to create it.
    WidgetPlacementFile file{folder.path() / "group"};
};

TEST_F(PlacementFileTests, RoundTripKeepsEveryPlacementAndMakesAPrivateFile) {
    // Covers a full entry, one with neither metric nor position, and one with a negative x, which
    // must come back as -5.
    const std::vector<WidgetPlacement> placements{
        {"a1", std::string(QuillmereWidgets::metricKind), WidgetFamily::small,
         WidgetMetric::battery, 40, 60},
        {"b2", std::string(QuillmereWidgets::overviewKind), WidgetFamily::large, std::nullopt,
         std::nullopt, std::nullopt},
        {"c3", std::string(QuillmereWidgets::metricKind), WidgetFamily::small, std::nullopt, -5,
         12},
    };
    file.write(placements);
    EXPECT_EQ(file.read(), placements);
    EXPECT_EQ(file.hasWidgets(), true);

    struct stat info {};
    ASSERT_EQ(::stat(file.url.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions. The file is open to its owner
    // alone, and so is the folder that write created.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.url.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    file.write({});
    // Writing no placements keeps the file with an empty list and does not delete it.
    EXPECT_TRUE(std::filesystem::exists(file.url));
    EXPECT_EQ(file.read(), std::vector<WidgetPlacement>{});
    EXPECT_EQ(file.hasWidgets(), false);
}

TEST_F(PlacementFileTests, WritingReplacesAPlantedLinkInsteadOfFollowingIt) {
    std::filesystem::create_directories(file.url.parent_path());
    const auto target = folder.path() / "victim";
    writeBytes(target, "keep");
    std::filesystem::create_symlink(target, file.url);
    // After this the path holds a regular file, and the link's old target must still read "keep".
    // Writing through the link would have changed the target.
    file.write({{"a", std::string(QuillmereWidgets::metricKind), WidgetFamily::small}});
    EXPECT_FALSE(std::filesystem::is_symlink(file.url));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

TEST_F(PlacementFileTests, PresenceRule) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
        // Nullopt means that the file gives no clear answer, which is kept apart from false, a
        // plain "no widgets".
        std::optional<bool> expected;
    };
    // A missing file and an empty list are both a clear no, while a list of only unknown kinds is
    // not. The oversized file is valid JSON, 17 bytes and then 65536 spaces, so only its length
    // can be the reason.
    const Case cases[] = {
        {"missing", [](const auto&) {}, false},
        {"empty list", [](const auto& p) { writeBytes(p, R"({"placements":[]})"); }, false},
        {"a known kind",
         [](const auto& p) {
             writeBytes(
                 p,
                 R"({"placements":[{"id":"1","kind":"com.kestrova.quillmere.overview","family":"medium"}]})");
         },
         true},
        {"only unknown kinds",
         [](const auto& p) {
             writeBytes(
                 p, R"({"placements":[{"id":"1","kind":"org.example.clock","family":"small"}]})");
         },
         std::nullopt},
        {"bad JSON", [](const auto& p) { writeBytes(p, R"({"placements":[)"); }, std::nullopt},
        {"wrong shape", [](const auto& p) { writeBytes(p, R"({"placements":{}})"); }, std::nullopt},
        {"placement without id",
         [](const auto& p) {
             writeBytes(
                 p,
                 R"({"placements":[{"kind":"com.kestrova.quillmere.metric","family":"small"}]})");
         },
         std::nullopt},
        {"over 64 KiB",
         [](const auto& p) { writeBytes(p, R"({"placements":[]})" + std::string(64 * 1024, ' ')); },
         std::nullopt},
        {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }, std::nullopt},
        {"a symlink",
         [](const auto& p) {
             // The target lists a known kind and would give true if the link were followed.
             const auto real = p.parent_path() / "real.json";
             writeBytes(
                 real,
                 R"({"placements":[{"id":"1","kind":"com.kestrova.quillmere.metric","family":"small"}]})");
             std::filesystem::create_symlink(real, p);
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the whole folder, because a case may leave a folder at the path or a second file
        // beside it.
        std::filesystem::remove_all(file.url.parent_path());
        std::filesystem::create_directories(file.url.parent_path());
        c.prepare(file.url);
        EXPECT_EQ(file.hasWidgets(), c.expected);
    }
}

TEST_F(PlacementFileTests, ReadingLeavesOutWhatThisProgramCannotShow) {
    std::filesystem::create_directories(file.url.parent_path());
    // Five entries go in and three come out. A family the widget lacks or an unknown kind drops
    // the whole entry; an unknown metric, or a metric on the overview, drops only the metric and
    // keeps the widget.
    writeBytes(file.url, R"({"placements":[
        {"id":"ok","kind":"com.kestrova.quillmere.metric","family":"small","metric":"memory"},
        {"id":"bad-metric","kind":"com.kestrova.quillmere.metric","family":"small","metric":"gpu"},
        {"id":"wrong-family","kind":"com.kestrova.quillmere.metric","family":"large"},
        {"id":"unknown","kind":"org.example","family":"small"},
        {"id":"overview","kind":"com.kestrova.quillmere.overview","family":"medium","metric":"cpu"}
    ]})");
    const auto placements = file.read();
    ASSERT_TRUE(placements);
    // The kept entries stay in the order of the file, so the overview moves from index 4 to index
    // 2.
    ASSERT_EQ(placements->size(), 3u);
    EXPECT_EQ((*placements)[0].metric, WidgetMetric::memory);
    EXPECT_EQ((*placements)[1].id, "bad-metric");
    EXPECT_EQ((*placements)[1].metric, std::nullopt);  // shows CPU
    EXPECT_EQ((*placements)[2].id, "overview");
    EXPECT_EQ((*placements)[2].metric, std::nullopt);
}

}  // namespace
}  // namespace quillmere
