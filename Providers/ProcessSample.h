#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// One process in a top list.
struct ProcessUsage {
    std::int32_t pid = 0;
    std::string name;
    float cpu = 0;  // CPU time per wall time; 1.0 is one core fully busy
    std::uint64_t footprint = 0;
    float watts = 0;
    // When it started, in the listing's unit: with the pid, which the system
    // gives to another process once this one has gone, it names the process.
    std::uint64_t start = 0;

    friend bool operator==(const ProcessUsage&, const ProcessUsage&) = default;
};

struct ProcessSnapshot {
    std::vector<ProcessUsage> topCPU;     // highest cpu first
    std::vector<ProcessUsage> topMemory;  // largest footprint first
    std::vector<ProcessUsage> topEnergy;  // highest watts first, only above 0
    float machineCPU = 0;                 // cores in use, from host ticks
    float otherCPU = 0;                   // machine CPU no readable process accounts for
    std::uint64_t readableFootprint = 0;
    int processCount = 0;  // readable plus unreadable
    int unreadableCount = 0;
    int coreCount = 0;
    // What otherCPU may also hold besides the kernel's own work: processes
    // that ended per minute, and whether /proc hides processes (see
    // ProcessTable). The calculator gives the rate between its two readings
    // (0 without time between them); the provider gives the count over the
    // minute before the reading (see EndedProcessesMinute).
    double endedPerMinute = 0;
    bool hidesProcesses = false;

    friend bool operator==(const ProcessSnapshot&, const ProcessSnapshot&) = default;
};

// Processes that ended between two readings of the process table
// `elapsedSeconds` apart, per minute; 0 without time between them.
inline double processesEndedPerMinute(int ended, double elapsedSeconds) {
    return elapsedSeconds > 0 ? ended * 60.0 / elapsedSeconds : 0;
}

// A process's identity: its pid with its start time, which survives pid reuse.
struct ProcessRowID {
    std::int32_t pid = 0;
    std::uint64_t start = 0;

    friend bool operator==(const ProcessRowID&, const ProcessRowID&) = default;
};

struct ProcessRow {
    std::int32_t pid = 0;
    std::uint64_t start = 0;
    std::string name;
    float cpu = 0;
    std::uint64_t footprint = 0;
    float watts = 0;
    // None when the counters could not be read (another user's process).
    std::optional<double> diskReadPerSecond = 0;
    std::optional<double> diskWritePerSecond = 0;

    ProcessRowID id() const { return {pid, start}; }

    friend bool operator==(const ProcessRow&, const ProcessRow&) = default;
};

struct ProcessListing {
    std::vector<ProcessRow> rows;  // ascending pid
    float machineCPU = 0;
    float otherCPU = 0;
    std::uint64_t readableFootprint = 0;
    int unreadableCount = 0;
    int coreCount = 0;
    int endedCount = 0;  // previous processes without a match now
    double elapsedSeconds = 0;
    // Processes that ended per minute, as ProcessSnapshot::endedPerMinute.
    double endedPerMinute = 0;
    // Some processes are hidden from the reader (see ProcessTable), so
    // otherCPU is partly theirs.
    bool hidesProcesses = false;

    friend bool operator==(const ProcessListing&, const ProcessListing&) = default;
};

// The sample of the metric "processes".
struct ProcessSample {
    ProcessSnapshot top;
    std::optional<ProcessListing> listing;  // only while the full list is claimed

    friend bool operator==(const ProcessSample&, const ProcessSample&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::ProcessRowID> {
    std::size_t operator()(const quillmere::ProcessRowID& id) const noexcept {
        const std::size_t a = std::hash<std::int32_t>{}(id.pid);
        const std::size_t b = std::hash<std::uint64_t>{}(id.start);
        return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};
