#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SystemRoot.h"

namespace quillmere {

// What sysfs tells about one whole disk (an entry of /sys/block).
struct BlockDiskFacts {
    std::string name;               // kernel name, "nvme0n1"
    std::string devicePath;         // where /sys/block/<name> points, "../devices/pci0000:00/..."
    bool isVirtual = false;         // no hardware behind it (loop, dm, md, zram, ram...)
    bool isRemovable = false;       // the "removable" attribute
    bool isUSB = false;             // attached through USB
    std::uint64_t sizeSectors = 0;  // 512-byte sectors; 0 for an empty loop or card reader
    std::optional<std::uint64_t> diskSequence;  // "diskseq": new on every attach (Linux 5.15+)
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
};

// Readers of /sys/block, /sys/class/block and /sys/dev/block.
struct BlockDevices {
    // The names listed in /sys/block (whole disks only).
    static std::vector<std::string> disks(const SystemRoot& root);
    static std::optional<BlockDiskFacts> facts(const SystemRoot& root, const std::string& disk);
    // The kernel name of the block device numbered major:minor, if there is one.
    static std::optional<std::string> kernelName(const SystemRoot& root, std::uint32_t major,
                                                 std::uint32_t minor);
    // The whole disk a device belongs to: itself for a disk, the parent for a partition.
    static std::string wholeDisk(const SystemRoot& root, const std::string& name);
    // The disk itself, its partitions and every device stacked on them
    // (device-mapper, md...), found through "holders", without repeats.
    static std::vector<std::string> media(const SystemRoot& root, const std::string& disk);
};

}  // namespace quillmere
