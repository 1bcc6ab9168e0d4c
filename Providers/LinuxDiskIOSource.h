#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/SystemRoot.h"
#include "Providers/DiskIOSource.h"

namespace quillmere {

// Disk throughput of every whole disk from /proc/diskstats, with drives found
// in /sys/block.
//
//   DriveCounters   Linux
//   id              "diskseq" (new on every attach), else major << 32 | minor
//   name            the disk's kernel name ("nvme0n1", "sda", "vda")
//   kind            loop device: disk image; USB or removable: external;
//                   other hardware: built-in
//   media           the disk, its partitions and the devices stacked on them
//                   (holders: dm-0, md127...), the names volumes refer to
//   bytesRead       diskstats sectors read × 512 (the kernel's sector is always 512 bytes)
//   bytesWritten    diskstats sectors written × 512
//   reads, writes   diskstats reads and writes completed
//
// Partitions are never drives, and neither are devices without hardware of
// their own (device-mapper, md, zram, ram): their I/O reaches the disks
// beneath them and is counted there. Empty loop devices and card readers
// without a card (size 0) are left out.
//
// A read fails unavailable when /proc/diskstats cannot be read or lists
// none of the disks: every disk's counters are in that one file, so the
// whole throughput is missing, not 0 B/s. A single disk missing from it is only
// left out of that snapshot, and the disks are looked for again next read.
class LinuxDiskIOSource final : public DiskIOSource {
public:
    using Clock = std::function<std::uint64_t()>;

    explicit LinuxDiskIOSource(SystemRoot root = {}, Clock clock = {});

    void read(DiskIOSnapshot& snapshot) override;

private:
    struct DriveHandle {
        std::uint64_t id = 0;
        std::string name;
        DriveKind kind = DriveKind::unknown;
        std::vector<std::string> media;
    };
    struct Counters {
        bool found = false;
        std::uint64_t bytesRead = 0, bytesWritten = 0, reads = 0, writes = 0;
    };

    std::vector<DriveHandle> scan() const;

    SystemRoot root_;
    Clock clock_;
    std::string statsPath_;
    std::vector<DriveHandle> drives_;
    std::optional<std::uint64_t> scannedAt_;
    bool needsRescan_ = true;
    std::string text_;
    std::vector<Counters> counters_;
};

}  // namespace quillmere
