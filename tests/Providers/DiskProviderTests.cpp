/*
 * Checks how DiskProvider joins drive throughput and mounted volumes into one DiskSample. The
 * provider already reads both sources when it is built, which gives it a baseline, so the first
 * sample can hold rates. After that each sample reads the counters again, while the volume list is
 * kept until it is 30 s old or the drives change. Scripted sources hand out prepared snapshots and
 * failures in order, and the tests keep a handle on the scripts and the clock to add steps, count
 * reads and move time.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Providers/DiskProvider.h"
#include "ScriptedSource.h"

namespace quillmere {
namespace {

using testing::Script;

// Breaks the build, not a test run, if the provider stops meeting the concept.
static_assert(MetricProvider<DiskProvider>);

// The provider owns its source, so the script is shared: the test can still add steps and count
// reads after handing the source over.
class FakeIO : public DiskIOSource {
public:
    explicit FakeIO(std::shared_ptr<Script<DiskIOSnapshot>> s) : script(std::move(s)) {}
    void read(DiskIOSnapshot& out) override { out = script->next(); }
    std::shared_ptr<Script<DiskIOSnapshot>> script;
};

class FakeVolumes : public VolumeSource {
public:
    explicit FakeVolumes(std::shared_ptr<Script<std::vector<VolumeInfo>>> s)
        : script(std::move(s)) {}
    std::vector<VolumeInfo> read() override { return script->next(); }
    std::shared_ptr<Script<std::vector<VolumeInfo>>> script;
};

constexpr std::uint64_t second = 1'000'000'000;

// The device gets its "/dev/" prefix here, while a drive's media are bare names. The two must
// still match, "/dev/sda1" with "sda1", for a volume to show up under its drive.
VolumeInfo volume(std::string mountPoint, std::string device, std::string name) {
    VolumeInfo v;
    v.mountPoint = std::move(mountPoint);
    v.device = "/dev/" + device;
    v.fileSystem = "ext4";
    v.flags = VolumeInfo::flagLocal;
    v.blockSize = 4096;
    v.totalBlocks = 10;
    v.availableBlocks = 5;
    v.name = std::move(name);
    return v;
}

// The first medium doubles as the drive's name, so the list must not be empty.
DriveCounters drive(std::uint64_t id, std::vector<std::string> media, std::uint64_t read) {
    return {id, media.front(), DriveKind::builtIn, media, read, 0, 0, 0};
}

struct Harness {
    std::shared_ptr<Script<DiskIOSnapshot>> io = std::make_shared<Script<DiskIOSnapshot>>();
    std::shared_ptr<Script<std::vector<VolumeInfo>>> volumes =
        std::make_shared<Script<std::vector<VolumeInfo>>>();
    std::shared_ptr<std::uint64_t> now = std::make_shared<std::uint64_t>(0);

    DiskProvider make() {
        // The clock captures its own copy of the shared pointer, so the provider sees each later
        // change of the time and does not depend on the harness staying alive.
        return DiskProvider(std::make_unique<FakeIO>(io), std::make_unique<FakeVolumes>(volumes),
                            [now = now] { return *now; });
    }
};

// With the priming read failed, the first sample only sets the baseline: it has no rates but gives
// no reason either, since nothing is wrong by then. The second has 4096 bytes over 1 s.
TEST(DiskProviderTests, FailedPrimingGivesVolumesFirstAndRatesNext) {
    Harness h;
    h.io->fail(MetricError::unavailable("No storage devices found"))
        .then({1 * second, {drive(1, {"sda", "sda1"}, 0)}})
        .then({2 * second, {drive(1, {"sda", "sda1"}, 4096)}});
    h.volumes->then({volume("/", "sda1", "Root")});
    DiskProvider provider = h.make();
    *h.now = 1 * second;
    DiskSample first = provider.sample();
    EXPECT_FALSE(first.io.has_value());
    EXPECT_FALSE(first.ioUnavailableReason.has_value());
    ASSERT_EQ(first.volumes.size(), 1u);
    ASSERT_NE(first.startupVolume(), nullptr);
    *h.now = 2 * second;
    DiskSample second_ = provider.sample();
    ASSERT_TRUE(second_.io.has_value());
    EXPECT_DOUBLE_EQ(second_.io->readPerSecond, 4096);
    EXPECT_EQ(second_.io->drives[0].volumes, std::vector<std::string>{"Root"});
}

TEST(DiskProviderTests, VolumesAreListedAgainAfterThirtySeconds) {
    Harness h;
    h.io->then({1, {drive(1, {"sda"}, 0)}});
    h.volumes->then({});
    DiskProvider provider = h.make();
    EXPECT_EQ(h.volumes->reads(), 1);
    // The snapshot timestamps advance by single nanoseconds and the drives stay the same, so only
    // the provider's own clock can trigger the new listing: not at 29.9 s, but at exactly 30 s.
    h.io->then({2, {drive(1, {"sda"}, 0)}});
    *h.now = 29'900'000'000;
    provider.sample();
    EXPECT_EQ(h.volumes->reads(), 1);
    h.io->then({3, {drive(1, {"sda"}, 0)}});
    *h.now = 30 * second;
    provider.sample();
    EXPECT_EQ(h.volumes->reads(), 2);
}

TEST(DiskProviderTests, ADriveChangeRefreshesVolumesAtOnce) {
    Harness h;
    h.io->then({1 * second, {drive(1, {"sda", "sda1"}, 0)}})
        .then({2 * second, {drive(1, {"sda", "sda1"}, 100), drive(2, {"sdb", "sdb1"}, 0)}})
        .then({3 * second, {drive(1, {"sda", "sda1"}, 200), drive(2, {"sdb", "sdb1"}, 50)}});
    h.volumes->then({volume("/", "sda1", "Root")})
        .then({volume("/", "sda1", "Root"), volume("/media/b", "sdb1", "Backup")});
    DiskProvider provider = h.make();
    *h.now = 2 * second;
    const DiskSample attached = provider.sample();
    EXPECT_EQ(h.volumes->reads(), 2);
    EXPECT_EQ(attached.volumes.size(), 2u);
    ASSERT_EQ(attached.io->drives.size(), 1u);  // the new drive has no rate yet
    *h.now = 3 * second;
    const DiskSample next = provider.sample();
    ASSERT_EQ(next.io->drives.size(), 2u);
    EXPECT_EQ(next.io->drives[1].volumes, std::vector<std::string>{"Backup"});
}

// The snapshot after the failure starts a new baseline at timestamp 3, and rates return with the
// one at 4. Keeping the old baseline would spread the traffic over the whole gap.
TEST(DiskProviderTests, AThroughputFailureDropsTheBaseline) {
    Harness h;
    h.io->then({1, {drive(1, {"sda"}, 0)}})
        .fail(MetricError::unavailable("No storage devices found"))
        .then({3, {drive(1, {"sda"}, 10)}})
        .then({4, {drive(1, {"sda"}, 20)}});
    h.volumes->then({volume("/", "sda", "Root")});
    DiskProvider provider = h.make();
    const DiskSample failed = provider.sample();
    EXPECT_EQ(failed.ioUnavailableReason, "No storage devices found");
    EXPECT_EQ(failed.volumes.size(), 1u);
    EXPECT_FALSE(provider.sample().io.has_value());
    EXPECT_TRUE(provider.sample().io.has_value());
}

// One working part is enough for a sample; only when both fail does sampling throw, and the
// throughput reason then wins over the volume reason.
TEST(DiskProviderTests, BothPartsFailingFailsWithTheThroughputReason) {
    Harness h;
    h.io->fail(MetricError::unavailable("No storage devices found"));
    h.volumes->fail(MetricError::unavailable("Volumes could not be listed"));
    DiskProvider provider = h.make();
    try {
        provider.sample();
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_EQ(error.reason(), "No storage devices found");
    }
}

TEST(DiskProviderTests, VolumeReasonsAndMissingStartup) {
    Harness h;
    h.io->then({1, {drive(1, {"sda"}, 0)}}).then({2, {drive(1, {"sda"}, 0)}});
    // This error is not of the unavailable kind, so the sample carries a general text instead. The
    // rates are unaffected.
    h.volumes->fail(MetricError::notReady());
    DiskProvider provider = h.make();
    const DiskSample sample = provider.sample();
    EXPECT_TRUE(sample.io.has_value());
    EXPECT_TRUE(sample.volumes.empty());
    EXPECT_EQ(sample.volumesUnavailableReason, "Volumes are not available");
    EXPECT_EQ(sample.startupVolume(), nullptr);
}

// The calculator refuses two snapshots with the same timestamp. The provider treats that as no
// rates yet and not as a failure, so the reason stays empty too.
TEST(DiskProviderTests, SameTimestampGivesNoRatesAndNoReason) {
    Harness h;
    h.io->then({5, {drive(1, {"sda"}, 0)}}).then({5, {drive(1, {"sda"}, 10)}});
    h.volumes->then({volume("/media/x", "sdz1", "X")});
    DiskProvider provider = h.make();
    const DiskSample sample = provider.sample();
    EXPECT_FALSE(sample.io.has_value());
    EXPECT_FALSE(sample.ioUnavailableReason.has_value());
    // The only volume is mounted at /media/x, and the startup volume is the one mounted at "/".
    EXPECT_EQ(sample.startupVolume(), nullptr);
}

}  // namespace
}  // namespace quillmere
