/*
 * Turns two readings of the process table into rates per process and totals for the machine. The
 * snapshot and the listing both check the tables, then walk the current one from its lowest pid
 * through a Matcher, which moves a cursor along the previous table and counts matches as it goes.
 * The count of ended processes therefore holds only once that walk is complete. CPU that the host
 * ticks show but no listed process explains is reported as other CPU.
 */
#include "Providers/ProcessCalculator.h"

#include <algorithm>
#include <optional>

#include "Core/MetricError.h"
#include "Providers/TopList.h"

namespace quillmere {

using calculation::TopList;

namespace {

// CPU is in cores, as nanoseconds used over nanoseconds elapsed. Watts come from the same
// division, which needs energy counted in nanojoules.
struct Rates {
    double cpu = 0;
    double watts = 0;
    // None when either reading's counter was not read.
    std::optional<double> diskRead = 0;
    std::optional<double> diskWrite = 0;
};

// Marks a disk counter that could not be read. It has to be tested before any subtraction, or it
// would pass for a byte count.
constexpr std::uint64_t unread = ProcessTable::unreadCounter;

// One pass over two pid-sorted tables: for each current process, its rates
// and whether the previous table held the same process (pid and start).
class Matcher {
public:
    // Keeps references only, so both tables must outlive the matcher and stay unchanged while it
    // is used.
    Matcher(const ProcessTable& previous, const ProcessTable& current) : p_(previous), c_(current) {
        // Equal timestamps would make every rate a division by zero, and an older current table
        // would wrap the unsigned subtraction below.
        if (current.timestamp <= previous.timestamp) {
            throw MetricError::notReady();
        }
        elapsed_ = static_cast<double>(current.timestamp - previous.timestamp);
        seconds_ = elapsed_ / 1e9;
    }

    double elapsedSeconds() const { return seconds_; }
    // The previous table's processes without a match so far.
    int ended() const { return static_cast<int>(p_.pids.size()) - matched_; }

    // Call once for each index, in ascending order, because the cursor never moves back. With
    // previous pids 10, 20, 30 and current pids 10, 30, the second call skips 20 and matches 30,
    // which leaves one process ended.
    Rates next(std::size_t i) {
        const std::int32_t pid = c_.pids[i];
        while (cursor_ < p_.pids.size() && p_.pids[cursor_] < pid) {
            ++cursor_;
        }
        // A counter that went backwards gives 0 instead of a huge wrapped difference.
        const auto difference = [](std::uint64_t now, std::uint64_t before) {
            return static_cast<double>(now >= before ? now - before : 0);
        };
        Rates rates;
        // A reused pid has another start time, so it fails this test, takes none of the old
        // process's counters, and leaves the old process counted as ended.
        if (cursor_ < p_.pids.size() && p_.pids[cursor_] == pid &&
            p_.starts[cursor_] == c_.starts[i]) {
            ++matched_;
            // For example, 3e9 ns of CPU time over 2e9 ns elapsed is 1.5 cores.
            rates.cpu = difference(c_.cpuNanos[i], p_.cpuNanos[cursor_]) / elapsed_;
            rates.watts = difference(c_.energy[i], p_.energy[cursor_]) / elapsed_;
            rates.diskRead = diskRate(c_.diskRead[i], p_.diskRead[cursor_]);
            rates.diskWrite = diskRate(c_.diskWritten[i], p_.diskWritten[cursor_]);
        } else if (p_.machTime != 0 && p_.machTime < c_.starts[i]) {
            // Started after the previous table: everything it used is new.
            rates.cpu = static_cast<double>(c_.cpuNanos[i]) / elapsed_;
            rates.watts = static_cast<double>(c_.energy[i]) / elapsed_;
            // A previous value of 0 makes the whole counter count as new bytes, while an unread
            // counter still gives none.
            rates.diskRead = diskRate(c_.diskRead[i], 0);
            rates.diskWrite = diskRate(c_.diskWritten[i], 0);
        } else {
            // Started before the previous table yet first seen now (it was
            // unreadable then): its rates are 0, but an unread counter is
            // still no figure.
            rates.diskRead = diskRate(c_.diskRead[i], c_.diskRead[i]);
            rates.diskWrite = diskRate(c_.diskWritten[i], c_.diskWritten[i]);
        }
        return rates;
    }

    // Bytes per second between two counters; none when either was not read.
    std::optional<double> diskRate(std::uint64_t now, std::uint64_t before) const {
        if (now == unread || before == unread) {
            return std::nullopt;
        }
        return static_cast<double>(now >= before ? now - before : 0) / seconds_;
    }

    // Machine CPU in cores from the host ticks.
    double machineCPU() const {
        // No tick has passed between the readings, and the share below would divide by zero.
        if (c_.hostTotalTicks == p_.hostTotalTicks) {
            return 0;
        }
        // Differences held in 32 unsigned bits stay right when a tick counter wraps once: from
        // 4294967290 to 10 is 16 ticks.
        const std::uint32_t busy = c_.hostBusyTicks - p_.hostBusyTicks;
        const std::uint32_t total = c_.hostTotalTicks - p_.hostTotalTicks;
        // For example, 150 busy ticks of 600 on 8 cores is 2.0 cores.
        return static_cast<double>(busy) / static_cast<double>(total) * c_.coreCount;
    }

private:
    const ProcessTable& p_;
    const ProcessTable& c_;
    double elapsed_ = 0;
    double seconds_ = 0;
    std::size_t cursor_ = 0;
    int matched_ = 0;
};

// Has to run before a Matcher is built, since that uses one index across a table's columns without
// checking their lengths.
void requireConsistent(const ProcessTable& t) {
    if (!t.isConsistent()) {
        throw MetricError::notReady();
    }
}

}  // namespace

// Ranks table indices first and builds the usage records after the walk, so names are looked up
// only for processes that made a list.
ProcessSnapshot ProcessCalculator::snapshot(const ProcessTable& previous,
                                            const ProcessTable& current, int limit,
                                            const NameFunction& name) {
    requireConsistent(previous);
    requireConsistent(current);
    Matcher matcher(previous, current);
    // A negative limit would otherwise convert to an enormous unsigned capacity.
    const std::size_t capacity = static_cast<std::size_t>(std::max(limit, 0));
    TopList byCPU(capacity), byMemory(capacity), byEnergy(capacity);
    ProcessSnapshot snapshot;
    double cpuSum = 0;
    for (std::size_t i = 0; i < current.pids.size(); ++i) {
        const Rates rates = matcher.next(i);
        // The sums cover every readable process, even with a limit of 0, because the totals do not
        // depend on the top lists.
        snapshot.readableFootprint += current.footprints[i];
        cpuSum += rates.cpu;
        if (limit >= 1) {
            byCPU.insert(i, rates.cpu, rates.cpu, rates.watts);
            byMemory.insert(i, static_cast<double>(current.footprints[i]), rates.cpu, rates.watts);
            if (rates.watts > 0) {
                byEnergy.insert(i, rates.watts, rates.cpu, rates.watts);
            }
        }
    }
    // A process in several lists has its name asked for once per list, so the name function should
    // be cheap to repeat.
    const auto usages = [&](const TopList& list) {
        std::vector<ProcessUsage> out;
        out.reserve(list.entries.size());
        for (const TopList::Entry& entry : list.entries) {
            const std::int32_t pid = current.pids[entry.index];
            const std::uint64_t start = current.starts[entry.index];
            out.push_back({pid, name(pid, start), static_cast<float>(entry.cpu),
                           current.footprints[entry.index], static_cast<float>(entry.watts),
                           start});
        }
        return out;
    };
    snapshot.topCPU = usages(byCPU);
    snapshot.topMemory = usages(byMemory);
    snapshot.topEnergy = usages(byEnergy);
    const double machine = matcher.machineCPU();
    snapshot.machineCPU = static_cast<float>(machine);
    // Host ticks and process counters are separate measurements and can disagree: 2.0 cores for
    // the machine against a sum of 2.1 gives 0, not -0.1.
    snapshot.otherCPU = static_cast<float>(std::max(machine - cpuSum, 0.0));
    snapshot.processCount = static_cast<int>(current.pids.size()) + current.unreadableCount;
    snapshot.unreadableCount = current.unreadableCount;
    snapshot.coreCount = current.coreCount;
    snapshot.endedPerMinute = processesEndedPerMinute(matcher.ended(), matcher.elapsedSeconds());
    snapshot.hidesProcesses = current.hidesProcesses;
    return snapshot;
}

// Unlike the snapshot, this asks for the name of every current process, and its rows keep the
// order of the table.
ProcessListing ProcessCalculator::listing(const ProcessTable& previous, const ProcessTable& current,
                                          const NameFunction& name) {
    requireConsistent(previous);
    requireConsistent(current);
    Matcher matcher(previous, current);
    ProcessListing listing;
    listing.rows.reserve(current.pids.size());
    double cpuSum = 0;
    for (std::size_t i = 0; i < current.pids.size(); ++i) {
        const Rates rates = matcher.next(i);
        const std::int32_t pid = current.pids[i];
        cpuSum += rates.cpu;
        listing.readableFootprint += current.footprints[i];
        listing.rows.push_back({pid, current.starts[i], name(pid, current.starts[i]),
                                static_cast<float>(rates.cpu), current.footprints[i],
                                static_cast<float>(rates.watts), rates.diskRead, rates.diskWrite});
    }
    const double machine = matcher.machineCPU();
    listing.machineCPU = static_cast<float>(machine);
    listing.otherCPU = static_cast<float>(std::max(machine - cpuSum, 0.0));
    listing.unreadableCount = current.unreadableCount;
    listing.coreCount = current.coreCount;
    listing.endedCount = matcher.ended();
    listing.elapsedSeconds = matcher.elapsedSeconds();
    listing.endedPerMinute = processesEndedPerMinute(listing.endedCount, listing.elapsedSeconds);
    listing.hidesProcesses = current.hidesProcesses;
    return listing;
}

// Walks from the previous table's side and computes no rates, so it needs no newer timestamp and
// does not throw notReady. If pid 20 is in both tables with different start times, the old process
// counts as ended.
int ProcessCalculator::endedCount(const ProcessTable& previous, const ProcessTable& current) {
    int matched = 0;
    std::size_t j = 0;
    // Consistency is not checked here, so the lengths of pids and starts are both tested.
    for (std::size_t i = 0; i < previous.pids.size() && i < previous.starts.size(); ++i) {
        while (j < current.pids.size() && current.pids[j] < previous.pids[i]) {
            ++j;
        }
        if (j < current.pids.size() && j < current.starts.size() &&
            current.pids[j] == previous.pids[i] && current.starts[j] == previous.starts[i]) {
            ++matched;
        }
    }
    return static_cast<int>(previous.pids.size()) - matched;
}

}  // namespace quillmere
