#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Providers/DiskIORates.h"
#include "Providers/Volume.h"

namespace quillmere {

// The sample of the metric "disk": throughput and volumes, each with the
// reason it is missing when it is.
struct DiskSample {
    std::optional<DiskIORates> io;
    std::optional<std::string> ioUnavailableReason;
    std::vector<Volume> volumes;
    std::optional<std::string> volumesUnavailableReason;

    const Volume* startupVolume() const {
        for (const Volume& volume : volumes) {
            if (volume.isStartup) {
                return &volume;
            }
        }
        return nullptr;
    }

    friend bool operator==(const DiskSample&, const DiskSample&) = default;
};

}  // namespace quillmere
