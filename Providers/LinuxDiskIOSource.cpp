/*
 * Produces per-disk I/O totals by joining two sources: a cached list of drives found by scan(),
 * and the counters that read() parses afresh from diskstats. The two are matched by kernel name,
 * with counters_ running parallel to drives_ by index. The cached list is renewed after an
 * interval, or on the next read once a listed drive had no usable counters. Totals are cumulative,
 * so turning them into rates is left to whoever compares snapshots.
 */
#include "Providers/LinuxDiskIOSource.h"

#include <utility>

#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Platform/BlockDevices.h"
#include "Platform/DecimalText.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"
#include "Providers/ProviderLogs.h"

namespace quillmere {

namespace {

// In nanoseconds, the unit of the clock: 60 seconds.
constexpr std::uint64_t rescanInterval = 60'000'000'000ull;
// Converts diskstats sectors to bytes: 2,048 sectors become 1,048,576 bytes, whatever the drive's
// own block size.
constexpr std::uint64_t sectorBytes = 512;
constexpr const char* noDrives = "No storage devices found";
constexpr const char* countersUnreadable = "/proc/diskstats could not be read";

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The interconnect and location a drive would report, from where it sits in
// the device tree; they give its kind.
DriveKind kindOf(const BlockDiskFacts& facts) {
    // The order of the tests decides the kind: loop devices are settled by name first, and a USB
    // disk that is also removable counts as USB.
    if (facts.name.rfind("loop", 0) == 0) {
        return driveKind("Virtual", "File");
    }
    if (facts.isUSB) {
        return driveKind("USB", "External");
    }
    if (facts.isRemovable) {
        return driveKind("Removable", "External");
    }
    const std::string& path = facts.devicePath;
    // The first matching path part wins, and a path with none of them is reported as SCSI.
    const char* interconnect = contains(path, "/nvme")     ? "PCI-Express"
                               : contains(path, "/virtio") ? "Virtio"
                               : contains(path, "/ata")    ? "SATA"
                               : contains(path, "/mmc")    ? "SD"
                                                           : "SCSI";
    return driveKind(interconnect, "Internal");
}

}  // namespace

LinuxDiskIOSource::LinuxDiskIOSource(SystemRoot root, Clock clock)
    : root_(std::move(root)), clock_(std::move(clock)), statsPath_(root_.path("/proc/diskstats")) {
    if (!clock_) {
        clock_ = [] { return MonotonicClock::now(); };
    }
}

// Builds the drive list without touching the cached one; read() decides when to replace it.
std::vector<LinuxDiskIOSource::DriveHandle> LinuxDiskIOSource::scan() const {
    std::vector<DriveHandle> handles;
    for (const std::string& disk : BlockDevices::disks(root_)) {
        const auto facts = BlockDevices::facts(root_, disk);
        // Size 0 means there is no medium to measure, so the device gets no handle until a later
        // scan sees a size.
        if (!facts || facts->sizeSectors == 0) {
            continue;
        }
        const bool isLoop = disk.rfind("loop", 0) == 0;
        // Loop devices are kept even when they count as virtual; other virtual devices are dropped
        // because their I/O is already counted on the disks below.
        if (facts->isVirtual && !isLoop) {
            continue;
        }
        DriveHandle handle;
        // The fallback keeps major and minor in separate halves so that pairs cannot collide: 8:16
        // becomes 8 × 2^32 + 16 = 34359738384.
        handle.id = facts->diskSequence.value_or((static_cast<std::uint64_t>(facts->major) << 32) |
                                                 facts->minor);
        handle.name = disk;
        handle.kind = kindOf(*facts);
        handle.media = BlockDevices::media(root_, disk);
        handles.push_back(std::move(handle));
    }
    diskLog().debug("Found {} block storage drivers", handles.size());
    return handles;
}

void LinuxDiskIOSource::read(DiskIOSnapshot& snapshot) {
    const std::uint64_t now = clock_();
    // The subtraction is unsigned, so a clock that went backwards wraps to a huge difference and
    // causes a rescan instead of blocking one.
    if (needsRescan_ || !scannedAt_ || now - *scannedAt_ >= rescanInterval) {
        drives_ = scan();
        scannedAt_ = now;
        needsRescan_ = false;
    }
    // An empty result is cached too: until the interval has passed, further reads fail here
    // without scanning again.
    if (drives_.empty()) {
        throw MetricError::unavailable(noDrives);
    }
    snapshot.timestamp = now;

    // Clears the found flags of the previous read; otherwise a drive that vanished from the file
    // would keep reporting its old counters.
    counters_.assign(drives_.size(), Counters{});
    if (ProcFile::read(statsPath_, text_) != 0) {
        // Every drive's counters are in this one file: without it there is
        // no throughput at all, which is not 0 B/s.
        throw MetricError::unavailable(countersUnreadable);
    }
    for (std::string_view rest = text_; !rest.empty();) {
        std::string_view line = ProcText::nextLine(rest);
        ProcText::nextField(line);  // major
        ProcText::nextField(line);  // minor
        const std::string_view name = ProcText::nextField(line);
        std::size_t index = 0;
        while (index < drives_.size() && drives_[index].name != name) {
            ++index;
        }
        // Partitions and devices that scan() left out also have lines here; they match no handle
        // and are ignored.
        if (index == drives_.size()) {
            continue;
        }
        // Holds the first seven counters after the name. Anything further on the line is not
        // looked at.
        std::uint64_t fields[7] = {};
        bool whole = true;
        for (std::uint64_t& field : fields) {
            const auto value = DecimalText::parseUnsigned(ProcText::nextField(line));
            if (!value) {
                whole = false;
                break;
            }
            field = *value;
        }
        if (!whole) {
            continue;  // a cut or odd line: this drive counts as unreadable
        }
        // reads, reads merged, sectors read, ms reading, writes, writes merged, sectors written
        counters_[index] = {true, fields[2] * sectorBytes, fields[6] * sectorBytes, fields[0],
                            fields[4]};
    }

    std::size_t used = 0;
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        // One missing drive asks for a rescan at the next read without waiting for the interval,
        // while the others are still reported now.
        if (!counters_[i].found) {
            needsRescan_ = true;
            continue;
        }
        // Existing snapshot entries are overwritten in place, so a caller that passes the same
        // snapshot again reuses their storage. Every field has to be assigned below, or a value of
        // another drive could remain.
        if (snapshot.drives.size() <= used) {
            snapshot.drives.emplace_back();
        }
        DriveCounters& out = snapshot.drives[used++];
        const DriveHandle& handle = drives_[i];
        out.id = handle.id;
        out.name = handle.name;
        out.kind = handle.kind;
        out.media = handle.media;
        out.bytesRead = counters_[i].bytesRead;
        out.bytesWritten = counters_[i].bytesWritten;
        out.reads = counters_[i].reads;
        out.writes = counters_[i].writes;
    }
    // Drops entries left from an earlier, longer snapshot.
    snapshot.drives.resize(used);
    if (used == 0) {
        // The file lists none of the disks: nothing can be measured either.
        throw MetricError::unavailable(noDrives);
    }
}

}  // namespace quillmere
