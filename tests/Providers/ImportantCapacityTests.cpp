/*
 * Checks how the space available on each mounted volume is measured, and how seldom. The provider
 * stands between its caller and a source, and lets a measurement through at most once a minute by
 * an injected clock. Its tests use a scripted source and count the reads. The Linux source takes
 * mount points from a volume source and measures each through an injected function, so its tests
 * need no real file systems.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Platform/RecordingSinks.h"
#include "Providers/ImportantCapacityProvider.h"
#include "Providers/LinuxImportantCapacitySource.h"
#include "Providers/LinuxMountedVolumeSource.h"
#include "ScriptedSource.h"

namespace quillmere {
namespace {

using testing::Script;

static_assert(MetricProvider<ImportantCapacityProvider>);

// Replays scripted results. The script is shared because the provider takes ownership of this
// object, and the test still needs to count the reads afterwards.
class FakeCapacity : public ImportantCapacitySource {
public:
    explicit FakeCapacity(std::shared_ptr<Script<std::vector<ImportantCapacity>>> s)
        : script(std::move(s)) {}
    std::vector<ImportantCapacity> read() override { return script->next(); }
    std::shared_ptr<Script<std::vector<ImportantCapacity>>> script;
};

// Lists volumes that have a mount point and otherwise default fields, in the order given.
class FixedVolumes : public VolumeSource {
public:
    explicit FixedVolumes(std::vector<std::string> mountPoints)
        : mountPoints_(std::move(mountPoints)) {}
    std::vector<VolumeInfo> read() override {
        std::vector<VolumeInfo> out;
        for (const auto& m : mountPoints_) {
            VolumeInfo v;
            v.mountPoint = m;
            out.push_back(v);
        }
        return out;
    }

private:
    std::vector<std::string> mountPoints_;
};

// The clocks here count nanoseconds, so this is one second.
constexpr std::uint64_t second = 1'000'000'000;

// The first measurement is at 5 s. At 64 s the provider throws without touching the source, and at
// 65 s, exactly 60 s after the first, it measures again. The final count of two reads shows that
// the refused call and the rebaseline did not read.
TEST(ImportantCapacityProviderTests, MeasuresAtMostOnceAMinute) {
    auto script = std::make_shared<Script<std::vector<ImportantCapacity>>>();
    script->then({{"/", 100}});
    std::uint64_t now = 5 * second;
    // The clock captures now by reference, so changing the variable moves the provider's time.
    ImportantCapacityProvider provider(std::make_unique<FakeCapacity>(script), [&] { return now; });
    EXPECT_EQ(script->reads(), 0);  // nothing at construction
    EXPECT_EQ(provider.sample().availableBytes("/"), 100u);
    now += 59 * second;
    EXPECT_THROW(provider.sample(), MetricError);
    rebaselineProvider(provider);  // a pause does not move the schedule
    now += 1 * second;
    provider.sample();
    EXPECT_EQ(script->reads(), 2);
}

// A failure starts the minute just as a success does, so a broken source is not asked on every
// call. The source's own reason appears once; at 30 s the error is only that nothing is ready, and
// at 60 s the next read succeeds with an empty list.
TEST(ImportantCapacityProviderTests, AFailedMeasurementAlsoWaitsAMinute) {
    auto script = std::make_shared<Script<std::vector<ImportantCapacity>>>();
    script->fail(MetricError::unavailable("Volumes could not be listed")).then({});
    std::uint64_t now = 0;
    ImportantCapacityProvider provider(std::make_unique<FakeCapacity>(script), [&] { return now; });
    try {
        provider.sample();
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_EQ(error.reason(), "Volumes could not be listed");
    }
    now = 30 * second;
    try {
        provider.sample();
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_TRUE(error.isNotReady());
    }
    now = 60 * second;
    EXPECT_TRUE(provider.sample().volumes.empty());
}

// Mount points are compared as exact text: a trailing slash is not normalised away, and of two
// equal entries the first one wins.
TEST(ImportantCapacitySampleTests, LooksUpTheFirstExactMountPoint) {
    const ImportantCapacitySample sample{{{"/data", 1}, {"/data", 2}, {"/", 3}}};
    EXPECT_EQ(sample.availableBytes("/data"), 1u);
    EXPECT_FALSE(sample.availableBytes("/data/").has_value());
}

// One volume that cannot be measured is dropped without failing the rest, and the log counts the
// four that were measured, not the five listed. The measuring function receives paths below the
// system root, which is why it compares with /fixture/gone.
TEST(LinuxImportantCapacitySourceTests, LeavesOutUnmeasurableVolumesAndLogsTheCount) {
    LogCapture log;
    LinuxImportantCapacitySource source(
        std::make_unique<FixedVolumes>(std::vector<std::string>{"/", "/a", "/b", "/c", "/gone"}),
        SystemRoot("/fixture"), [](const std::string& path) -> std::optional<FileSystemStats> {
            if (path == "/fixture/gone") {
                return std::nullopt;
            }
            return FileSystemStats{4096, 100, 50, path == "/fixture/a" ? 7u : 10u, false};
        });
    const auto entries = source.read();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].mountPoint, "/");
    // The fourth number of the stats is the one used, in blocks: 7 × 4096 = 28672 bytes. Taking
    // the third would give 50 × 4096.
    EXPECT_EQ(entries[1].availableBytes, 7u * 4096);
    const auto lines = log.messages("disk");
    ASSERT_EQ(lines.size(), 1u);
    // Finding the text at position 0 makes this a prefix check; whatever follows it is left open.
    EXPECT_EQ(lines[0].rfind("Important-use capacity of 4 volumes took ", 0), 0u);
}

// A mount point that is not UTF-8 is shown repaired, but measured on its
// own bytes: the repaired text names no directory.
TEST(LinuxImportantCapacitySourceTests, MeasuresAMountPointByItsOwnBytes) {
    const std::string root = QUILLMERE_SYSTEM_FIXTURES "/laptop";
    // The volume list gets 500 available blocks and the measurement below gives 3, so the expected
    // 3 × 4096 bytes can only come from the measurement.
    const auto someStats = [](const std::string&) {
        return std::optional<FileSystemStats>(FileSystemStats{4096, 1000, 600, 500, false});
    };
    std::vector<std::string> measured;
    LinuxImportantCapacitySource source(
        std::make_unique<LinuxMountedVolumeSource>(SystemRoot(root), someStats), SystemRoot(root),
        [&](const std::string& path) -> std::optional<FileSystemStats> {
            measured.push_back(path);
            // Only paths with the original bytes are answered. If the source measured the repaired
            // text instead, this would return nothing and the volume would be missing from the
            // entries.
            if (path != root + "/data\\d\xFF" && path != root + "/" &&
                path != root + "/media/ana/My Stick") {
                return std::nullopt;  // no such directory
            }
            return FileSystemStats{4096, 1000, 600, 3, false};
        });
    const auto entries = source.read();
    std::vector<std::string> mountPoints;
    for (const ImportantCapacity& entry : entries) {
        mountPoints.push_back(entry.mountPoint);
        EXPECT_EQ(entry.availableBytes, 3u * 4096);
    }
    // Listed by the text the volume list shows, so the two still match.
    EXPECT_EQ(mountPoints,
              (std::vector<std::string>{"/", "/media/ana/My Stick", "/data\\d\xEF\xBF\xBD"}));
}

}  // namespace
}  // namespace quillmere
