#pragma once

#include <cstdint>
#include <functional>

namespace quillmere {

class Connection;

// One step of the schema: the version it brings the file to and the work
// that does it (which may throw StoreError).
struct Migration {
    std::int64_t version = 0;
    std::function<void(Connection&)> migrate;
};

}  // namespace quillmere
