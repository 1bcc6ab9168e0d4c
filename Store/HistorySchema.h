#pragma once

#include <string>
#include <vector>

#include "Store/Migration.h"

namespace quillmere {

// The history database's schema: version 1 (sessions, series, ten-second
// rollups, events) and version 2 (process names and process minutes).
struct HistorySchema {
    static const std::string version1;
    static const std::string version2;
    // Executed on every read-write open, before the quick check and the
    // migrations, so a new file has incremental auto-vacuum from its first table.
    static const std::string connectionPragmas;
    static const std::string quickCheck;
    // The only statement a read-only connection runs before its queries.
    static const std::string queryOnly;
    // Run by the hourly upkeep (the recorder's prune, the janitor's): keeps
    // the planner's statistics current, without which the reads of a day
    // scan the time index and sort, at about one and a half times the cost
    // of walking each series in key order.
    static const std::string refreshStatistics;
};

// [version 1, version 2], applied by every read-write open.
const std::vector<Migration>& HistoryMigrations();

}  // namespace quillmere
