/*
 * Copies one statvfs result into plain fields, with sizes left in blocks.
 */
#include "Platform/FileSystemStats.h"

#include <sys/statvfs.h>

namespace quillmere {

std::optional<FileSystemStats> FileSystemStats::of(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    FileSystemStats stats;
    // Multiply the counts by this for bytes: 1000 blocks of 4096 are 4096000. A zero fragment size
    // falls back to f_bsize.
    stats.blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    stats.totalBlocks = info.f_blocks;
    stats.freeBlocks = info.f_bfree;
    stats.availableBlocks = info.f_bavail;
    stats.readOnly = (info.f_flag & ST_RDONLY) != 0;
    return stats;
}

}  // namespace quillmere
