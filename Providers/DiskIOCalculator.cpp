/*
 * Turns pairs of cumulative disk counter snapshots into per-second rates, and matches drives with
 * the volumes on them. The three methods keep no state, so the caller holds both snapshots and
 * passes the older one first. Drives are paired by id through a linear search, not by position, so
 * the two reads may list them in different orders.
 */
#include "Providers/DiskIOCalculator.h"

#include <algorithm>

#include "Core/MetricError.h"

namespace quillmere {

namespace {

// A counter that went backwards gives 0, where plain unsigned subtraction would wrap to a value
// near 2^64 and show as a huge rate.
std::uint64_t saturatingDifference(std::uint64_t current, std::uint64_t previous) {
    return current >= previous ? current - previous : 0;
}

const DriveCounters* findDrive(const std::vector<DriveCounters>& drives, std::uint64_t id) {
    for (const DriveCounters& drive : drives) {
        if (drive.id == id) {
            return &drive;
        }
    }
    return nullptr;
}

}  // namespace

DiskIORates DiskIOCalculator::rates(const DiskIOSnapshot& previous, const DiskIOSnapshot& current) {
    if (current.timestamp <= previous.timestamp) {
        throw MetricError::notReady();
    }
    // Nanoseconds to seconds: 500,000,000 becomes 0.5, so 1,000,000 bytes read in between give
    // 2,000,000 per second. The check above keeps this divisor above zero.
    const double elapsed = static_cast<double>(current.timestamp - previous.timestamp) / 1e9;
    DiskIORates rates;
    rates.drives.reserve(current.drives.size());
    for (const DriveCounters& drive : current.drives) {
        const DriveCounters* before = findDrive(previous.drives, drive.id);
        // A drive with no earlier counters has nothing to subtract from, so it is left out of this
        // result, totals included.
        if (before == nullptr) {
            continue;
        }
        const double read =
            static_cast<double>(saturatingDifference(drive.bytesRead, before->bytesRead)) / elapsed;
        const double written =
            static_cast<double>(saturatingDifference(drive.bytesWritten, before->bytesWritten)) /
            elapsed;
        if (countsInTotals(drive.kind)) {
            rates.readPerSecond += read;
            rates.writePerSecond += written;
            rates.readsPerSecond +=
                static_cast<double>(saturatingDifference(drive.reads, before->reads)) / elapsed;
            rates.writesPerSecond +=
                static_cast<double>(saturatingDifference(drive.writes, before->writes)) / elapsed;
        }
        // The volume list stays empty here; DiskProvider::sample fills it in by drive id.
        rates.drives.push_back({drive.id, drive.name, drive.kind, {}, read, written});
    }
    return rates;
}

bool DiskIOCalculator::drivesChanged(const std::vector<DriveCounters>& previous,
                                     const std::vector<DriveCounters>& current) {
    if (previous.size() != current.size()) {
        return true;
    }
    // With equal sizes and distinct ids, a drive that left must have been replaced by a new id, so
    // looking up the current drives is enough.
    for (const DriveCounters& drive : current) {
        const DriveCounters* before = findDrive(previous, drive.id);
        if (before == nullptr || before->media != drive.media) {
            return true;
        }
    }
    return false;
}

std::map<std::uint64_t, std::vector<std::string>> DiskIOCalculator::volumesByDrive(
    const std::vector<DriveCounters>& drives, const std::vector<Volume>& volumes) {
    std::map<std::uint64_t, std::vector<std::string>> result;
    for (const Volume& volume : volumes) {
        if (volume.device.empty()) {
            continue;
        }
        for (const DriveCounters& drive : drives) {
            if (std::find(drive.media.begin(), drive.media.end(), volume.device) !=
                drive.media.end()) {
                result[drive.id].push_back(volume.name);
                // The first drive that lists the device takes the volume, so no name appears under
                // two drives.
                break;
            }
        }
    }
    return result;
}

}  // namespace quillmere
