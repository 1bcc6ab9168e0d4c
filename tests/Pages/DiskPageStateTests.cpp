/*
 * Checks how DiskPageState turns a disk sample into the texts, rows and statuses of the disk page.
 * Most tests build volumes or drives with the small helpers, wrap them in a state through stateOf
 * and read back the summary, heroes, key figures or rows. Expected sizes and rates go through the
 * same DisplayValue formatters as the page's texts, so these tests pin which figure is shown
 * rather than how it is spelled. Process ranking, format names and operation counts are static
 * functions and are tested without a state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/DiskPageState.h"

namespace quillmere {
namespace {

// The text expected wherever a figure is unknown; comparing against it tells a missing value from
// a real zero.
const std::string dash(DisplayValue::placeholderText);

// Decimal scale is part of the expectation: a page that counted in binary units would give other
// texts.
std::string bytes(double value) {
    return DisplayValue::fromBytes(value, ByteScale::decimal).text();
}

std::string rate(double value) {
    return DisplayValue::fromByteRate(value, ByteScale::decimal).text();
}

// A volume without blocks kept back for root: free and available are one.
Volume volume(std::string name, std::string mount, std::uint64_t total, std::uint64_t free,
              bool startup = false) {
    // Describes an internal, writable ext4 volume; tests that need another kind, format or free
    // count overwrite the fields afterwards.
    Volume v;
    v.name = std::move(name);
    v.mountPoint = std::move(mount);
    v.fileSystem = "ext4";
    v.isStartup = startup;
    v.isInternal = true;
    v.totalBytes = total;
    v.availableBytes = free;
    v.freeBytes = free;
    return v;
}

DriveRate drive(std::uint64_t id, std::string name, DriveKind kind,
                std::vector<std::string> volumes = {}, double read = 0, double write = 0) {
    return {id, std::move(name), kind, std::move(volumes), read, write};
}

// Fills only the disk feed. The separate available feed stays without a sample, so a test that
// expects important-capacity figures must set it itself.
DiskPageState stateOf(std::optional<DiskSample> sample, std::optional<std::string> reason = {}) {
    DiskPageState state;
    state.disk.sample = std::move(sample);
    state.disk.unavailableReason = std::move(reason);
    return state;
}

// The shared healthy case: a startup volume with 40 percent free and a second volume with 4
// percent free. Tests copy it and damage one part at a time.
DiskSample laptopSample() {
    DiskSample sample;
    DiskIORates io;
    io.readPerSecond = 12'400'000;
    io.writePerSecond = 3'100'000;
    io.readsPerSecond = 210.4;
    io.writesPerSecond = 55.5;
    sample.io = io;
    sample.volumes = {volume("Fedora", "/", 1'000'000'000'000, 400'000'000'000, true),
                      volume("Home", "/home", 500'000'000'000, 20'000'000'000)};
    return sample;
}

TEST(DiskPageStateTests, WithoutASampleEverythingIsAPlaceholderAndTheReasonTravels) {
    const auto state = stateOf(std::nullopt, "Disk statistics are unavailable.");
    const auto summary = state.summary();
    EXPECT_EQ(summary.title, "Disk");
    EXPECT_EQ(summary.hero.text(), dash);
    EXPECT_FALSE(summary.caption);
    EXPECT_FALSE(summary.status);
    EXPECT_FALSE(summary.statusText);
    EXPECT_EQ(summary.unavailableReason, "Disk statistics are unavailable.");
    // The order Read, Write, Used, Capacity matters, since later tests pick stats[0] and stats[2]
    // by position.
    const std::vector<StatPair> stats = {
        {"Read", dash}, {"Write", dash}, {"Used", dash}, {"Capacity", dash}};
    EXPECT_EQ(summary.stats, stats);
    for (const auto& hero : state.heroes()) {
        EXPECT_EQ(hero.value.text(), dash) << *hero.label;
    }
    for (const auto& kpi : state.kpis()) {
        EXPECT_EQ(kpi.value, dash) << kpi.label;
    }
    EXPECT_TRUE(state.volumeRows().empty());
    EXPECT_TRUE(state.driveRows().empty());
    // No sample gives no image summary at all, as opposed to one that counts zero images.
    EXPECT_FALSE(state.diskImages());
}

TEST(DiskPageStateTests, ALaptopSampleFillsSummaryHeroesAndKeyFigures) {
    const auto state = stateOf(laptopSample());
    const auto summary = state.summary();
    EXPECT_EQ(summary.hero.text(), bytes(400e9));
    EXPECT_EQ(summary.caption, "free of " + bytes(1e12));
    // Home has 20 of 500 GB free, which is 4 percent and would count as almost full on its own.
    // The summary stays without a status because it follows the startup volume only.
    EXPECT_FALSE(summary.status);
    // Used is 0.6 because 400 of 1000 GB are free on Fedora; Home is not added to either figure.
    const std::vector<StatPair> stats = {
        {"Read", rate(12.4e6)},
        {"Write", rate(3.1e6)},
        {"Used", DisplayValue::fromFraction(0.6f).text()},
        {"Capacity", bytes(1e12)}};
    EXPECT_EQ(summary.stats, stats);

    const auto heroes = state.heroes();
    ASSERT_EQ(heroes.size(), 3u);
    EXPECT_EQ(heroes[0].label, "Read");
    EXPECT_EQ(heroes[1].label, "Write");
    EXPECT_EQ(heroes[1].value.text(), rate(3.1e6));
    EXPECT_EQ(heroes[2].label, "Free");
    EXPECT_EQ(heroes[2].caption, "of " + bytes(1e12) + " on Fedora");

    const auto kpis = state.kpis();
    ASSERT_EQ(kpis.size(), 3u);
    EXPECT_EQ(kpis[0].label, "Read Operations");
    EXPECT_EQ(kpis[0].value, "210/s");
    // 55.5 operations per second round up to 56, while 210.4 above rounds down to 210.
    EXPECT_EQ(kpis[1].value, "56/s");
    EXPECT_EQ(kpis[2].label, "Used");
}

TEST(DiskPageStateTests, PartialSamplesDegradeOnlyTheMissingFigures) {
    struct Case {
        const char* label;
        DiskSample sample;
        bool ratesShown;
        bool freeShown;
        std::string used;
    };
    // Each variant breaks one thing in its own copy: the I/O rates, the startup flag, or the
    // startup capacity. The other figures must survive.
    DiskSample noIO = laptopSample();
    noIO.io.reset();
    noIO.ioUnavailableReason = "No block devices.";
    DiskSample noStartup = laptopSample();
    // The mount point stays "/", so this also shows that the startup volume is found by its flag
    // and not by its path.
    noStartup.volumes[0].isStartup = false;
    DiskSample emptyStartup = laptopSample();
    // The free count stays at 400 GB. It can still be shown, but a used share of a zero capacity
    // has no value and becomes the dash.
    emptyStartup.volumes[0].totalBytes = 0;
    const Case cases[] = {
        {"without I/O", noIO, false, true, DisplayValue::fromFraction(0.6f).text()},
        {"without startup volume", noStartup, true, false, dash},
        {"startup volume of no capacity", emptyStartup, true, true, dash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto state = stateOf(c.sample);
        const auto heroes = state.heroes();
        EXPECT_EQ(heroes[0].value.text() != dash, c.ratesShown);
        EXPECT_EQ(state.kpis()[0].value != dash, c.ratesShown);
        EXPECT_EQ(state.summary().stats[0].value != dash, c.ratesShown);
        EXPECT_EQ(heroes[2].value.text() != dash, c.freeShown);
        EXPECT_EQ(state.summary().hero.text() != dash, c.freeShown);
        EXPECT_EQ(state.kpis()[2].value, c.used);
        EXPECT_EQ(state.summary().stats[2].value, c.used);
        EXPECT_FALSE(state.summary().status);
        // Rows do not depend on I/O or on a startup volume, so both volumes are listed in every
        // case.
        EXPECT_EQ(state.volumeRows().size(), 2u);
    }
    // A zero capacity is known and gets spelled out, whereas without a startup volume there is no
    // caption.
    EXPECT_EQ(stateOf(emptyStartup).summary().caption, "free of " + bytes(0));
    EXPECT_FALSE(stateOf(noStartup).summary().caption);
    EXPECT_FALSE(stateOf(noStartup).heroes()[2].caption);
}

TEST(DiskPageStateTests, SpaceStatusFollowsTheFreeRatioOfThePlainFreeBytes) {
    struct Case {
        std::uint64_t total;
        std::uint64_t free;
        std::optional<StatusLevel> status;
        std::optional<std::string> text;
    };
    // The limits are exclusive: below 5 percent free is high, below 10 percent is elevated. So 49
    // of 1000 is high, 50 is already elevated, 99 still is, and 100 has no status. A zero capacity
    // has no ratio and so no status either.
    const Case cases[] = {
        {1000, 49, StatusLevel::high, "Almost Full"},
        {1000, 50, StatusLevel::elevated, "Low on Space"},
        {1000, 99, StatusLevel::elevated, "Low on Space"},
        {1000, 100, std::nullopt, std::nullopt},
        {1000, 0, StatusLevel::high, "Almost Full"},
        {1000, 5000, std::nullopt, std::nullopt},  // more free than capacity
        {0, 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.free) + " of " + std::to_string(c.total));
        DiskSample sample;
        sample.volumes = {volume("Root", "/", c.total, c.free, true)};
        const auto state = stateOf(sample);
        EXPECT_EQ(state.summary().status, c.status);
        EXPECT_EQ(state.summary().statusText, c.text);
        // The row must agree with the summary, so both have to apply the same limits.
        EXPECT_EQ(state.volumeRows()[0].status, c.status);
    }
}

TEST(DiskPageStateTests, VolumeRowsDescribeEachVolumeInSampleOrder) {
    DiskSample sample;
    Volume root = volume("Fedora", "/", 1'000'000'000'000, 30'000'000'000, true);
    root.fileSystem = "btrfs";
    // More free than total: in unsigned arithmetic 100 minus 500 would wrap to a huge number, so
    // used has to stop at zero.
    Volume overfull = volume("Scratch", "/scratch", 100, 500);
    Volume usb = volume("USB Stick", "/run/media/usb", 64'000'000'000, 60'000'000'000);
    usb.isInternal = false;
    usb.fileSystem = "exfat";
    usb.isReadOnly = true;
    Volume share = volume("share", "/mnt/share", 0, 0);
    // An empty isInternal means the location is not known, which is different from external and
    // yields the kind Other.
    share.isInternal.reset();
    share.fileSystem = "smbfs";
    sample.volumes = {root, overfull, usb, share};
    DiskPageState state = stateOf(sample);
    // Two entries share one mount point to show that the first wins: the row below expects 45 GB
    // available, not 1 byte. The other volumes have no entry.
    state.available.sample = ImportantCapacitySample{{{"/", 45'000'000'000}, {"/", 1}}};

    const auto rows = state.volumeRows();
    ASSERT_EQ(rows.size(), 4u);
    // Compares the whole row at once. Free and available are separate columns, 30 GB from the
    // volume and 45 GB from the capacity sample. The status comes from 30 of 1000 GB free, which
    // is 3 percent.
    EXPECT_EQ(rows[0],
              (DiskPageState::VolumeRow{"/", "Fedora", "System", "BTRFS", 0.97f,
                                        DisplayValue::fromFraction(0.97f).text(), bytes(970e9),
                                        bytes(30e9), bytes(45e9), bytes(1e12), StatusLevel::high}));
    EXPECT_EQ(rows[1].used, bytes(0));
    EXPECT_EQ(rows[1].usedFraction, 0.0f);
    // Without a matching capacity entry the column shows the dash and does not fall back to the
    // free bytes.
    EXPECT_EQ(rows[1].available, dash);
    EXPECT_EQ(rows[2].kind, "External, Read-Only");
    EXPECT_EQ(rows[2].format, "ExFAT");
    EXPECT_EQ(rows[3].kind, "Other");
    EXPECT_EQ(rows[3].format, "SMBFS");
    // A capacity of zero leaves the fraction empty, in contrast to the overfull volume above,
    // whose fraction is a real zero.
    EXPECT_FALSE(rows[3].usedFraction);
    EXPECT_EQ(rows[3].usedPercent, dash);
    EXPECT_FALSE(rows[3].status);
}

// The Overview tile, the key figures and the Volume List give the figures
// of df -B1 /, whose file system keeps most of its free blocks back for root.
TEST(DiskPageStateTests, UsedFiguresMatchDf) {
    Volume root = volume("Root (/)", "/", 270553174016, 64024711168, true);
    // Used is total minus freeBytes, here 38720569344. The share divides that by used plus
    // available, 102745280512, giving 37.7 percent, shown as 38. Dividing by the full capacity
    // would give about 14 percent.
    root.freeBytes = 270553174016 - 38720569344;
    DiskSample sample;
    sample.volumes = {root};
    const auto state = stateOf(sample);
    const std::string percent = DisplayValue::fromFraction(0.38f).text();
    ASSERT_EQ(state.summary().stats.size(), 4u);
    EXPECT_EQ(state.summary().stats[2].value, percent);
    EXPECT_EQ(state.summary().hero.text(), bytes(64024711168.0));
    EXPECT_FALSE(state.summary().status);
    EXPECT_EQ(state.kpis()[2].value, percent);
    const auto row = state.volumeRows().at(0);
    EXPECT_EQ(row.usedPercent, percent);
    EXPECT_EQ(row.used, bytes(38720569344.0));
    // The free column shows the blocks available to ordinary users, not the larger freeBytes.
    EXPECT_EQ(row.free, bytes(64024711168.0));
    EXPECT_EQ(row.capacity, bytes(270553174016.0));
}

// df rounds its Use% up to a whole percent; the page does too, so both
// read the same, and an exact share stays as it is.
TEST(DiskPageStateTests, UsedPercentRoundsUpAsDfDoes) {
    struct Case {
        std::uint64_t used;
        std::uint64_t available;
        float shown;
    };
    // The ceiling applies to any fraction of a percent: 57.01 becomes 58 and 0.1 becomes 1, while
    // 0 stays 0. The 38 of 100 case would show 39 if floating-point error pushed the product above
    // 38 before rounding.
    const Case cases[] = {
        {58574475264, 44170805248, 0.58f},  // 57.01 %
        {38, 62, 0.38f},                    // exactly 38 %
        {0, 100, 0.0f},
        {1, 999, 0.01f},  // 0.1 %: something is used
        {100, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.used) + " used, " + std::to_string(c.available));
        // The total is the sum of both parts and the helper keeps nothing back, so total minus
        // free gives c.used again.
        Volume root = volume("Root (/)", "/", c.used + c.available, c.available, true);
        DiskSample sample;
        sample.volumes = {root};
        const auto state = stateOf(sample);
        const std::string expected = DisplayValue::fromFraction(c.shown).text();
        EXPECT_EQ(state.volumeRows().at(0).usedPercent, expected);
        EXPECT_EQ(state.summary().stats[2].value, expected);
    }
}

TEST(DiskPageStateTests, VolumeKindsAndFormatNames) {
    struct KindCase {
        bool startup;
        std::optional<bool> internal;
        bool readOnly;
        const char* kind;
    };
    // The startup flag outranks the location: a startup volume on an external drive is still
    // System. Read-only is appended to whatever kind was chosen.
    const KindCase kinds[] = {
        {true, true, false, "System"},
        {true, false, true, "System, Read-Only"},
        {false, true, true, "Internal, Read-Only"},
        {false, false, false, "External"},
        {false, std::nullopt, false, "Other"},
    };
    for (const KindCase& c : kinds) {
        SCOPED_TRACE(c.kind);
        Volume v = volume("V", "/v", 10, 5, c.startup);
        v.isInternal = c.internal;
        v.isReadOnly = c.readOnly;
        DiskSample sample;
        sample.volumes = {v};
        EXPECT_EQ(stateOf(sample).volumeRows()[0].kind, c.kind);
    }
    // A few types have a spelling of their own, such as ExFAT; the rest are upper-cased whole,
    // including any prefix before a dot. An empty type stays empty.
    const std::pair<const char*, const char*> names[] = {
        {"apfs", "APFS"},
        {"APFS", "APFS"},
        {"hfs", "Mac OS Extended"},
        {"exfat", "ExFAT"},
        {"msdos", "MS-DOS (FAT)"},
        {"ntfs", "NTFS"},
        {"ext4", "EXT4"},
        {"fuse.sshfs", "FUSE.SSHFS"},
        {"", ""},
        // A FUSE driver may name its type in any script: Unicode upper-casing,
        // full mappings included, the same in every language.
        {"fuse.straße", "FUSE.STRASSE"},
        {"fuse.éfs", "FUSE.ÉFS"},
        {"ﬁfs", "FIFS"},
    };
    for (const auto& [type, shown] : names) {
        EXPECT_EQ(DiskPageState::formatName(type), shown) << type;
    }
}

TEST(DiskPageStateTests, DrivesAreRankedByKindThenByDeviceNameAsRead) {
    DiskSample sample = laptopSample();
    // The list is out of order on purpose. Built-in drives come first, then external, then unknown
    // ones, and digits in names compare as numbers, so nvme2n1 precedes nvme10n1. Disk images and
    // the built-in drive without a device name get no row.
    sample.io->drives = {
        drive(1, "sdb", DriveKind::external, {}, 100, 0),
        drive(2, "nvme10n1", DriveKind::builtIn, {"Data"}),
        drive(3, "nvme2n1", DriveKind::builtIn, {"Fedora", "Home"}, 5e6, 1e6),
        drive(4, "loop0", DriveKind::diskImage, {"Snap"}, 1000, 10),
        drive(5, "", DriveKind::builtIn, {"Nameless"}),
        drive(6, "", DriveKind::diskImage, {}, 500, 20),
        drive(7, "zram0", DriveKind::unknown),
        drive(8, "sda", DriveKind::builtIn),
    };
    const auto rows = stateOf(sample).driveRows();
    std::vector<std::string> devices;
    for (const auto& row : rows) {
        devices.push_back(row.device);
    }
    EXPECT_EQ(devices,
              (std::vector<std::string>{"nvme2n1", "nvme10n1", "sda", "sdb", "zram0"}));
    // The name joins the drive's volumes; the drives without volumes below get a name made from
    // their kind instead.
    EXPECT_EQ(rows[0], (DiskPageState::DriveRow{3, "Fedora, Home", "nvme2n1", "Built-in",
                                                rate(5e6), rate(1e6)}));
    EXPECT_EQ(rows[2].name, "Built-in Drive");
    EXPECT_EQ(rows[3].name, "External Drive");
    EXPECT_EQ(rows[3].kind, "External");
    EXPECT_EQ(rows[4].name, "Drive");
    EXPECT_EQ(rows[4].kind, "Other");

    // Images are summed up rather than listed: 1000 and 500 read, 10 and 20 written. The image
    // without a device name counts here too.
    EXPECT_EQ(stateOf(sample).diskImages(),
              (DiskPageState::DiskImageSummary{2, rate(1500), rate(30)}));
    // Keeps the first three drives, none of which is an image, so the summary disappears instead
    // of showing a count of zero.
    sample.io->drives.resize(3);
    EXPECT_FALSE(stateOf(sample).diskImages());
}

TEST(DiskPageStateTests, TopDiskProcessesAreTheBusiestWithTrafficOnly) {
    // Only the fields that the ranking cases vary are set, and the pid also serves as part of the
    // id.
    auto row = [](std::int32_t pid, std::optional<double> read, std::optional<double> write) {
        ProcessesPageState::Row r;
        r.id = {pid, 1};
        r.pid = pid;
        r.diskRead = read;
        r.diskWrite = write;
        return r;
    };
    struct Case {
        const char* label;
        std::vector<ProcessesPageState::Row> rows;
        int limit;
        std::vector<std::int32_t> pids;
    };
    // Rows rank by read plus write, highest first, with the lower pid winning a tie: 120 with 2 +
    // 3 precedes 300 with 5 + 0. Cutting must follow sorting, otherwise pid 7, last in the input,
    // would be lost. Rows with no traffic are dropped even when there is room for them.
    const Case cases[] = {
        {"equal totals by pid, silent rows left out",
         {row(300, 5, 0), row(200, 0, 0), row(120, 2, 3)},
         5,
         {120, 300}},
        {"cut to the limit after sorting",
         {row(1, 1, 0), row(2, 2, 0), row(3, 3, 0), row(4, 4, 0), row(5, 5, 0), row(6, 6, 0),
          row(7, 0, 7)},
         5,
         {7, 6, 5, 4, 3}},
        {"a limit of zero", {row(1, 1, 0)}, 0, {}},
        {"a negative limit is none", {row(1, 1, 0)}, -3, {}},
        {"nothing busy", {row(1, 0, 0)}, 5, {}},
        {"unread counters rank nowhere, not even last",
         {row(1, std::nullopt, std::nullopt), row(2, 0, 9)},
         5,
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::int32_t> pids;
        for (const auto& r : DiskPageState::topDiskProcesses(c.rows, c.limit)) {
            pids.push_back(r.pid);
        }
        EXPECT_EQ(pids, c.pids);
    }
}

TEST(DiskPageStateTests, OperationsText) {
    // Halves round up, so 12.5 gives 13. Huge rates stop at one billion, which keeps the
    // whole-number text bounded. Negative, NaN, infinite and missing values all become the dash,
    // while zero is a valid reading.
    const std::pair<std::optional<double>, std::string> cases[] = {
        {12.5, "13/s"},
        {12.4, "12/s"},
        {0, "0/s"},
        {2.5e9, "1000000000/s"},
        {-1, dash},
        {std::numeric_limits<double>::quiet_NaN(), dash},
        {std::numeric_limits<double>::infinity(), dash},
        {std::nullopt, dash},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(DiskPageState::operationsText(value), text)
            << (value ? std::to_string(*value) : "none");
    }
}

}  // namespace
}  // namespace quillmere
