#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

// One mounted file system as the system lists it.
struct VolumeInfo {
    // Mount flag bits (the values the filter tests).
    static constexpr std::uint32_t flagReadOnly = 0x1;
    static constexpr std::uint32_t flagLocal = 0x1000;
    static constexpr std::uint32_t flagDontBrowse = 0x100000;

    std::string mountPoint;  // display text: valid UTF-8
    std::string device;      // what is mounted, "/dev/nvme0n1p2" for a block device
    std::string fileSystem;  // type name
    std::uint32_t flags = 0;
    std::uint32_t blockSize = 0;
    std::uint64_t totalBlocks = 0;
    std::uint64_t freeBlocks = 0;
    std::uint64_t availableBlocks = 0;  // available to an unprivileged user
    std::string name;                   // display name; empty when unknown
    std::optional<bool> isInternal;     // absent when unknown
    // The mount point's bytes as the system lists them, for system calls,
    // when they are not mountPoint's (a directory name that is not UTF-8).
    // Never coded: such bytes are no JSON text.
    std::string rawMountPoint;

    // The path to give a system call for this mount point.
    const std::string& systemPath() const {
        return rawMountPoint.empty() ? mountPoint : rawMountPoint;
    }

    friend bool operator==(const VolumeInfo&, const VolumeInfo&) = default;
};

}  // namespace quillmere
