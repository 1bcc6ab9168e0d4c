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

    std::string mountPoint;
    std::string device;      // what is mounted, "/dev/nvme0n1p2" for a block device
    std::string fileSystem;  // type name
    std::uint32_t flags = 0;
    std::uint32_t blockSize = 0;
    std::uint64_t totalBlocks = 0;
    std::uint64_t freeBlocks = 0;
    std::uint64_t availableBlocks = 0;  // available to an unprivileged user
    std::string name;                   // display name; empty when unknown
    std::optional<bool> isInternal;     // absent when unknown

    friend bool operator==(const VolumeInfo&, const VolumeInfo&) = default;
};

}  // namespace quillmere
