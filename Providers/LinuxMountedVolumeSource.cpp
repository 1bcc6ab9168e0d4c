/*
 * Turns the kernel's mount table into the list of volumes to show. read() parses mountinfo, gives
 * each mount a device name and flags, fetches block counts just for mounts that could be shown,
 * and lets VolumeFilter make the last choice. For a volume that passes, identify() finds the label
 * and whether the disk is internal. Those answers stay in identities_ from one read() to the next,
 * so a volume that remains listed is not looked up again.
 */
#include "Providers/LinuxMountedVolumeSource.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "Core/MetricError.h"
#include "Platform/BlockDevices.h"
#include "Platform/DirectoryReader.h"
#include "Platform/MountTable.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"
#include "Platform/Utf8.h"
#include "Providers/VolumeFilter.h"

namespace quillmere {

namespace {

constexpr const char* listingFailure = "Volumes could not be listed";

// The byte after the prefix must be a slash, so "/boot/efi" is under "/boot" but "/bootleg" is
// not. `directory` is given without a trailing slash.
bool isUnder(std::string_view path, std::string_view directory) {
    return path == directory || (path.starts_with(directory) && path.size() > directory.size() &&
                                 path[directory.size()] == '/');
}

// udev writes labels with \xNN escapes for bytes such as '/' and ' '.
std::string decodeLabel(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In "My\x20Disk" the escape starts at i = 2: "20" parses to a space, i moves to 5, and
        // the loop's own step goes on to "D". The bound ensures that both digits exist; anything
        // that is not a full escape is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            if (const auto byte = ProcText::parseHex(text.substr(i + 2, 2))) {
                out.push_back(static_cast<char>(*byte));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

LinuxMountedVolumeSource::LinuxMountedVolumeSource(SystemRoot root, StatsReader stats)
    : root_(std::move(root)), stats_(std::move(stats)) {
    if (!stats_) {
        stats_ = [](const std::string& path) { return FileSystemStats::of(path); };
    }
}

std::vector<VolumeInfo> LinuxMountedVolumeSource::read() {
    if (ProcFile::read(root_.path("/proc/self/mountinfo"), text_) != 0) {
        throw MetricError::unavailable(listingFailure);
    }
    const std::vector<MountEntry> mounts = MountTable::parse(text_);
    // An empty table is reported as a failure too, so the caller cannot mistake it for a machine
    // without volumes.
    if (mounts.empty()) {
        throw MetricError::unavailable(listingFailure);
    }
    // Built afresh from the volumes shown in this pass and swapped in at the end, so entries for
    // unmounted volumes drop out. If the read throws before that, the old cache stays.
    std::map<std::string, VolumeIdentity> identities;
    std::set<std::pair<std::uint32_t, std::uint32_t>> shownDevices;
    std::vector<VolumeInfo> result;
    for (const MountEntry& mount : mounts) {
        VolumeInfo info;
        info.mountPoint = Utf8::repaired(mount.mountPoint);
        if (info.mountPoint != mount.mountPoint) {
            info.rawMountPoint = mount.mountPoint;
        }
        info.fileSystem = Utf8::repaired(mount.fileSystem);
        // Major 0 marks a mount without a block device number of its own, so there is no kernel
        // name to look up and the listed source serves as the device.
        const std::optional<std::string> kernelName =
            mount.major != 0 ? BlockDevices::kernelName(root_, mount.major, mount.minor)
                             : std::nullopt;
        info.device = kernelName ? "/dev/" + *kernelName : Utf8::repaired(mount.source);

        const bool local = kernelName.has_value() || mount.fileSystem == "zfs";
        bool hidden = mount.root != "/" || mount.fileSystem == "squashfs" ||
                      isUnder(mount.mountPoint, "/boot") || isUnder(mount.mountPoint, "/snap");
        // A mount already hidden must not claim its device: if 8:2 is first seen as a bind mount
        // of a subdirectory and then at /data, /data is still shown. The root is exempt from the
        // duplicate test but registers its device, which hides later mounts of it.
        if (local && !hidden && mount.mountPoint != "/") {
            // The same file system mounted twice is one volume; keep the first.
            hidden = !shownDevices.insert({mount.major, mount.minor}).second;
        } else if (mount.mountPoint == "/") {
            shownDevices.insert({mount.major, mount.minor});
        }
        info.flags = (local ? VolumeInfo::flagLocal : 0) |
                     (hidden ? VolumeInfo::flagDontBrowse : 0) |
                     (mount.readOnly ? VolumeInfo::flagReadOnly : 0);

        // The root goes on even when it is not local or carries the hidden flag.
        const bool candidate = mount.mountPoint == "/" || (local && !hidden);
        if (!candidate) {
            continue;
        }
        // The path is built from the unrepaired bytes, as a repaired name may not exist on disk.
        // Without statistics the block fields keep their defaults and the filter decides on those.
        if (const auto stats = stats_(root_.path(mount.mountPoint))) {
            // Capped, as a plain cast to 32 bits would wrap a larger size to a wrong small one.
            info.blockSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                stats->blockSize, std::numeric_limits<std::uint32_t>::max()));
            info.totalBlocks = stats->totalBlocks;
            info.freeBlocks = stats->freeBlocks;
            info.availableBlocks = stats->availableBlocks;
        }
        if (!VolumeFilter::includes(info)) {
            continue;
        }
        // Both parts are needed: another device mounted at the same place later must get its own
        // name and not the cached one.
        const std::string key = info.mountPoint + "\n" + info.device;
        auto cached = identities_.find(key);
        VolumeIdentity identity =
            cached != identities_.end() ? cached->second : identify(info.device);
        info.name = identity.name;
        info.isInternal = identity.isInternal;
        identities[key] = std::move(identity);
        result.push_back(std::move(info));
    }
    identities_ = std::move(identities);
    return result;
}

LinuxMountedVolumeSource::VolumeIdentity LinuxMountedVolumeSource::identify(
    const std::string& device) const {
    VolumeIdentity identity;
    // Sources such as a zfs dataset have no node to follow, so the name stays empty and isInternal
    // unset.
    if (!device.starts_with("/dev/")) {
        return identity;
    }
    const std::string kernelName = device.substr(5);
    // The label: the by-label link that points at this device.
    DirectoryReader reader;
    std::string target;
    const std::string labels = root_.path("/dev/disk/by-label");
    reader.forEach(labels.c_str(), [&](std::string_view label, DirectoryReader::EntryType) {
        // The first matching label wins; the remaining entries are passed over without reading
        // their links.
        if (!identity.name.empty()) {
            return;
        }
        const std::string link = labels + "/" + std::string(label);
        if (ProcFile::readLink(link.c_str(), target) != 0) {
            return;
        }
        // Only the last component is compared, since the links may be relative: "../../sda1" gives
        // "sda1".
        const auto slash = target.rfind('/');
        const std::string_view pointed = slash == std::string::npos
                                             ? std::string_view(target)
                                             : std::string_view(target).substr(slash + 1);
        if (pointed == kernelName) {
            identity.name = Utf8::repaired(decodeLabel(label));
        }
    });
    // A stacked device (LVM, RAID, encryption) is internal when the disk
    // beneath it is; a loop device is a disk image, never internal.
    std::string disk = BlockDevices::wholeDisk(root_, kernelName);
    // Each pass goes one layer down: for dm-0 on md0 on sda, the third pass reaches sda and
    // decides. The limit keeps the walk finite; a stack with no answer after four passes leaves
    // isInternal unset.
    for (int depth = 0; depth < 4; ++depth) {
        const auto facts = BlockDevices::facts(root_, disk);
        if (!facts) {
            break;
        }
        // Tested before isVirtual so that a disk image gets a definite false instead of being
        // followed downwards.
        if (disk.starts_with("loop")) {
            identity.isInternal = false;
            break;
        }
        if (!facts->isVirtual) {
            identity.isInternal = !(facts->isRemovable || facts->isUSB);
            break;
        }
        std::string below;
        reader.forEach(root_.path("/sys/block/" + disk + "/slaves").c_str(),
                       [&](std::string_view name, DirectoryReader::EntryType) {
                           // One member stands for the whole array: the first one the directory
                           // lists.
                           if (below.empty() && !name.empty() && name[0] != '.') {
                               below = std::string(name);
                           }
                       });
        if (below.empty()) {
            break;
        }
        disk = BlockDevices::wholeDisk(root_, below);
    }
    return identity;
}

}  // namespace quillmere
