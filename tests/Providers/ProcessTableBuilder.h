/*
 * Turns rows, which are easy to read in a test, into the column layout of a process table. Every
 * row adds one entry to each of the seven columns, so index i means the same process in all of
 * them.
 */
#pragma once

#include <vector>

#include "Providers/ProcessTable.h"

namespace quillmere::testing {

struct ProcessRowSpec {
    std::int32_t pid;
    std::uint64_t start;
    std::uint64_t cpuNanos;
    std::uint64_t footprint = 0;
    std::uint64_t energy = 0;
    std::uint64_t read = 0;
    std::uint64_t written = 0;
};

inline ProcessTable processTable(std::uint64_t timestamp, std::uint64_t machTime,
                                 std::uint32_t busy, std::uint32_t total,
                                 std::vector<ProcessRowSpec> rows, int unreadable = 0,
                                 int cores = 4) {
    ProcessTable t;
    t.timestamp = timestamp;
    t.machTime = machTime;
    t.coreCount = cores;
    t.hostBusyTicks = busy;
    t.hostTotalTicks = total;
    // Rows keep the order given and are neither sorted nor checked for repeated pids, so a test
    // lists them in the order it needs.
    for (const auto& r : rows) {
        t.pids.push_back(r.pid);
        t.starts.push_back(r.start);
        t.cpuNanos.push_back(r.cpuNanos);
        t.footprints.push_back(r.footprint);
        t.energy.push_back(r.energy);
        t.diskRead.push_back(r.read);
        t.diskWritten.push_back(r.written);
    }
    t.unreadableCount = unreadable;
    return t;
}

}  // namespace quillmere::testing
