/*
 * Produces the process sample from the latest pair of table readings, which the paired tables hand
 * to the calculator. Names go through a cache keyed by pid and checked by start time. The number
 * of processes ended is recorded on each successful sample, and the count over the minute then
 * replaces the calculator's own rate in both results.
 */
#include "Providers/ProcessProvider.h"

#include <algorithm>
#include <utility>

#include "Core/LogSubsystem.h"
#include "Core/MetricError.h"
#include "Providers/LinuxProcessSource.h"
#include "Providers/ProcessCalculator.h"

namespace quillmere {

ProcessProvider::ProcessProvider(std::unique_ptr<ProcessSource> source,
                                 std::unique_ptr<ProcessNameSource> names,
                                 std::shared_ptr<ProcessListDemand> demand)
    : source_(std::move(source)),
      names_(std::move(names)),
      demand_(std::move(demand)),
      signpost_(LogSubsystem::providers, "processes") {
    // Reads through the source, so it has to come after the members are set.
    rebaseline();
}

ProcessProvider ProcessProvider::live() {
    return ProcessProvider(std::make_unique<LinuxProcessSource>(),
                           std::make_unique<LinuxProcessNameSource>(), ProcessListDemand::shared());
}

// Only the tables are primed again; cached names and the record of ended processes are kept.
void ProcessProvider::rebaseline() {
    tables_.prime([&](ProcessTable& table) { source_->read(table); });
}

std::string ProcessProvider::resolveName(std::int32_t pid, std::uint64_t start) {
    // The start time must match too, or a reused pid would show the name of the process that had
    // it before.
    if (const auto found = nameCache_.find(pid);
        found != nameCache_.end() && found->second.start == start) {
        return found->second.name;
    }
    std::string name;
    if (auto read = names_->name(pid, start)) {
        name = std::move(*read);
    } else {
        name = "pid " + std::to_string(pid);
    }
    // The "pid 123" fallback is cached as well, so a failed lookup is not tried again while the
    // entry lasts. A reused pid overwrites its old entry here.
    nameCache_[pid] = CachedName{start, name};
    return name;
}

ProcessSample ProcessProvider::sample() {
    return signpost_.interval("processes.sample", [&] {
        const auto read = [&](ProcessTable& table) { source_->read(table); };
        return tables_.advance(read, [&](const ProcessTable& previous,
                                         const ProcessTable& current) {
            const auto name = [this](std::int32_t pid, std::uint64_t start) {
                return resolveName(pid, start);
            };
            ProcessSample sample;
            // When this throws, nothing below runs, so that pair is neither recorded nor counted
            // towards pruning.
            sample.top = ProcessCalculator::snapshot(previous, current, topLimit, name);
            if (demand_->isClaimed()) {
                sample.listing = ProcessCalculator::listing(previous, current, name);
            }
            // Recorded before the count is taken, so that the count can include this pair.
            endedMinute_.record(current.timestamp,
                                ProcessCalculator::endedCount(previous, current));
            const double ended = endedMinute_.count(current.timestamp);
            sample.top.endedPerMinute = ended;
            if (sample.listing) {
                sample.listing->endedPerMinute = ended;
            }
            // Every tenth sample drops names whose pid is gone, which keeps the cache from growing
            // without end. The binary search relies on the table's pids being in ascending order.
            if (++samplesSincePrune_ >= 10) {
                samplesSincePrune_ = 0;
                for (auto it = nameCache_.begin(); it != nameCache_.end();) {
                    if (std::binary_search(current.pids.begin(), current.pids.end(), it->first)) {
                        ++it;
                    } else {
                        it = nameCache_.erase(it);
                    }
                }
            }
            return sample;
        });
    });
}

}  // namespace quillmere
