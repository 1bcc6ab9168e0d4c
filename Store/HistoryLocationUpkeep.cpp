// The janitor's file-level steps of HistoryLocation.
#include "Store/HistoryLocation.h"
#include "Store/HistorySchema.h"
#include "Store/HistoryWriter.h"
#include "Store/StoreFiles.h"

namespace quillmere {
namespace {

// Yields 1 as soon as one of the four tables has a row, so a lone session row keeps the database.
const std::string anyRows =
    "SELECT EXISTS (SELECT 1 FROM rollup_10s) OR EXISTS (SELECT 1 FROM event)\n"
    "    OR EXISTS (SELECT 1 FROM session) OR EXISTS (SELECT 1 FROM process_minute)";

}  // namespace

bool HistoryLocation::upkeep(double now) const {
    removeCorruptCopies(now - retention);
    if (databaseExists()) {
        // With now at 100000 the cutoff is 13600. The writer's connection is closed once prune
        // returns, before the files go.
        if (!prune(now - retention, now)) {
            for (const auto& file : databaseFiles()) {
                removeItemIfPresent(file);
            }
        }
    }
    // Looked up afresh, because prune may have moved a damaged database aside, and that copy still
    // counts as history.
    return hasHistory();
}

bool HistoryLocation::prune(double cutoff, double now) const {
    // The writer owns the connection, which closes when this returns.
    HistoryWriter writer(openDatabase(HistoryMigrations(), false, now), {});
    writer.transaction([&] {
        writer.closeOpenSessions();
        writer.prune(cutoff);
    });
    const bool remains = writer.db().scalarInt(anyRows) == 1;
    if (remains) {
        writer.db().execute(HistorySchema::refreshStatistics);
        // Must follow the transaction: SQLite cannot checkpoint inside a write transaction.
        // TRUNCATE cuts the log to zero bytes.
        writer.db().execute("PRAGMA incremental_vacuum; PRAGMA wal_checkpoint(TRUNCATE);");
    }
    return remains;
}

}  // namespace quillmere
