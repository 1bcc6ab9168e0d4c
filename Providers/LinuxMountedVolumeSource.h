#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/FileSystemStats.h"
#include "Platform/SystemRoot.h"
#include "Providers/VolumeSource.h"

namespace quillmere {

// The mounted volumes from /proc/self/mountinfo and statvfs.
//
//   VolumeInfo field   Linux
//   mountPoint         mountinfo field 5, escapes decoded, UTF-8 repaired
//   rawMountPoint      the same bytes unrepaired, when repairing changed them:
//                      the path for statvfs and any other system call
//   device             "/dev/" + the kernel name of major:minor (/sys/dev/block),
//                      else the mount source as listed
//   fileSystem         the type after " - "
//   flags: local       a block device is mounted (or zfs, which has none);
//                      network and pseudo file systems (tmpfs, proc, overlay,
//                      nfs, fuse.*...) are not local
//   flags: dontBrowse  bind mounts of a subdirectory, a second mount of the
//                      same device, squashfs images, /boot and /snap: mounts
//                      a file manager hides
//   flags: readOnly    the mount option "ro"
//   block counts       statvfs, only for mounts that may be shown (so a hung
//                      network mount is never touched)
//   name               the file-system label (/dev/disk/by-label), else empty
//   isInternal         the disk is neither removable nor on USB; absent
//                      when nothing block-backed is mounted
class LinuxMountedVolumeSource final : public VolumeSource {
public:
    using StatsReader = std::function<std::optional<FileSystemStats>(const std::string& path)>;

    explicit LinuxMountedVolumeSource(SystemRoot root = {}, StatsReader stats = {});

    std::vector<VolumeInfo> read() override;

private:
    struct VolumeIdentity {
        std::string name;
        std::optional<bool> isInternal;
    };

    VolumeIdentity identify(const std::string& device) const;

    SystemRoot root_;
    StatsReader stats_;
    std::map<std::string, VolumeIdentity> identities_;
    std::string text_;
};

}  // namespace quillmere
