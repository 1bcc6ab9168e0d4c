/*
 * Tests the widget's snapshot file on its way from memory to disk and back. Building a
 * WidgetSnapshotFile redacts the snapshot, write() puts the encoded bytes in place as a private
 * file, and read() returns nothing for whatever it does not accept. The decoding tests separate
 * two reactions: wrong structure or types refuse the whole file, while numbers out of range are
 * pulled back to a limit. Disk tests share a fixture with a new temporary folder for each test;
 * the decoding and cleaning tests work on strings and objects alone.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Integration/AppGroup.h"
#include "Integration/WidgetSnapshotStore.h"
#include "Platform/XdgDirectories.h"
#include "tests/Integration/SnapshotSamples.h"
#include "tests/Integration/TemporaryDirectory.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using S = MetricsSnapshot;

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A missing file reads as an empty string, so comparisons against it fail without an exception.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// lstat looks at a link itself and not at its target. The mask keeps the permission and special
// bits and drops the file type, so the result compares directly with values such as 0600.
unsigned mode(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The times and trend values lie within the limits the reader applies, so this file survives a
// round trip unchanged.
WidgetSnapshotFile sampleFile() {
    WidgetTrends trends;
    trends.cpu = WidgetTrendSeries{{0, 128, 255}, 1};
    trends.network = WidgetTrendSeries{{10, 20}, 125000};
    return WidgetSnapshotFile(testing::fullSnapshot(), 1700000100.5, trends, "colorBlindSafe");
}

// A minimal valid file with `snapshot` and `writtenAt` given as JSON text.
std::string fileJSON(const std::string& extra, const std::string& writtenAt = "10") {
    // The extra text lands right after the version, so it must be empty or start with a comma.
    // writtenAt goes in unquoted, which lets a test pass a string or a number too large for a
    // double.
    return R"({"snapshot":{"time":5,"version":1)" + extra + R"(},"writtenAt":)" + writtenAt + "}";
}

TEST(WidgetSnapshotFile, InitialiserStoresTheRedactedSnapshot) {
    auto file = sampleFile();
    // Redaction happens in the constructor, so the unredacted sample never gets as far as the
    // encoder.
    EXPECT_EQ(file.snapshot, testing::fullSnapshot().redacted());
    EXPECT_FALSE(file.snapshot.topProcesses.has_value());
}

TEST(WidgetSnapshotFileEncoding, SortedKeysEscapedSlashesNoAbsentOptionals) {
    MetricsSnapshot snapshot(1.5);
    snapshot.insights = std::vector<S::Insight>{{"io/wait", "high", 1, "named/app is slow"}};
    WidgetTrends trends;
    trends.cpu = WidgetTrendSeries{{0, 255}, 1};
    // The text is fixed byte for byte: keys in sorted order, slashes escaped, and doubles with a
    // decimal part even when whole, so 2 becomes 2.0 while the version stays 1. The headline is
    // missing because it was redacted, and absent parts leave no null behind.
    EXPECT_EQ(WidgetSnapshotStore::encode(WidgetSnapshotFile(snapshot, 2, trends, "standard")),
              R"({"chartPalette":"standard","snapshot":{"insights":[{"kind":"io\/wait",)"
              R"("severity":"high","since":1.0}],"time":1.5,"version":1},"trends":{"cpu":)"
              R"({"levels":[0,255],"maximum":1.0}},"writtenAt":2.0})");
    EXPECT_EQ(WidgetSnapshotStore::encode(WidgetSnapshotFile(MetricsSnapshot(1), 2)),
              R"({"snapshot":{"time":1.0,"version":1},"writtenAt":2.0})");
}

TEST(WidgetSnapshotFileEncoding, NonFiniteNumbersThrow) {
    auto file = sampleFile();
    // JSON has no way to write NaN or infinity, so the encoder must throw and not produce text
    // that no reader accepts.
    file.writtenAt = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(WidgetSnapshotStore::encode(file), EncodingError);
}

class WidgetStoreOnDisk : public ::testing::Test {
protected:
    testing::TemporaryDirectory temporary;
    // Members are initialised in order of declaration: the container needs the temporary folder
    // and the store needs the container. They are destroyed in reverse, so the folder goes last.
    // Neither "data" nor the container exists yet; tests that don't start with write() create
    // them.
    fs::path container = temporary.path() / "data" / std::string(AppGroup::identifier);
    WidgetSnapshotStore store{container};
};

TEST_F(WidgetStoreOnDisk, UrlIsTheFileInTheFolder) {
    EXPECT_EQ(store.url, container / "widget-snapshot.json");
}

TEST_F(WidgetStoreOnDisk, WriteThenReadRoundTrips) {
    auto file = sampleFile();
    store.write(file);
    auto read = store.read();
    ASSERT_TRUE(read.has_value());
    // Equality holds even though reading redacts and bounds again: the file was redacted when
    // built and its numbers are in range.
    EXPECT_EQ(*read, file);
    const auto bytes = readBytes(store.url);
    // Looks at the raw bytes, since read() would hide a leak by redacting it. The last two words
    // are keys, so not even an empty field may be left.
    for (const char* name : {"Safari", "kernel_task", "Kestrel", "headline", "topProcesses"}) {
        EXPECT_EQ(bytes.find(name), std::string::npos) << name;
    }
}

TEST_F(WidgetStoreOnDisk, FolderIsPrivateAndFileIsOwnerOnly) {
    store.write(sampleFile());
    EXPECT_EQ(mode(container), 0700u);
    // The parent was missing as well, and it too must be created for the owner alone.
    EXPECT_EQ(mode(temporary.path() / "data"), 0700u);
    EXPECT_EQ(mode(store.url), 0600u);
    // Nothing but the file is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(container)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(WidgetStoreOnDisk, WriteReplacesTheOldFileWhole) {
    store.write(sampleFile());
    // Much shorter than the first file, so any tail of the old content left behind would show in
    // the byte comparison.
    auto second = WidgetSnapshotFile(MetricsSnapshot(3), 4);
    store.write(second);
    EXPECT_EQ(readBytes(store.url), WidgetSnapshotStore::encode(second));
    EXPECT_EQ(store.read(), second);
}

TEST_F(WidgetStoreOnDisk, FailedEncodingLeavesThePreviousFile) {
    store.write(sampleFile());
    const auto before = readBytes(store.url);
    auto broken = sampleFile();
    // Set after construction, so that the failure comes from encoding inside write(). The old file
    // must not be touched before encoding has succeeded.
    broken.snapshot.time = std::numeric_limits<double>::infinity();
    EXPECT_THROW(store.write(broken), EncodingError);
    EXPECT_EQ(readBytes(store.url), before);
}

TEST_F(WidgetStoreOnDisk, FolderThatIsAFileThrows) {
    // Only the parent is a folder; a regular file then takes the container's name, so the folder
    // cannot be made.
    fs::create_directories(container.parent_path());
    writeBytes(container, "not a folder");
    EXPECT_THROW(store.write(sampleFile()), WidgetFileError);
}

TEST_F(WidgetStoreOnDisk, RenameFailureLeavesNoTemporaryFile) {
    // A file cannot be renamed over a folder, so the write fails at its last step, when the
    // temporary file already exists.
    fs::create_directories(store.url);  // a folder where the file belongs
    fs::create_directories(store.url / "occupied");
    EXPECT_THROW(store.write(sampleFile()), WidgetFileError);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(container)) {
        ++entries;
    }
    // The one entry is the blocking folder itself; a forgotten temporary file would make it two.
    EXPECT_EQ(entries, 1);
}

TEST_F(WidgetStoreOnDisk, RemoveIgnoresAMissingFile) {
    // At this point even the folder is missing, and that must not throw either.
    store.remove();
    store.write(sampleFile());
    store.remove();
    EXPECT_FALSE(fs::exists(store.url));
    EXPECT_FALSE(store.read().has_value());
}

TEST_F(WidgetStoreOnDisk, RefusesWhatIsNotARegularFile) {
    fs::create_directories(container);
    const auto real = container / "real.json";
    // The content is valid, so when the link to it is refused, the link is the reason and not the
    // data.
    writeBytes(real, fileJSON(""));

    fs::create_symlink(real, store.url);
    EXPECT_FALSE(store.read().has_value()) << "a link is never followed";
    // Removes the link and leaves its target, which is needed again at the end.
    fs::remove(store.url);

    // Opening a FIFO for reading normally waits for a writer. None comes here, so a reader that
    // opened it in the usual way would hang the test.
    ASSERT_EQ(::mkfifo(store.url.c_str(), 0600), 0);
    EXPECT_FALSE(store.read().has_value()) << "a FIFO neither blocks nor reads";
    fs::remove(store.url);

    fs::create_directory(store.url);
    EXPECT_FALSE(store.read().has_value());
    fs::remove(store.url);

    writeBytes(store.url, "");
    EXPECT_FALSE(store.read().has_value()) << "an empty file is no data";

    // The same bytes under the expected name are accepted, which shows that the refusals above
    // were about the kind of file.
    fs::rename(real, store.url);
    EXPECT_TRUE(store.read().has_value());
}

TEST_F(WidgetStoreOnDisk, ReadsUpToOneMebibyte) {
    fs::create_directories(container);
    std::string exact = fileJSON("");
    // JSON allows spaces after the value, so padding changes the length and nothing else. The
    // limit itself is still accepted; one more byte is not.
    exact.append(WidgetSnapshotStore::maximumFileLength - exact.size(), ' ');
    ASSERT_EQ(exact.size(), 1'048'576u);
    writeBytes(store.url, exact);
    EXPECT_TRUE(store.read().has_value());

    writeBytes(store.url, exact + " ");
    EXPECT_FALSE(store.read().has_value());
}

TEST_F(WidgetStoreOnDisk, SharedStoreFollowsXDGDataHome) {
    // Puts a variable back when the test ends, also when a failed ASSERT leaves early. The
    // optional keeps "not set" apart from "set to empty", which need different calls to restore.
    struct Environment {
        const char* name;
        std::optional<std::string> saved;
        explicit Environment(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) {
                // Copied into a string because the pointer from getenv may become invalid once
                // setenv changes the variable.
                saved = v;
            }
        }
        ~Environment() {
            if (saved) {
                ::setenv(name, saved->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    } data("XDG_DATA_HOME"), home("HOME");

    ::setenv("XDG_DATA_HOME", (temporary.path() / "data").c_str(), 1);
    auto shared = WidgetSnapshotStore::shared();
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->url, store.url);

    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ::setenv("HOME", "/home/someone", 1);
    // The XDG rules require absolute paths, so the relative value is ignored and the default below
    // HOME is used.
    EXPECT_EQ(WidgetSnapshotStore::shared()->url,
              fs::path("/home/someone/.local/share/7H3KQW52RX.com.kestrova.quillmere/"
                       "widget-snapshot.json"));

    // Without HOME the account's home folder stands in, as for the history.
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // Asked at run time, as the folder depends on the account that runs the tests.
    const auto accountHome = XdgEnvironment::process().accountHome();
    ASSERT_TRUE(accountHome.has_value());
    EXPECT_EQ(WidgetSnapshotStore::shared()->url,
              fs::path(*accountHome) / ".local/share/7H3KQW52RX.com.kestrova.quillmere/"
                                       "widget-snapshot.json");
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct DecodeCase {
    const char* name;
    std::string bytes;
    bool reads;
};

class WidgetFileDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(WidgetFileDecode, Table) {
    EXPECT_EQ(WidgetSnapshotStore::decode(GetParam().bytes).has_value(), GetParam().reads)
        << GetParam().bytes;
}

// Unknown keys are ignored, but a missing required field or a wrong type refuses everything. Trend
// levels must be whole numbers from 0 to 255, and a single bad one, such as 256 or 1.5, costs the
// whole file instead of being clamped. 1e400 is valid JSON but too large for a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetFileDecode,
    ::testing::Values(
        DecodeCase{"Minimal", fileJSON(""), true},
        DecodeCase{"UnknownKeys",
                   R"({"future":1,"snapshot":{"time":5,"version":1,"x":[]},"writtenAt":1})", true},
        DecodeCase{"NoSnapshot", R"({"writtenAt":1})", false},
        DecodeCase{"NoWrittenAt", R"({"snapshot":{"time":5,"version":1}})", false},
        DecodeCase{"WrittenAtString", fileJSON("", "\"10\""), false},
        DecodeCase{"WrittenAtHuge", fileJSON("", "1e400"), false},
        DecodeCase{"SnapshotWithoutTime", R"({"snapshot":{"version":1},"writtenAt":1})", false},
        DecodeCase{"PaletteNumber",
                   R"({"chartPalette":3,"snapshot":{"time":5,"version":1},"writtenAt":1})", false},
        DecodeCase{
            "Level256",
            R"({"snapshot":{"time":5,"version":1},"trends":{"cpu":{"levels":[0,256],"maximum":1}},"writtenAt":1})",
            false},
        DecodeCase{
            "LevelNegative",
            R"({"snapshot":{"time":5,"version":1},"trends":{"cpu":{"levels":[-1],"maximum":1}},"writtenAt":1})",
            false},
        DecodeCase{
            "LevelFraction",
            R"({"snapshot":{"time":5,"version":1},"trends":{"cpu":{"levels":[1.5],"maximum":1}},"writtenAt":1})",
            false},
        DecodeCase{
            "SeriesWithoutMaximum",
            R"({"snapshot":{"time":5,"version":1},"trends":{"cpu":{"levels":[1]}},"writtenAt":1})",
            false},
        DecodeCase{"TrendsNotAnObject",
                   R"({"snapshot":{"time":5,"version":1},"trends":[],"writtenAt":1})", false},
        DecodeCase{"Truncated", fileJSON("").substr(0, 20), false},
        DecodeCase{"NotJSON", "\x89PNG\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WidgetFileCleaning, TimesAreClamped) {
    // Times are held to 0 to 1e11 seconds, in the file as well as in the snapshot and its
    // insights.
    EXPECT_EQ(WidgetSnapshotStore::decode(fileJSON("", "-3"))->writtenAt, 0);
    EXPECT_EQ(WidgetSnapshotStore::decode(fileJSON("", "2e11"))->writtenAt, 1e11);
    auto file = WidgetSnapshotStore::decode(
        R"({"snapshot":{"time":-1,"version":1,"insights":[{"kind":"k","severity":"high","since":2e11},{"kind":"k","severity":"high","since":-4}]},"writtenAt":1})");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->snapshot.time, 0);
    EXPECT_EQ((*file->snapshot.insights)[0].since, 1e11);
    EXPECT_EQ((*file->snapshot.insights)[1].since, 0);
}

TEST(WidgetFileCleaning, OtherNumbersAreBounded) {
    auto file = WidgetSnapshotStore::decode(fileJSON(
        R"(,"memory":{"total":1e300,"used":-1e300,"app":1,"wired":1,"compressed":1,"cached":1,"free":1,"swapUsed":1,"pressure":"normal"},"power":{"system":-1e20},"fans":[{"index":0,"rpm":1e16}],"gpu":{"active":0.5,"frequencyMHz":1e200})"));
    ASSERT_TRUE(file.has_value());
    // Other numbers are limited to 1e15 in either direction. Negative values keep their sign, and
    // 0.5 passes through unchanged.
    EXPECT_EQ(file->snapshot.memory->total, 1e15);
    EXPECT_EQ(file->snapshot.memory->used, -1e15);
    EXPECT_EQ(*file->snapshot.power->system, -1e15);
    EXPECT_EQ((*file->snapshot.fans)[0].rpm, 1e15);
    EXPECT_EQ(*file->snapshot.gpu->frequencyMHz, 1e15);
    EXPECT_EQ(file->snapshot.gpu->active, 0.5);
}

TEST(WidgetFileCleaning, ReaderRedactsWhatAWriterLeftIn) {
    // Written by hand because the constructor would have redacted it. The reader must not rely on
    // the writer having done so.
    auto file = WidgetSnapshotStore::decode(fileJSON(
        R"(,"topProcesses":[{"name":"secret","cpu":1,"memory":1}],"insights":[{"kind":"k","severity":"high","since":1,"headline":"secret is busy"}])"));
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->snapshot.topProcesses.has_value());
    EXPECT_FALSE((*file->snapshot.insights)[0].headline.has_value());
}

TEST(WidgetFileCleaning, TrendSeriesAreBoundedAndCut) {
    // Builds the list 0,1,...,69 with no comma before the first number.
    std::string levels;
    for (int i = 0; i < 70; ++i) {
        levels += (i ? "," : "") + std::to_string(i);
    }
    auto file = WidgetSnapshotStore::decode(
        R"({"snapshot":{"time":5,"version":1},"trends":{"cpu":{"levels":[)" + levels +
        R"(],"maximum":1e20}},"writtenAt":1})");
    ASSERT_TRUE(file.has_value());
    const auto& cpu = file->trends->cpu;
    ASSERT_TRUE(cpu.has_value());
    EXPECT_EQ(cpu->maximum, 1e15);
    // Only the last 60 levels are kept, so of 70 the first ten go and the series starts at 10.
    // Cutting the other end would lose the newest values.
    ASSERT_EQ(cpu->levels.size(), 60u);
    EXPECT_EQ(cpu->levels.front(), 10);
    EXPECT_EQ(cpu->levels.back(), 69);
}

TEST(WidgetFileCleaning, TrendsPresenceAndPalette) {
    auto empty = WidgetSnapshotStore::decode(
        R"({"chartPalette":"no-such-palette","snapshot":{"time":5,"version":1},"trends":{},"writtenAt":1})");
    ASSERT_TRUE(empty.has_value());
    // An empty trends object stays present and is not turned into an absent one; the last check
    // shows the other case. An unknown palette name is passed on as text.
    ASSERT_TRUE(empty->trends.has_value());
    EXPECT_TRUE(empty->trends->isEmpty());
    EXPECT_EQ(empty->chartPalette, "no-such-palette");
    EXPECT_FALSE(WidgetSnapshotStore::decode(fileJSON(""))->trends.has_value());
}

TEST(WidgetFileCleaning, NonFiniteValuesInAFileBuiltInMemory) {
    // What the decoder can never produce is still handled by the cleaner.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    auto file = sampleFile();
    file.writtenAt = nan;
    // Without a usable time the file as a whole is worthless, so nothing is returned.
    EXPECT_FALSE(WidgetSnapshotStore::cleaned(file).has_value());
    file = sampleFile();
    // Damage inside is confined to its own part: the network series and the CPU section disappear,
    // while the CPU series next to them stays.
    file.trends->network->maximum = std::numeric_limits<double>::infinity();
    file.snapshot.cpu->usage = nan;
    auto cleaned = WidgetSnapshotStore::cleaned(file);
    ASSERT_TRUE(cleaned.has_value());
    EXPECT_FALSE(cleaned->trends->network.has_value());
    EXPECT_TRUE(cleaned->trends->cpu.has_value());
    EXPECT_FALSE(cleaned->snapshot.cpu.has_value());
}

}  // namespace
}  // namespace quillmere
