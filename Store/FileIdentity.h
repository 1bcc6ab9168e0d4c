#pragma once

#include <cstdint>

namespace quillmere {

// Device and inode of history.sqlite. A changed identity means the file was
// replaced (deleted and recreated, or moved aside after a corruption).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace quillmere
