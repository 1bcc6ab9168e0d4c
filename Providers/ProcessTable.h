#pragma once

#include <cstdint>
#include <vector>

namespace quillmere {

// Cumulative counters of every readable process at one moment. The arrays
// are parallel and in ascending pid order; a process is identified by its
// pid together with its start time.
struct ProcessTable {
    std::uint64_t timestamp = 0;  // MonotonicClock nanoseconds at the start of the read
    // The current time in the unit of the start times, taken at the start of
    // the read (on Linux: clock ticks since boot, the clock of stat field 22).
    std::uint64_t machTime = 0;
    int coreCount = 0;
    std::uint32_t hostBusyTicks = 0;   // wraps at 2^32
    std::uint32_t hostTotalTicks = 0;  // busy plus idle, wraps at 2^32
    std::vector<std::int32_t> pids;
    std::vector<std::uint64_t> starts;
    std::vector<std::uint64_t> cpuNanos;
    std::vector<std::uint64_t> footprints;   // bytes
    std::vector<std::uint64_t> energy;       // nanojoules
    // Bytes, or `unreadCounter` where the counter could not be read (another
    // user's process: its io file is closed to us). Such a process has a
    // row, with no disk rates.
    std::vector<std::uint64_t> diskRead;
    std::vector<std::uint64_t> diskWritten;
    int unreadableCount = 0;
    // Some processes are kept from this reader altogether: their CPU is in
    // the host's ticks but in no row and no count.
    bool hidesProcesses = false;

    // A counter that was not read. No process reads or writes 2^64 - 1
    // bytes, and the value keeps the stored tables' shape: an array of
    // numbers, read back as it was written.
    static constexpr std::uint64_t unreadCounter = UINT64_MAX;

    std::size_t count() const { return pids.size(); }

    // Whether every array holds one entry per pid; a table that fails this
    // would be read out of bounds.
    bool isConsistent() const {
        const std::size_t n = pids.size();
        return starts.size() == n && cpuNanos.size() == n && footprints.size() == n &&
               energy.size() == n && diskRead.size() == n && diskWritten.size() == n;
    }

    // Empties the arrays keeping their storage.
    void reset() {
        pids.clear();
        starts.clear();
        cpuNanos.clear();
        footprints.clear();
        energy.clear();
        diskRead.clear();
        diskWritten.clear();
        unreadableCount = 0;
        hidesProcesses = false;
    }

    friend bool operator==(const ProcessTable&, const ProcessTable&) = default;
};

}  // namespace quillmere
