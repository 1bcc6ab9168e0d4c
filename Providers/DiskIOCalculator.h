#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Providers/DiskIORates.h"
#include "Providers/DiskIOSnapshot.h"
#include "Providers/Volume.h"

namespace quillmere {

struct DiskIOCalculator {
    // Rates between two snapshots; throws MetricError::notReady when the
    // current one is not newer.
    static DiskIORates rates(const DiskIOSnapshot& previous, const DiskIOSnapshot& current);
    // Whether drives came, went or changed their media between two reads.
    static bool drivesChanged(const std::vector<DriveCounters>& previous,
                              const std::vector<DriveCounters>& current);
    // Volume names per drive id, matched by the volumes' device names.
    static std::map<std::uint64_t, std::vector<std::string>> volumesByDrive(
        const std::vector<DriveCounters>& drives, const std::vector<Volume>& volumes);
};

}  // namespace quillmere
