#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Providers/DriveKind.h"

namespace quillmere {

// One drive's cumulative counters.
struct DriveCounters {
    std::uint64_t id = 0;  // stable for as long as the drive stays attached
    std::string name;      // first media name ("nvme0n1"); may be empty
    DriveKind kind = DriveKind::unknown;
    std::vector<std::string> media;  // the disk, its partitions and what is stacked on them
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;

    friend bool operator==(const DriveCounters&, const DriveCounters&) = default;
};

// The counters of every readable drive at one moment.
struct DiskIOSnapshot {
    std::uint64_t timestamp = 0;  // MonotonicClock nanoseconds
    std::vector<DriveCounters> drives;

    friend bool operator==(const DiskIOSnapshot&, const DiskIOSnapshot&) = default;
};

}  // namespace quillmere
