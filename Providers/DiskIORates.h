#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Providers/DriveKind.h"

namespace quillmere {

// One drive's throughput.
struct DriveRate {
    std::uint64_t id = 0;
    std::string name;
    DriveKind kind = DriveKind::unknown;
    std::vector<std::string> volumes;  // display names of the volumes on the drive
    double readPerSecond = 0;          // bytes
    double writePerSecond = 0;

    friend bool operator==(const DriveRate&, const DriveRate&) = default;
};

// The throughput part of a disk sample; totals leave out disk images.
struct DiskIORates {
    double readPerSecond = 0;  // bytes
    double writePerSecond = 0;
    double readsPerSecond = 0;  // operations
    double writesPerSecond = 0;
    std::vector<DriveRate> drives;

    friend bool operator==(const DiskIORates&, const DiskIORates&) = default;
};

}  // namespace quillmere
