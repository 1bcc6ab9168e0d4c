/*
 * Produces disk samples by joining throughput, read on each call, with a cached volume list. The
 * constructor takes a first reading so that the first sample can already hold rates. Each sample
 * then reads counters into current_, compares them with previous_, swaps the two, and refreshes
 * volumes when due. The names per drive are derived from both caches and rebuilt only when marked
 * stale.
 */
#include "Providers/DiskProvider.h"

#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Providers/DiskIOCalculator.h"
#include "Providers/LinuxDiskIOSource.h"
#include "Providers/LinuxMountedVolumeSource.h"
#include "Providers/VolumeCalculator.h"

namespace quillmere {

DiskProvider::DiskProvider(std::unique_ptr<DiskIOSource> io, std::unique_ptr<VolumeSource> volumes,
                           Clock clock)
    : io_(std::move(io)),
      volumeSource_(std::move(volumes)),
      clock_(std::move(clock)),
      signpost_(LogSubsystem::providers, "disk") {
    try {
        // A failure here is not fatal: primed_ stays false and the first successful sample serves
        // as the baseline instead.
        io_->read(previous_);
        primed_ = true;
    } catch (const MetricError&) {
    }
    refreshVolumes(clock_());
}

DiskProvider DiskProvider::live() {
    return DiskProvider(std::make_unique<LinuxDiskIOSource>(),
                        std::make_unique<LinuxMountedVolumeSource>(),
                        [] { return MonotonicClock::now(); });
}

void DiskProvider::refreshVolumes(std::uint64_t now) {
    volumesReadAt_ = now;
    // Set before the read because a failed one also empties volumes_, and the names per drive must
    // follow.
    driveVolumesStale_ = true;
    try {
        volumes_ = VolumeCalculator::volumes(volumeSource_->read());
        volumesReason_.reset();
    } catch (const MetricError& error) {
        volumes_.clear();
        volumesReason_ =
            error.isNotReady() ? std::string("Volumes are not available") : error.reason();
    }
}

DiskSample DiskProvider::sample() {
    return signpost_.interval("disk.sample", [&] {
        const std::uint64_t now = clock_();
        DiskSample sample;
        const bool refreshDue = now - volumesReadAt_ >= volumeRefreshInterval;
        bool readFailed = false;
        try {
            io_->read(current_);
        } catch (const MetricError& error) {
            readFailed = true;
            // The next successful read only sets a new baseline, so no rate is averaged across the
            // gap.
            primed_ = false;
            // Other errors leave both the rates and the reason empty, which keeps the throw
            // further down from firing.
            if (error.isUnavailable()) {
                sample.ioUnavailableReason = error.reason();
            }
            if (refreshDue) {
                refreshVolumes(now);
            }
        }
        if (!readFailed) {
            bool changed = false;
            if (primed_) {
                changed = DiskIOCalculator::drivesChanged(previous_.drives, current_.drives);
                try {
                    sample.io = DiskIOCalculator::rates(previous_, current_);
                } catch (const MetricError&) {
                    // Not newer than the last read: no rates this tick, and no reason either.
                }
            }
            primed_ = true;
            // From here on previous_ holds the newest counters, and the old buffers are reused by
            // the next read.
            std::swap(previous_, current_);
            if (changed || refreshDue) {
                refreshVolumes(now);
            }
        }
        // Runs after the swap, so it sees the drives just read. While unprimed, the flag stays set
        // and the rebuild waits for a good read.
        if (driveVolumesStale_ && primed_) {
            driveVolumes_ = DiskIOCalculator::volumesByDrive(previous_.drives, volumes_);
            driveVolumesStale_ = false;
        }
        if (sample.io) {
            for (DriveRate& drive : sample.io->drives) {
                if (const auto found = driveVolumes_.find(drive.id); found != driveVolumes_.end()) {
                    drive.volumes = found->second;
                }
            }
        }
        // One missing half is reported inside the sample; only when both have a reason does the
        // whole call fail, with the throughput's reason.
        if (sample.ioUnavailableReason && volumesReason_) {
            throw MetricError::unavailable(*sample.ioUnavailableReason);
        }
        sample.volumes = volumes_;
        sample.volumesUnavailableReason = volumesReason_;
        return sample;
    });
}

}  // namespace quillmere
