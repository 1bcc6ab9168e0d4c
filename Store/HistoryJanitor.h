#pragma once

#include <chrono>
#include <memory>

#include "Core/Duration.h"
#include "Core/Signpost.h"
#include "Platform/Executor.h"
#include "Platform/Logger.h"
#include "Store/HistoryLocation.h"
#include "Store/Reply.h"
#include "Store/StoreResult.h"
#include "Store/WallClock.h"

namespace quillmere {

// Keeps the history files in order while nothing records: rows and corrupt
// copies older than 24 hours go, and the files go when nothing remains. An
// actor on its own background serial queue; each upkeep opens and closes its
// own connection. The history controller uses it only while no recorder
// runs, so the two never write the same file at once.
class HistoryJanitor : public std::enable_shared_from_this<HistoryJanitor> {
public:
    static constexpr const char* queueLabel = "com.kestrova.quillmere.history-upkeep";
    static constexpr Duration upkeepInterval = std::chrono::seconds(3600);

    // Without an executor the janitor makes its own serial queue at
    // background priority.
    static std::shared_ptr<HistoryJanitor> make(HistoryLocation location,
                                                std::shared_ptr<const WallClock> clock,
                                                std::shared_ptr<Executor> executor = nullptr);

    HistoryJanitor(HistoryLocation location, std::shared_ptr<const WallClock> clock,
                   std::shared_ptr<Executor> executor);

    // Prunes, deleting the database when nothing is left, and answers whether
    // history files remain. Never fails: failures are logged. A file from a
    // newer schema is left alone and does not count as remaining.
    void upkeep(Reply<bool> done);
    // Removes the database files, then every corrupt copy; the first failed
    // removal is the answer.
    void deleteHistory(Reply<StoreOutcome> done);

private:
    bool runUpkeep();

    HistoryLocation location_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<const WallClock> clock_;
    Logger logger_;
    Signpost signpost_;
};

}  // namespace quillmere
