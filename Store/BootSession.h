#pragma once

#include <string>

namespace quillmere {

// The identifier of this boot of the machine, stored with every history
// session: the kernel's random boot id, read once per process; "unknown"
// when it cannot be read.
const std::string& bootSessionID();

// The boot id in the file at `path` (at most 64 bytes, its first line, not
// following a symbolic link), or "unknown".
std::string readBootSessionID(const char* path);

}  // namespace quillmere
