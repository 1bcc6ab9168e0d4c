/*
 * Follows volumes from a mount table to the figures shown to a user. LinuxMountedVolumeSource
 * reads a fixture tree and takes its sizes from a function passed in, so results come from the
 * fixture and not from the machine running the test. The VolumeInfo records it returns go on to
 * VolumeCalculator, which sorts them and turns them into Volume values; other tests build records
 * by hand to try the filter and the calculator alone. Expectations mostly pick results by index,
 * so they also pin the order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "Core/MetricError.h"
#include "Providers/LinuxMountedVolumeSource.h"
#include "Providers/VolumeCalculator.h"
#include "Providers/VolumeFilter.h"
#include "TempTree.h"

namespace quillmere {
namespace {

constexpr std::uint32_t local = VolumeInfo::flagLocal;
constexpr std::uint32_t hidden = VolumeInfo::flagDontBrowse;
constexpr std::uint32_t readOnly = VolumeInfo::flagReadOnly;

// Free and available counts derive from blocks by integer division: 10 blocks give 5 free and 10 /
// 4 = 2 available. The name and isInternal are left untouched, so a test that depends on them sets
// them itself.
VolumeInfo info(std::string mountPoint, std::uint32_t flags, std::uint64_t blocks = 100,
                std::string fileSystem = "ext4", std::string device = "/dev/sda1") {
    VolumeInfo v;
    v.mountPoint = std::move(mountPoint);
    v.device = std::move(device);
    v.fileSystem = std::move(fileSystem);
    v.flags = flags;
    v.blockSize = 4096;
    v.totalBlocks = blocks;
    v.freeBlocks = blocks / 2;
    v.availableBlocks = blocks / 4;
    return v;
}

TEST(VolumeFilterTests, KeepsWhatAUserWouldCallAVolume) {
    struct Case {
        VolumeInfo volume;
        bool included;
    };
    // Neighbouring cases differ in one property, so a failure points at one rule. The root is kept
    // without the local flag and while hidden, though /mnt/nas and /media/hidden are dropped for
    // the same things, but zero blocks drops even the root. /Volumes/devices guards against
    // matching "/dev" anywhere in the path.
    const Case cases[] = {
        {info("/", local, 0), false},
        {info("/", 0), true},
        {info("/", local | hidden), true},
        {info("/media/usb", local), true},
        {info("/mnt/nas", 0), false},
        {info("/media/hidden", local | hidden), false},
        {info("/net", local, 100, "autofs"), false},
        {info("/System/Volumes/Data", local), false},
        {info("/dev", local), false},
        {info("/dev/shm", local), false},
        {info("/Volumes/devices", local), true},
        {info("/Volumes/Backups/com.apple.TimeMachine.localsnapshots", local), false},
        {info("/Volumes/x/.timemachine/y", local), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume.mountPoint + " " + c.volume.fileSystem);
        EXPECT_EQ(VolumeFilter::includes(c.volume), c.included);
    }
}

TEST(VolumeCalculatorTests, NamesDevicesAndFlags) {
    VolumeInfo root = info("/", local | readOnly, 10, "ext4", "/dev/nvme0n1p2");
    VolumeInfo named = info("/media/x", local | readOnly, 10, "vfat", "tank/home");
    named.name = "Camera";
    named.isInternal = false;
    VolumeInfo trailing = info("/Volumes/Data/", local);
    trailing.isInternal = true;
    // The input runs opposite to the expected order, so the indexes below also test the sorting:
    // the root leads, then Data as internal, then Camera as external.
    const auto volumes = VolumeCalculator::volumes({named, trailing, root});
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0].name, "Root (/)");
    EXPECT_TRUE(volumes[0].isStartup);
    // The helper leaves isInternal alone, so this value comes from the calculator's treatment of
    // the root.
    EXPECT_EQ(volumes[0].isInternal, true);
    // The root was given the same read-only flag as Camera below, but it is reported as writable.
    EXPECT_FALSE(volumes[0].isReadOnly);
    EXPECT_EQ(volumes[0].device, "nvme0n1p2");
    // The trailing slash of /Volumes/Data/ must not count, or the last path component would be
    // empty.
    EXPECT_EQ(volumes[1].name, "Data");
    EXPECT_EQ(volumes[2].name, "Camera");
    EXPECT_TRUE(volumes[2].isReadOnly);
    // "tank/home" does not lie under /dev, so the device is left empty; for the root above, the
    // /dev/ prefix was cut off instead.
    EXPECT_EQ(volumes[2].device, "");
    EXPECT_EQ(volumes[2].totalBytes, 40960u);
    // 10 blocks of 4096 bytes make 40960. Available is 2 blocks and free is 5, and used is taken
    // from free, which gives 20480 bytes and not the 32768 that available would give.
    EXPECT_EQ(volumes[2].availableBytes, 2 * 4096u);
    EXPECT_EQ(volumes[2].freeBytes, 5 * 4096u);
    EXPECT_EQ(volumes[2].usedBytes(), 40960u - 5 * 4096u);
}

TEST(VolumeCalculatorTests, NameFallsBackToTheMountPoint) {
    VolumeInfo spaced = info("/Volumes/My Disk", local);
    VolumeInfo slashes = info("//", local);
    VolumeInfo rootNamed = info("/", local);
    rootNamed.name = "Macintosh HD";
    const auto volumes = VolumeCalculator::volumes({spaced, slashes, rootNamed});
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0].name, "Macintosh HD");
    // "//" has no last component to take a name from, so the whole mount point is used. It does
    // not count as the startup volume either, and sorts behind "/" by its name.
    EXPECT_EQ(volumes[1].name, "//");
    EXPECT_EQ(volumes[2].name, "My Disk");
}

TEST(VolumeCalculatorTests, SortsStartupThenInternalThenNameThenMountPoint) {
    VolumeInfo alpha = info("/Volumes/alpha", local);
    alpha.name = "Alpha";
    alpha.isInternal = false;
    VolumeInfo zeta = info("/Volumes/zeta", local);
    zeta.name = "Zeta";
    zeta.isInternal = true;
    VolumeInfo upper = info("/Volumes/b", local);
    upper.name = "Data";
    VolumeInfo lower = info("/Volumes/a", local);
    lower.name = "data";
    VolumeInfo unknown = info("/Volumes/c", local);
    unknown.name = "Beta";
    // The root comes first, then zeta, because being internal outweighs a name that sorts last.
    // "Data" and "data" are equal once lowercased, so the mount point puts /Volumes/a before
    // /Volumes/b. Upper is passed in ahead of lower, so a stable sort without that last key would
    // fail here.
    const auto volumes =
        VolumeCalculator::volumes({alpha, upper, unknown, zeta, lower, info("/", local)});
    std::vector<std::string> order;
    for (const Volume& v : volumes) {
        order.push_back(v.mountPoint);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"/", "/Volumes/zeta", "/Volumes/alpha", "/Volumes/c",
                                               "/Volumes/a", "/Volumes/b"}));
}

// Names compare lowercased in every script, with canonically equivalent
// spellings (a precomposed letter, or a base letter and a combining mark)
// equal, so that only the mount point orders them.
TEST(VolumeCalculatorTests, NamesCompareLowercasedAndCanonicallyEquivalent) {
    // The first name sits at the later mount point on purpose. Where names decide, the result then
    // has to be the reverse of mount point order, and a comparison that wrongly finds two names
    // equal shows up.
    const struct {
        const char* name;
        const char* first;   // named at /Volumes/b
        const char* second;  // named at /Volumes/a
        bool mountPointDecides;
    } cases[] = {
        {"Latin with a diaeresis", "\u00E4pfel", "\u00C4rger", false},
        {"decomposed capital", "\u00E4pfel", "A\u0308rger", false},
        {"Greek", "\u03C9a", "\u03A9mega", false},
        {"Cyrillic", "\u044F\u0431\u043B\u043E\u043A\u043E",
         "\u042F\u0433\u043E\u0434\u0430", false},
        {"sharp s, capital and small", "\u00DFa", "\u1E9Eb", false},
        {"decomposed and precomposed", "Ba\u0308der", "B\u00E4der", true},
        {"decomposed small and precomposed capital", "ba\u0308der", "B\u00C4DER", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeInfo first = info("/Volumes/b", local);
        first.name = c.first;
        VolumeInfo second = info("/Volumes/a", local);
        second.name = c.second;
        const auto volumes = VolumeCalculator::volumes({first, second});
        ASSERT_EQ(volumes.size(), 2u);
        // Equal names fall back to the mount point, which puts /Volumes/a first.
        const char* expectedFirst = c.mountPointDecides ? "/Volumes/a" : "/Volumes/b";
        EXPECT_EQ(volumes[0].mountPoint, expectedFirst);
        EXPECT_EQ(volumes[0].name, c.mountPointDecides ? c.second : c.first) << "names unchanged";
    }
}

TEST(VolumeCalculatorTests, ByteCountsSaturate) {
    // Half the 64-bit maximum times 4096 does not fit in 64 bits. Wrapped, the product would be
    // 2^64 - 4096, which still looks like a huge disk, so the test asks for the exact maximum.
    VolumeInfo huge = info("/big", local, std::numeric_limits<std::uint64_t>::max() / 2);
    const auto volumes = VolumeCalculator::volumes({huge});
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].totalBytes, std::numeric_limits<std::uint64_t>::max());
    // With no figures there is nothing to divide by, so the share is absent and not zero.
    Volume empty;
    EXPECT_FALSE(empty.usedFraction().has_value());
}

// The figures a user checks against df: used is total less free, and the
// shares are of used plus available, since the blocks kept back for root are
// neither.
TEST(VolumeFiguresTests, MatchWhatDfReports) {
    struct Case {
        const char* name;
        std::uint64_t total;
        std::uint64_t free;
        std::uint64_t available;
        std::uint64_t used;
        std::optional<double> usedFraction;
    };
    // In "full but for the reserve", used is 1000 - 50 = 950 and available is 0, so the share is
    // 950 / 950 = 1.0 although 50 bytes are free. In "more free than total", 10 - 20 would wrap in
    // unsigned arithmetic, so used stops at 0 and the share is 0 / 20. Where used and available
    // are both 0, no share exists.
    const Case cases[] = {
        // df -B1 / on a machine whose overlay keeps a large share back
        {"root reserve", 270553174016, 231832604672, 64024711168, 38720569344,
         38720569344.0 / (38720569344.0 + 64024711168.0)},
        {"no reserve", 1000, 400, 400, 600, 0.6},
        {"full but for the reserve", 1000, 50, 0, 950, 1.0},
        {"more free than total", 10, 20, 20, 0, 0.0},
        {"nothing usable", 10, 10, 0, 0, std::nullopt},
        {"no size", 0, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Volume volume;
        volume.totalBytes = c.total;
        volume.freeBytes = c.free;
        volume.availableBytes = c.available;
        EXPECT_EQ(volume.usedBytes(), c.used);
        // This has to stop the test on a mismatch, since the lines below dereference the optional.
        ASSERT_EQ(volume.usedFraction().has_value(), c.usedFraction.has_value());
        if (c.usedFraction) {
            EXPECT_DOUBLE_EQ(*volume.usedFraction(), *c.usedFraction);
            // Both shares have used plus available as denominator, so they add up to 1.
            EXPECT_DOUBLE_EQ(*volume.availableFraction(), 1.0 - *c.usedFraction);
        }
    }
}

TEST(VolumeFiguresTests, CalculatorTakesFreeAndAvailableBlocks) {
    VolumeInfo root = info("/", local, 1000);
    root.freeBlocks = 300;
    root.availableBlocks = 250;
    const auto volumes = VolumeCalculator::volumes({root});
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].usedBytes(), 700u * 4096u);
    EXPECT_EQ(volumes[0].availableBytes, 250u * 4096u);
    // Used is 1000 - 300 = 700 blocks, and 700 + 250 = 950. The 50 blocks that are free but not
    // available are in neither part, and the block size cancels out.
    EXPECT_DOUBLE_EQ(*volumes[0].usedFraction(), 700.0 / 950.0);
}

// Gives the same figures for whatever path is asked, 1000 blocks of 4096 bytes, so differences
// between volumes can come from the fixture alone.
std::optional<FileSystemStats> someStats(const std::string&) {
    return FileSystemStats{4096, 1000, 600, 500, false};
}

// Makes a new source per call, so no cached identity carries over from an earlier read.
std::vector<VolumeInfo> readFixture(const char* machine) {
    LinuxMountedVolumeSource source(
        SystemRoot(std::string(QUILLMERE_SYSTEM_FIXTURES "/") + machine), someStats);
    return source.read();
}

TEST(LinuxMountedVolumeSourceTests, LaptopShowsRootDataAndTheUSBStick) {
    const auto volumes = readFixture("laptop");
    ASSERT_EQ(volumes.size(), 3u);
    // The source returns its own order, with the stick ahead of the data volume; sorting is left
    // to the calculator further down.
    EXPECT_EQ(volumes[0].mountPoint, "/");
    EXPECT_EQ(volumes[0].device, "/dev/dm-0");
    EXPECT_EQ(volumes[0].name, "Fedora");
    EXPECT_EQ(volumes[0].isInternal, true);  // LVM on the internal NVMe disk
    EXPECT_EQ(volumes[1].mountPoint, "/media/ana/My Stick");
    EXPECT_EQ(volumes[1].name, "My Stick");
    EXPECT_EQ(volumes[1].isInternal, false);
    EXPECT_EQ(volumes[1].fileSystem, "exfat");
    // The C++ literal holds one backslash, and its last three bytes are U+FFFD, the replacement
    // character, in UTF-8.
    EXPECT_EQ(volumes[2].mountPoint, "/data\\d\xEF\xBF\xBD");  // escapes decoded, bad byte repaired
    EXPECT_EQ(volumes[2].device, "/dev/nvme0n1p2");
    EXPECT_EQ(volumes[2].totalBlocks, 1000u);
    EXPECT_EQ(volumes[2].blockSize, 4096u);
    EXPECT_TRUE(volumes[2].flags & VolumeInfo::flagLocal);

    const auto shown = VolumeCalculator::volumes(volumes);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].name, "Fedora");
    EXPECT_EQ(shown[1].device, "nvme0n1p2");  // internal before external
    EXPECT_EQ(shown[2].name, "My Stick");
}

TEST(LinuxMountedVolumeSourceTests, ServerLeavesOutNetworkOverlayAndBootMounts) {
    std::vector<std::string> mountPoints;
    for (const VolumeInfo& v : readFixture("server")) {
        mountPoints.push_back(v.mountPoint);
    }
    EXPECT_EQ(mountPoints,
              (std::vector<std::string>{"/", "/data", "/scratch", "/tank", "/tank/home"}));
    const auto volumes = VolumeCalculator::volumes(readFixture("server"));
    // Looked up by mount point, because the calculator's order depends on names and on which disks
    // are internal.
    const auto tank = std::find_if(volumes.begin(), volumes.end(),
                                   [](const Volume& v) { return v.mountPoint == "/tank"; });
    ASSERT_NE(tank, volumes.end());
    EXPECT_EQ(tank->device, "");
    // Unknown is kept apart from false, so a volume whose disk cannot be told is not passed off as
    // external.
    EXPECT_FALSE(tank->isInternal.has_value());
    const auto data = std::find_if(volumes.begin(), volumes.end(),
                                   [](const Volume& v) { return v.mountPoint == "/data"; });
    EXPECT_EQ(data->isInternal, true);  // RAID over two SATA disks
}

TEST(LinuxMountedVolumeSourceTests, ContainerShowsOnlyItsRoot) {
    const auto volumes = readFixture("container");
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].mountPoint, "/");
    // The overlay type alone does not rule a volume out; as the root of a container it is kept.
    EXPECT_EQ(volumes[0].fileSystem, "overlay");
    EXPECT_EQ(VolumeCalculator::volumes(volumes)[0].name, "Root (/)");
}

TEST(LinuxMountedVolumeSourceTests, VolumesThatCannotBeMeasuredAreLeftOut) {
    // Answers by path so that one read meets three outcomes: no figures for the stick, figures
    // without blocks for the data volume, and usable ones for the root. Just the root may remain.
    LinuxMountedVolumeSource source(SystemRoot(QUILLMERE_SYSTEM_FIXTURES "/laptop"),
                                    [](const std::string& path) -> std::optional<FileSystemStats> {
                                        if (path.find("Stick") != std::string::npos) {
                                            return std::nullopt;
                                        }
                                        if (path.find("data") != std::string::npos) {
                                            return FileSystemStats{};
                                        }
                                        return FileSystemStats{512, 10, 5, 5, false};
                                    });
    const auto volumes = source.read();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].mountPoint, "/");
}

TEST(LinuxMountedVolumeSourceTests, IdentitiesAreCachedWhileMounted) {
    testing::TempTree tree;
    // The test renames entries, so it works on a copy of the fixture. copy_symlinks keeps links as
    // links; otherwise the copy would follow them and fail on one whose target does not exist.
    std::filesystem::copy(
        QUILLMERE_SYSTEM_FIXTURES "/laptop", tree.root(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    // One source serves the whole test because the cache under test lives in it.
    LinuxMountedVolumeSource source(SystemRoot(tree.root()), someStats);
    EXPECT_EQ(source.read()[0].name, "Fedora");
    // A new lookup would now find another label, so the old name in the next read can come from
    // the cache alone.
    std::filesystem::rename(tree.root() + "/dev/disk/by-label/Fedora",
                            tree.root() + "/dev/disk/by-label/Renamed");
    EXPECT_EQ(source.read()[0].name, "Fedora");
    // Unmounted and mounted again: looked up anew.
    const std::string mountinfo = tree.root() + "/proc/self/mountinfo";
    std::filesystem::copy_file(mountinfo, mountinfo + ".saved");
    // The replacement table has no entry for "/", which makes the root look unmounted for one
    // read.
    tree.write("/proc/self/mountinfo", "28 1 259:2 / /other rw - ext4 /dev/nvme0n1p2 rw\n");
    // The result is not needed, but the read is: it is where the source notices that the root is
    // gone and drops its identity. Without it, the last line would still see "Fedora".
    source.read();
    std::filesystem::rename(mountinfo + ".saved", mountinfo);
    EXPECT_EQ(source.read()[0].name, "Renamed");
}

TEST(LinuxMountedVolumeSourceTests, AnUnreadableOrEmptyMountTableIsAListingFailure) {
    testing::TempTree tree;
    tree.write("/proc/self/mountinfo", "garbage\n\n");
    // Two ways to end up with no mounts: a table that does not exist, and one without a single
    // usable line. Both must throw, since an empty list would look like a computer without
    // volumes.
    for (const std::string& root : {std::string("/nonexistent-root"), tree.root()}) {
        try {
            LinuxMountedVolumeSource(SystemRoot(root), someStats).read();
            FAIL();
        } catch (const MetricError& error) {
            EXPECT_EQ(error.reason(), "Volumes could not be listed");
        }
    }
}

}  // namespace
}  // namespace quillmere
