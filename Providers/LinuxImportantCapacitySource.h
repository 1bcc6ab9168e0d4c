#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/FileSystemStats.h"
#include "Platform/SystemRoot.h"
#include "Providers/ImportantCapacitySource.h"
#include "Providers/VolumeSource.h"

namespace quillmere {

// Capacity for important use of every shown volume.
//
//   ImportantCapacity   Linux
//   mountPoint          as the volume source lists it (the display text)
//   availableBytes      statvfs f_bavail × f_frsize, measured now on the
//                       mount point's own bytes (VolumeInfo::systemPath), which
//                       may not be UTF-8
//
// Linux keeps no purgeable space that the system would clear for an
// important write, so what an ordinary program may still write is the
// figure. Blocks reserved for root are not counted: a user's app cannot use
// them.
class LinuxImportantCapacitySource final : public ImportantCapacitySource {
public:
    using StatsReader = std::function<std::optional<FileSystemStats>(const std::string& path)>;

    LinuxImportantCapacitySource(std::unique_ptr<VolumeSource> mounts, SystemRoot root = {},
                                 StatsReader stats = {});

    std::vector<ImportantCapacity> read() override;

private:
    std::unique_ptr<VolumeSource> mounts_;
    SystemRoot root_;
    StatsReader stats_;
};

}  // namespace quillmere
