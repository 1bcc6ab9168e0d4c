#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/MetricID.h"
#include "Core/Signpost.h"
#include "Providers/DiskIOSnapshot.h"
#include "Providers/DiskIOSource.h"
#include "Providers/DiskSample.h"
#include "Providers/VolumeSource.h"

namespace quillmere {

// The sampler of the metric "disk". Throughput is read every tick; volumes
// are listed again after 30 seconds, or at once when the drives change.
class DiskProvider {
public:
    using Sample = DiskSample;
    static constexpr MetricID id = MetricID::disk;
    using Clock = std::function<std::uint64_t()>;

    static constexpr std::uint64_t volumeRefreshInterval = 30'000'000'000ull;

    DiskProvider(std::unique_ptr<DiskIOSource> io, std::unique_ptr<VolumeSource> volumes,
                 Clock clock);
    static DiskProvider live();

    DiskSample sample();

private:
    void refreshVolumes(std::uint64_t now);

    std::unique_ptr<DiskIOSource> io_;
    std::unique_ptr<VolumeSource> volumeSource_;
    Clock clock_;
    DiskIOSnapshot previous_;
    DiskIOSnapshot current_;
    bool primed_ = false;
    std::vector<Volume> volumes_;
    std::optional<std::string> volumesReason_;
    std::uint64_t volumesReadAt_ = 0;
    std::map<std::uint64_t, std::vector<std::string>> driveVolumes_;
    bool driveVolumesStale_ = true;
    Signpost signpost_;
};

}  // namespace quillmere
