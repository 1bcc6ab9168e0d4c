/*
 * Checks the path from Linux block devices to disk throughput. LinuxDiskIOSource fills a
 * DiskIOSnapshot with cumulative counters per drive, and DiskIOCalculator turns two snapshots into
 * rates per second, detects a changed set of drives and assigns volumes to drives by media name.
 * The calculator tests use counters made by hand, while the source tests read recorded machine
 * trees or temporary ones with a clock the test sets. The source keeps its list of drives between
 * reads, so several tests depend on the order of reads and on the time between them.
 */
#include <gtest/gtest.h>

#include "Core/MetricError.h"
#include "Platform/RecordingSinks.h"
#include "Providers/DiskIOCalculator.h"
#include "Providers/LinuxDiskIOSource.h"
#include "TempTree.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillmere {
namespace {

// Byte counts come before operation counts, and the media list is last so that most callers can
// leave it out. The name follows from the id: drive 3 is "disk3".
DriveCounters drive(std::uint64_t id, DriveKind kind, std::uint64_t read, std::uint64_t written,
                    std::uint64_t reads = 0, std::uint64_t writes = 0,
                    std::vector<std::string> media = {}) {
    return {id, "disk" + std::to_string(id), kind, std::move(media), read, written, reads, writes};
}

TEST(DriveKindTests, FromInterconnectAndLocation) {
    struct Case {
        std::optional<std::string_view> interconnect, location;
        DriveKind kind;
    };
    // A virtual interconnect, or a "File" or "Virtual" location, makes a disk image even when the
    // other value points to real hardware: a "Virtual Interface" that is "Internal" is still an
    // image. The comparison minds case, so "internal" gives unknown, not builtIn.
    const Case cases[] = {
        {"Virtual Interface", "Internal", DriveKind::diskImage},
        {std::nullopt, "File", DriveKind::diskImage},
        {"USB", "Virtual", DriveKind::diskImage},
        {"PCI-Express", "Internal", DriveKind::builtIn},
        {"USB", "External", DriveKind::external},
        {"SATA", "internal", DriveKind::unknown},
        {std::nullopt, std::nullopt, DriveKind::unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(driveKind(c.interconnect, c.location), c.kind);
    }
    // Images stay out of the totals because their traffic also reaches the drive that holds the
    // image file and would count twice. A drive of unknown kind is still counted.
    EXPECT_FALSE(countsInTotals(DriveKind::diskImage));
    EXPECT_TRUE(countsInTotals(DriveKind::unknown));
    EXPECT_EQ(parseDriveKind("builtIn"), DriveKind::builtIn);
    EXPECT_FALSE(parseDriveKind("BuiltIn").has_value());
}

TEST(DiskIOCalculatorTests, RatesPerDriveAndTotalsWithoutDiskImages) {
    // The snapshots are 2 s apart, so each difference is halved. Drive 1 reads (3000 - 1000) / 2 =
    // 1000 and writes (6000 - 2000) / 2 = 2000 bytes per second.
    const DiskIOSnapshot previous{
        1'000'000'000,
        {drive(1, DriveKind::builtIn, 1000, 2000, 10, 20),
         drive(2, DriveKind::diskImage, 0, 0, 0, 0),
         drive(3, DriveKind::external, 5000, 5000, 50, 50), drive(9, DriveKind::builtIn, 1, 1)}};
    const DiskIOSnapshot current{3'000'000'000,
                                 {drive(1, DriveKind::builtIn, 3000, 6000, 30, 60),
                                  drive(2, DriveKind::diskImage, 4000, 4000, 40, 40),
                                  drive(3, DriveKind::external, 1000, 5200, 10, 52),
                                  drive(4, DriveKind::builtIn, 100, 100)}};
    const DiskIORates rates = DiskIOCalculator::rates(previous, current);
    ASSERT_EQ(rates.drives.size(), 3u);  // drive 4 is new, drive 9 is gone
    EXPECT_DOUBLE_EQ(rates.drives[0].readPerSecond, 1000);
    EXPECT_DOUBLE_EQ(rates.drives[0].writePerSecond, 2000);
    EXPECT_DOUBLE_EQ(rates.drives[1].readPerSecond, 2000);  // the image keeps its own rate
    EXPECT_DOUBLE_EQ(rates.drives[2].readPerSecond, 0);     // counter went backwards
    EXPECT_DOUBLE_EQ(rates.drives[2].writePerSecond, 100);
    // The totals leave out the image's 2000. Written bytes are 2000 + 100 = 2100, and write
    // operations are (60 - 20) / 2 + (52 - 50) / 2 = 21. Drive 3's read counters went back, so
    // they add 0 instead of a huge unsigned difference.
    EXPECT_DOUBLE_EQ(rates.readPerSecond, 1000);
    EXPECT_DOUBLE_EQ(rates.writePerSecond, 2100);
    EXPECT_DOUBLE_EQ(rates.readsPerSecond, 10);
    EXPECT_DOUBLE_EQ(rates.writesPerSecond, 21);
    // The calculator leaves the volume names empty; they are matched separately by volumesByDrive.
    EXPECT_TRUE(rates.drives[0].volumes.empty());
}

// Equal timestamps would mean dividing by zero, so they are refused with an error. One nanosecond
// is enough: 1 byte in 1 ns gives 1e9 bytes per second.
TEST(DiskIOCalculatorTests, TimestampsMustAdvance) {
    const DiskIOSnapshot a{5, {drive(1, DriveKind::builtIn, 0, 0)}};
    DiskIOSnapshot b{5, {drive(1, DriveKind::builtIn, 1, 0)}};
    EXPECT_THROW(DiskIOCalculator::rates(a, b), MetricError);
    b.timestamp = 6;
    EXPECT_DOUBLE_EQ(DiskIOCalculator::rates(a, b).drives[0].readPerSecond, 1e9);
}

// This comparison tells whether the volumes could now belong to other drives. Order, name and
// counters therefore do not matter, but a new partition on a known drive does, as does a different
// id.
TEST(DiskIOCalculatorTests, DrivesChangedLooksAtIdsAndMedia) {
    const auto a = drive(1, DriveKind::builtIn, 0, 0, 0, 0, {"sda", "sda1"});
    const auto b = drive(2, DriveKind::external, 0, 0, 0, 0, {"sdb"});
    auto aGrown = a;
    aGrown.media.push_back("sda2");
    auto aRenamed = a;
    aRenamed.name = "other";
    aRenamed.bytesRead = 99;
    EXPECT_FALSE(DiskIOCalculator::drivesChanged({a, b}, {b, a}));
    EXPECT_FALSE(DiskIOCalculator::drivesChanged({a}, {aRenamed}));
    EXPECT_TRUE(DiskIOCalculator::drivesChanged({a}, {aGrown}));
    EXPECT_TRUE(DiskIOCalculator::drivesChanged({a}, {a, b}));
    EXPECT_TRUE(DiskIOCalculator::drivesChanged({a}, {b}));
}

TEST(DiskIOCalculatorTests, VolumesByDriveMatchesMediaNames) {
    const auto drives = std::vector<DriveCounters>{
        drive(1, DriveKind::builtIn, 0, 0, 0, 0, {"nvme0n1", "nvme0n1p2", "dm-0"}),
        drive(2, DriveKind::external, 0, 0, 0, 0, {"sda", "sda1"})};
    // Volumes are matched by exact media name, so a device-mapper volume on dm-0 belongs to the
    // drive that lists dm-0 among its media.
    Volume root{"Fedora", "/", "dm-0"};
    Volume stick{"Stick", "/media/s", "sda1"};
    Volume data{"Data", "/data", "nvme0n1p2"};
    Volume overlay{"Root (/)", "/x", ""};
    Volume stray{"Stray", "/y", "sdz1"};
    const auto map = DiskIOCalculator::volumesByDrive(drives, {root, stick, overlay, data, stray});
    ASSERT_EQ(map.size(), 2u);
    // Names keep the order of the volume list, not that of the media. The overlay has no device
    // and sdz1 is on no drive, so both are dropped without creating an entry.
    EXPECT_EQ(map.at(1), (std::vector<std::string>{"Fedora", "Data"}));
    EXPECT_EQ(map.at(2), (std::vector<std::string>{"Stick"}));
}

// The clock reads through the pointer at each call, so a test moves time by assigning to its
// variable. That variable must outlive the source.
LinuxDiskIOSource fixtureSource(const char* machine, std::uint64_t* now) {
    return LinuxDiskIOSource(SystemRoot(std::string(QUILLMERE_SYSTEM_FIXTURES "/") + machine),
                             [now] { return *now; });
}

TEST(LinuxDiskIOSourceTests, LaptopDrivesKindsMediaAndCounters) {
    std::uint64_t now = 77;
    auto source = fixtureSource("laptop", &now);
    DiskIOSnapshot snapshot;
    source.read(snapshot);
    EXPECT_EQ(snapshot.timestamp, 77u);
    ASSERT_EQ(snapshot.drives.size(),
              3u);  // sdb's line is cut; empty loop1 and virtual devices are no drives
    const DriveCounters& image = snapshot.drives[0];
    EXPECT_EQ(image.name, "loop0");
    EXPECT_EQ(image.kind, DriveKind::diskImage);
    // The device number is packed with the major number in the upper 32 bits and the minor in the
    // lower: loop0 is 7:0.
    EXPECT_EQ(image.id, (7ull << 32) | 0u);  // no diskseq: device number
    const DriveCounters& nvme = snapshot.drives[1];
    EXPECT_EQ(nvme.name, "nvme0n1");
    EXPECT_EQ(nvme.id, 1u);
    EXPECT_EQ(nvme.kind, DriveKind::builtIn);
    // The media hold the disk, its partitions and the mapped device on top of them, so that a
    // volume on dm-0 can be traced to this drive.
    EXPECT_EQ(nvme.media,
              (std::vector<std::string>{"nvme0n1", "nvme0n1p1", "nvme0n1p2", "nvme0n1p3", "dm-0"}));
    // Linux counts diskstats sectors in units of 512 bytes whatever the drive's real sector size,
    // so 20000 sectors are 10,240,000 bytes.
    EXPECT_EQ(nvme.bytesRead, 20000u * 512);
    EXPECT_EQ(nvme.bytesWritten, 40000u * 512);
    EXPECT_EQ(nvme.reads, 1000u);
    EXPECT_EQ(nvme.writes, 2000u);
    const DriveCounters& stick = snapshot.drives[2];
    EXPECT_EQ(stick.kind, DriveKind::external);
    EXPECT_EQ(stick.media, (std::vector<std::string>{"sda", "sda1"}));
}

TEST(LinuxDiskIOSourceTests, ServerRaidMembersAndContainerHostDisk) {
    std::uint64_t now = 1;
    auto server = fixtureSource("server", &now);
    DiskIOSnapshot snapshot;
    server.read(snapshot);
    std::vector<std::string> names;
    for (const auto& d : snapshot.drives) {
        names.push_back(d.name);
        EXPECT_EQ(d.kind, DriveKind::builtIn);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"nvme0n1", "nvme1n1", "sda", "sdb"}));
    // The RAID array is no drive of its own but a medium of its member. Listing it as a drive too
    // would count its traffic twice.
    EXPECT_EQ(snapshot.drives[2].media, (std::vector<std::string>{"sda", "sda1", "md127"}));

    auto container = fixtureSource("container", &now);
    // The snapshot still holds the server's four drives here; the read must replace them, not
    // append to them.
    container.read(snapshot);
    ASSERT_EQ(snapshot.drives.size(), 1u);
    EXPECT_EQ(snapshot.drives[0].name, "vda");
    EXPECT_EQ(snapshot.drives[0].id, 9u);
}

TEST(LinuxDiskIOSourceTests, RescansAfterAMinuteOrAnUnreadableDrive) {
    LogCapture log;
    // Scans are counted by the log line each one writes, so the "Found " prefix is part of what
    // this test relies on.
    const auto scans = [&] {
        int count = 0;
        for (const auto& line : log.messages("disk")) {
            count += line.rfind("Found ", 0) == 0 ? 1 : 0;
        }
        return count;
    };
    std::uint64_t now = 0;
    DiskIOSnapshot snapshot;
    auto container = fixtureSource("container", &now);
    container.read(snapshot);
    // One nanosecond short of a minute the list of drives is reused; at exactly 60 s it is built
    // again.
    now = 59'999'999'999;
    container.read(snapshot);
    EXPECT_EQ(scans(), 1);
    now = 60'000'000'000;
    container.read(snapshot);
    EXPECT_EQ(scans(), 2);
    EXPECT_TRUE(log.contains(LogLevel::debug, "Found 1 block storage drivers"));

    // The clock stands still from here on, so the second scan can only come from the unreadable
    // drive and not from the elapsed minute.
    log.clear();
    auto laptop = fixtureSource("laptop", &now);
    laptop.read(snapshot);
    laptop.read(snapshot);  // sdb could not be read: scan again
    EXPECT_EQ(scans(), 2);
}

TEST(LinuxDiskIOSourceTests, NoDrivesIsUnavailable) {
    testing::TempTree tree;
    tree.directory("/sys/block");
    std::uint64_t now = 0;
    LinuxDiskIOSource source(SystemRoot(tree.root()), [&] { return now; });
    DiskIOSnapshot snapshot;
    try {
        source.read(snapshot);
        FAIL();
    } catch (const MetricError& error) {
        EXPECT_EQ(error.reason(), "No storage devices found");
    }
}

// Every disk's counters are in /proc/diskstats: without it, or with none of
// the disks in it, there is no throughput to show, not 0 B/s.
TEST(LinuxDiskIOSourceTests, StatsWithoutAnyDiskAreUnavailable) {
    struct Case {
        const char* name;
        std::optional<std::string> diskstats;  // none: the file is gone
        const char* reason;
    };
    const Case cases[] = {
        {"file gone", std::nullopt, "/proc/diskstats could not be read"},
        {"unreadable (a directory)", std::string(), "/proc/diskstats could not be read"},
        {"no disk listed", std::string("   7       0 loop0 1 0 8 0 0 0 0 0 0 0 0\n"),
         "No storage devices found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempTree tree(QUILLMERE_SYSTEM_FIXTURES "/container");
        std::uint64_t now = 0;
        LinuxDiskIOSource source(SystemRoot(tree.root()), [&] { return now; });
        DiskIOSnapshot snapshot;
        // The first read must succeed, so that the drive is already known when its counters go
        // away. The failure then comes from the statistics and not from the search for drives.
        source.read(snapshot);
        EXPECT_EQ(snapshot.drives.size(), 1u);
        std::filesystem::remove(tree.root() + "/proc/diskstats");
        // An empty text stands for the unreadable case: a directory takes the file's place, which
        // can be opened by path but not read as text.
        if (c.diskstats && c.diskstats->empty()) {
            tree.directory("/proc/diskstats");
        } else if (c.diskstats) {
            tree.write("/proc/diskstats", *c.diskstats);
        }
        // Just 1 ns later, so the minute's rescan is not due.
        now = 1;
        try {
            source.read(snapshot);
            FAIL() << "read succeeded with " << snapshot.drives.size() << " drives";
        } catch (const MetricError& error) {
            EXPECT_TRUE(error.isUnavailable());
            EXPECT_EQ(error.reason(), c.reason);
        }
    }
}

}  // namespace
}  // namespace quillmere
