/*
 * Supplies the disk pages' test data: two machines, a process listing and a chart. The small
 * helpers fill one volume or one process row, and the public functions put these together into the
 * states that a page takes. The figures agree with each other, and the tests lean on their values
 * and order, so a change here can move an expectation elsewhere. The states and the listing are
 * built anew on each call, while the chart's samples are kept and shared between calls.
 */
#include "tests/PagesViews/DiskPageFixtures.h"

#include <cmath>

#include "Core/MetricRingBuffer.h"

namespace quillmere::fixtures {

namespace {

// In nanoseconds, the unit of the chart's timestamps.
constexpr std::uint64_t second = 1'000'000'000;

Volume volume(std::string name, std::string mount, std::string fileSystem, bool startup,
              std::optional<bool> internal, std::uint64_t total, std::uint64_t available,
              std::uint64_t reservedForRoot = 0) {
    Volume v;
    v.name = std::move(name);
    v.mountPoint = std::move(mount);
    v.fileSystem = std::move(fileSystem);
    v.isStartup = startup;
    v.isInternal = internal;
    v.totalBytes = total;
    v.availableBytes = available;
    // Free includes the blocks kept for root, so it is never below available: Home has 412 GB
    // available and 50 GB reserved, which makes 462 GB free.
    v.freeBytes = available + reservedForRoot;
    return v;
}

ProcessesPageState::Row process(std::int32_t pid, std::string name, double read, double write) {
    ProcessesPageState::Row row;
    // The second part of the id is the same for every row, so the pids must differ to keep the
    // rows apart.
    row.id = {pid, 1};
    row.pid = pid;
    row.name = std::move(name);
    row.diskRead = read;
    row.diskWrite = write;
    return row;
}

}  // namespace

DiskPageState laptopDisk() {
    DiskSample sample;
    DiskIORates io;
    // The totals are the sums of the two real drives, 48.1 + 0.5 and 12.2 + 0.1 MB a second. The
    // disk image's 2.4 MB is left out.
    io.readPerSecond = 48'600'000;
    io.writePerSecond = 12'300'000;
    io.readsPerSecond = 1284.2;
    io.writesPerSecond = 311.6;
    io.drives = {
        {1, "nvme0n1", DriveKind::builtIn, {"Fedora", "Home"}, 48'100'000, 12'200'000},
        {2, "sda", DriveKind::external, {"Backup"}, 500'000, 100'000},
        {3, "loop4", DriveKind::diskImage, {}, 2'400'000, 0},
    };
    sample.io = io;
    sample.volumes = {
        volume("Fedora", "/", "btrfs", true, true, 512'000'000'000, 21'400'000'000),
        volume("Home", "/home", "ext4", false, true, 1'000'000'000'000, 412'000'000'000,
               50'000'000'000),
        volume("Backup", "/run/media/backup", "exfat", false, false, 2'000'000'000'000,
               1'150'000'000'000),
    };
    // Index 2 is Backup, so this line depends on the order above.
    sample.volumes[2].isReadOnly = true;
    DiskPageState state;
    state.disk.sample = sample;
    // Backup has no entry here, so one volume of the three goes without this figure.
    state.available.sample =
        ImportantCapacitySample{{{"/", 29'800'000'000}, {"/home", 430'500'000'000}}};
    return state;
}

DiskPageState virtualMachineDisk() {
    DiskSample sample;
    DiskIORates io;
    io.readPerSecond = 0;
    io.writePerSecond = 41'000;
    io.readsPerSecond = 0;
    io.writesPerSecond = 6;
    io.drives = {{1, "vda", DriveKind::unknown, {}, 0, 41'000}};
    sample.io = io;
    sample.volumes = {volume("vda1", "/", "ext4", true, std::nullopt, 41'000'000'000,
                             27'300'000'000, 2'050'000'000)};
    DiskPageState state;
    state.disk.sample = sample;
    return state;
}

ProcessesPageState busyProcesses() {
    ProcessesPageState state;
    state.isLoaded = true;
    // The order is not by rate, and one idle row stands between busy ones, so a page has to sort
    // and filter. Tests cut the list from the end, which makes the order matter.
    state.rows = {
        process(2210, "Firefox", 18'400'000, 2'100'000),
        process(981, "tracker-miner-fs-3", 9'800'000, 300'000),
        process(3120, "Visual Studio Code", 1'200'000, 4'400'000),
        process(1402, "dnf", 0, 3'900'000),
        process(77, "systemd-journald", 0, 410'000),
        process(5, "idle", 0, 0),
        process(6100, "rsync", 120'000, 80'000),
    };
    return state;
}

ChartSpec diskChart(Theme::ChartPalette palette) {
    // Static, so the samples are made once; without the flag a second call would append the same
    // times again.
    static MetricRingBuffer read{300};
    static MetricRingBuffer write{300};
    static bool filled = false;
    if (!filled) {
        for (int i = 0; i <= 140; ++i) {
            const double x = i / 7.0;
            // 141 samples, two seconds apart, cover 280 seconds.
            const auto at = 9000 * second + static_cast<std::uint64_t>(i) * 2 * second;
            // The waves stay positive: reads lie between 8 and 52 MB a second, writes between 3
            // and 15.
            read.append(at, static_cast<float>(30e6 + 22e6 * std::sin(x) * std::sin(x / 3)));
            write.append(at, static_cast<float>(9e6 + 6e6 * std::cos(x / 2)));
        }
        filled = true;
    }
    return DiskPageState::chartSpec(read, write, palette);
}

}  // namespace quillmere::fixtures
