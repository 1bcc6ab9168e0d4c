/*
 * Answers questions about block devices from sysfs: which disks exist, what one disk is, and how
 * partitions and stacked devices relate to it. Relations come from symbolic link targets,
 * "partition" files and "holders" directories; names found there pass isPlainName, and listings
 * are sorted so that results do not depend on directory order. Nothing is cached, so a device that
 * vanishes between two reads shows up as an empty optional, a default value or a shorter list
 * rather than as an error.
 */
#include "Platform/BlockDevices.h"

#include <algorithm>

#include "Platform/DecimalText.h"
#include "Platform/DirectoryReader.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"
#include "Platform/Utf8.h"

namespace quillmere {

namespace {

std::string_view baseName(std::string_view path) {
    // Trailing slashes go first, so "block/sda/" still gives "sda". A path of slashes alone ends
    // up empty, which isPlainName then rejects.
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Kernel names never hold a slash, start with a dot or carry bytes that are
// not UTF-8; anything else listed in these directories is not taken as a
// device name.
bool isPlainName(std::string_view name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string_view::npos &&
           Utf8::isValid(name);
}

// The path must already have been through root.path. A file that cannot be read gives no value,
// and the caller decides whether that means 0 or unknown.
std::optional<std::uint64_t> attribute(const std::string& path) {
    std::string text;
    if (ProcFile::read(path, text, 256) != 0) {
        return std::nullopt;
    }
    return ProcText::attributeValue(text);
}

// Appends what is stacked on a device, depth first. The directory comes without the root prefix,
// which is added here, and a missing "holders" directory adds nothing.
void addHolders(const SystemRoot& root, const std::string& directory, std::vector<std::string>& out,
                int depth) {
    // Depths 0 to 4 are read, so at most five layers of stacking are followed.
    if (depth > 4) {
        return;
    }
    DirectoryReader reader;
    std::vector<std::string> holders;
    reader.forEach(root.path(directory + "/holders").c_str(),
                   [&](std::string_view name, DirectoryReader::EntryType) {
                       if (isPlainName(name)) {
                           holders.emplace_back(name);
                       }
                   });
    std::sort(holders.begin(), holders.end());
    for (const std::string& holder : holders) {
        // One holder can sit on several partitions, as an array does. Skipping a name already in
        // the list keeps it unique and also stops the recursion from going round in a loop.
        if (std::find(out.begin(), out.end(), holder) != out.end()) {
            continue;
        }
        out.push_back(holder);
        addHolders(root, "/sys/class/block/" + holder, out, depth + 1);
    }
}

}  // namespace

std::vector<std::string> BlockDevices::disks(const SystemRoot& root) {
    std::vector<std::string> names;
    DirectoryReader reader;
    reader.forEach(root.path("/sys/block").c_str(),
                   [&](std::string_view name, DirectoryReader::EntryType) {
                       if (isPlainName(name)) {
                           names.emplace_back(name);
                       }
                   });
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<BlockDiskFacts> BlockDevices::facts(const SystemRoot& root, const std::string& disk) {
    BlockDiskFacts facts;
    facts.name = disk;
    const std::string base = root.path("/sys/block/" + disk);
    // The link is the one thing a disk must have. Failures further down leave defaults in the
    // result instead of discarding it.
    if (ProcFile::readLink(base.c_str(), facts.devicePath) != 0) {
        return std::nullopt;
    }
    facts.isVirtual = facts.devicePath.find("/devices/virtual/") != std::string::npos;
    facts.isUSB = facts.devicePath.find("/usb") != std::string::npos;
    facts.isRemovable = attribute(base + "/removable").value_or(0) == 1;
    facts.sizeSectors = attribute(base + "/size").value_or(0);
    // Stays empty when unreadable, unlike the size, so a missing sequence number is not mistaken
    // for 0.
    facts.diskSequence = attribute(base + "/diskseq");
    std::string dev;
    if (ProcFile::read(base + "/dev", dev, 64) == 0) {
        const std::string_view text = ProcText::trim(dev);
        const auto colon = text.find(':');
        // The text is "major:minor": "8:16" gives 8 and 16. Without a colon both stay 0.
        if (colon != std::string_view::npos) {
            facts.major = static_cast<std::uint32_t>(
                DecimalText::parseUnsigned(text.substr(0, colon)).value_or(0));
            facts.minor = static_cast<std::uint32_t>(
                DecimalText::parseUnsigned(text.substr(colon + 1)).value_or(0));
        }
    }
    return facts;
}

std::optional<std::string> BlockDevices::kernelName(const SystemRoot& root, std::uint32_t major,
                                                    std::uint32_t minor) {
    std::string target;
    const std::string link =
        root.path("/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
    if (ProcFile::readLink(link.c_str(), target) != 0) {
        return std::nullopt;
    }
    // The link's last component is the kernel name, so "../../devices/x/block/sda/sda1" gives
    // "sda1".
    const std::string_view name = baseName(target);
    if (!isPlainName(name)) {
        return std::nullopt;
    }
    return std::string(name);
}

std::string BlockDevices::wholeDisk(const SystemRoot& root, const std::string& name) {
    const std::string link = root.path("/sys/class/block/" + name);
    // A "partition" file marks a partition. Whatever lacks one, including a name that does not
    // exist, is returned unchanged.
    if (!ProcFile::exists((link + "/partition").c_str())) {
        return name;
    }
    std::string target;
    if (ProcFile::readLink(link.c_str(), target) != 0) {
        return name;
    }
    std::string_view path = target;
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return name;
    }
    // A partition's directory lies inside its disk's, so dropping the last component of
    // ".../block/sda/sda1" leaves a path whose base name is "sda".
    const std::string_view parent = baseName(path.substr(0, slash));
    return isPlainName(parent) ? std::string(parent) : name;
}

std::vector<std::string> BlockDevices::media(const SystemRoot& root, const std::string& disk) {
    std::vector<std::string> out{disk};
    std::vector<std::string> partitions;
    DirectoryReader reader;
    const std::string base = "/sys/block/" + disk;
    reader.forEach(root.path(base).c_str(), [&](std::string_view name, DirectoryReader::EntryType) {
        // The disk's directory also holds attributes and subdirectories such as "holders". The
        // name prefix weeds most of these out cheaply before the file lookup confirms a partition.
        if (isPlainName(name) && name.substr(0, disk.size()) == disk &&
            ProcFile::exists(root.path(base + "/" + std::string(name) + "/partition").c_str())) {
            partitions.emplace_back(name);
        }
    });
    std::sort(partitions.begin(), partitions.end());
    out.insert(out.end(), partitions.begin(), partitions.end());
    // Partitions are already in the list here, so the result runs disk, sorted partitions, holders
    // of the disk, then holders of each partition in turn.
    addHolders(root, base, out, 0);
    for (const std::string& partition : partitions) {
        addHolders(root, base + "/" + partition, out, 0);
    }
    return out;
}

}  // namespace quillmere
