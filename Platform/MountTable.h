#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// One line of /proc/<pid>/mountinfo.
struct MountEntry {
    std::uint32_t major = 0;  // device numbers of the mounted file system
    std::uint32_t minor = 0;
    std::string root;        // the directory of the file system mounted here ("/" unless a bind)
    std::string mountPoint;  // escapes (\040 for a space...) decoded; raw bytes
    std::string options;     // per-mount options ("rw,nosuid,relatime")
    std::string fileSystem;  // type, "ext4", "fuse.sshfs"...
    std::string source;      // what is mounted, "/dev/nvme0n1p2", "tmpfs"...
    bool readOnly = false;   // the mount option "ro"

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// Parses mountinfo text. Lines that do not have the documented shape are
// skipped, so a truncated last line or unexpected text never stops the rest.
struct MountTable {
    static std::vector<MountEntry> parse(std::string_view text);
    // Reverses the kernel's octal escapes of space, tab, line feed and backslash.
    static std::string unescape(std::string_view field);
};

}  // namespace quillmere
