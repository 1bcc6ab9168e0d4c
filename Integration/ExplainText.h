#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {

// What is unusual on the machine right now, in plain sentences: one line per
// active finding, or, with none, a summary of what is busy or calm. Every
// line is sanitised like the snapshot texts, so names cannot break it.
namespace ExplainText {

struct Finding {
    std::string headline;
    std::vector<std::string> details;
    friend bool operator==(const Finding&, const Finding&) = default;
};

// A few live values to explain when there is no finding.
struct Reading {
    struct CPU {
        double usage = 0;  // fraction of the whole machine, 0 to 1
        bool isBusy = false;
        friend bool operator==(const CPU&, const CPU&) = default;
    };
    struct Memory {
        std::string pressure;  // compared with "critical"
        bool isBusy = false;
        friend bool operator==(const Memory&, const Memory&) = default;
    };
    struct Thermal {
        std::string level;
        std::optional<std::string> pressure;  // compared with "nominal"
        bool throttling = false;
        bool isBusy = false;
        friend bool operator==(const Thermal&, const Thermal&) = default;
    };
    struct Process {
        std::string name;
        double cpu = 0;  // share; 1.0 reads as 100 %
        friend bool operator==(const Process&, const Process&) = default;
    };

    std::optional<CPU> cpu;
    std::optional<Memory> memory;
    std::optional<Thermal> thermal;
    std::optional<std::vector<Process>> topProcesses;  // busiest first; absent is empty
    std::optional<double> unattributedCPU;             // share no readable process accounts for
    std::optional<double> machineCPU;                  // the machine's share, in process units
    double meaningfulCPU;  // the share from which a process counts as busy
    double majorityShare;  // the part of machineCPU that makes the named ones "mostly"
    // Processes that ended in the minute before the reading of the process
    // table behind unattributedCPU, and whether /proc hid processes then (0
    // and false when no process sample is known).
    double endedPerMinute = 0;
    bool hidesProcesses = false;

    Reading(double meaningfulCPU, double majorityShare)
        : meaningfulCPU(meaningfulCPU), majorityShare(majorityShare) {}

    Reading(std::optional<CPU> cpu, std::optional<Memory> memory, std::optional<Thermal> thermal,
            std::optional<std::vector<Process>> topProcesses, std::optional<double> unattributedCPU,
            std::optional<double> machineCPU, double meaningfulCPU, double majorityShare)
        : cpu(std::move(cpu)),
          memory(std::move(memory)),
          thermal(std::move(thermal)),
          topProcesses(std::move(topProcesses)),
          unattributedCPU(unattributedCPU),
          machineCPU(machineCPU),
          meaningfulCPU(meaningfulCPU),
          majorityShare(majorityShare) {}

    friend bool operator==(const Reading&, const Reading&) = default;
};

// One line per finding: the headline and its details joined by blanks.
std::string findings(const std::vector<Finding>& list);

// The explanation of a reading; without background analysis it asks the
// user to turn it on.
std::string reading(const Reading& reading, bool analyzing);

// "a", "a and b", "a, b, and c".
std::string naturalList(const std::vector<std::string>& phrases);

}  // namespace ExplainText
}  // namespace quillmere
