/*
 * Lists the mounted volumes afresh on each read and measures them one by one through a replaceable
 * stats reader, pairing each mount point with the bytes an ordinary program may still write.
 */
#include "Providers/LinuxImportantCapacitySource.h"

#include <limits>
#include <utility>

#include "Core/MonotonicClock.h"
#include "Providers/ProviderLogs.h"

namespace quillmere {

LinuxImportantCapacitySource::LinuxImportantCapacitySource(std::unique_ptr<VolumeSource> mounts,
                                                           SystemRoot root, StatsReader stats)
    : mounts_(std::move(mounts)), root_(std::move(root)), stats_(std::move(stats)) {
    if (!stats_) {
        stats_ = [](const std::string& path) { return FileSystemStats::of(path); };
    }
}

std::vector<ImportantCapacity> LinuxImportantCapacitySource::read() {
    const std::uint64_t start = MonotonicClock::now();
    const std::vector<VolumeInfo> volumes = mounts_->read();
    std::vector<ImportantCapacity> entries;
    entries.reserve(volumes.size());
    for (const VolumeInfo& volume : volumes) {
        const auto stats = stats_(root_.path(volume.systemPath()));
        // A volume without statistics is left out, so the result can be shorter than the volume
        // list: match entries by mount point, not by position.
        if (!stats) {
            continue;
        }
        std::uint64_t bytes = 0;
        // A product past 64 bits becomes the largest value, since a wrapped one would show a huge
        // volume as nearly full.
        if (__builtin_mul_overflow(stats->availableBlocks, stats->blockSize, &bytes)) {
            bytes = std::numeric_limits<std::uint64_t>::max();
        }
        entries.push_back({volume.mountPoint, bytes});
    }
    const double milliseconds = static_cast<double>(MonotonicClock::now() - start) / 1e6;
    diskLog().debug("Important-use capacity of {} volumes took {:f} ms", entries.size(),
                    milliseconds);
    return entries;
}

}  // namespace quillmere
