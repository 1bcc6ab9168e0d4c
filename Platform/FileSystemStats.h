#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

// The capacity figures of one mounted file system (statvfs).
struct FileSystemStats {
    std::uint64_t blockSize = 0;  // fragment size, the unit of the block counts
    std::uint64_t totalBlocks = 0;
    std::uint64_t freeBlocks = 0;       // free, including blocks reserved for root
    std::uint64_t availableBlocks = 0;  // free to an unprivileged user
    bool readOnly = false;

    friend bool operator==(const FileSystemStats&, const FileSystemStats&) = default;

    // statvfs of a path; nothing when the call fails.
    static std::optional<FileSystemStats> of(const std::string& path);
};

}  // namespace quillmere
