#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/DirectoryReader.h"
#include "Platform/SystemRoot.h"
#include "Providers/ProcessSource.h"

namespace quillmere {

// Every process from /proc, read through one directory descriptor per
// process so all its files describe the same process even if its pid is
// reused meanwhile.
//
//   ProcessTable field   Linux
//   machTime             CLOCK_BOOTTIME in clock ticks (the clock of stat field 22)
//   coreCount            online processors
//   hostBusyTicks        /proc/stat "cpu": user + nice + system + irq + softirq
//   hostTotalTicks       busy + idle + iowait + steal
//   pids                 the numeric entries of /proc (thread-group leaders)
//   starts               stat field 22, starttime in clock ticks after boot
//   cpuNanos             stat fields 14 + 15 (utime + stime), ticks → ns
//   footprints           status RssAnon + VmSwap: the memory only this process
//                        holds, wherever it now sits (0 for kernel threads)
//   energy               0: Linux keeps no per-process energy counter
//   diskRead             io read_bytes  (unreadCounter when the io file is
//                        closed to us: another user's process)
//   diskWritten          io write_bytes (same)
//   unreadableCount      listed pids whose stat or status could not be read
//                        (the process exited, or is hidden from us)
//   hidesProcesses       /proc keeps processes from us: a listed pid refuses
//                        its directory (hidepid=noaccess), pid 1 is not listed
//                        (hidepid=invisible; every namespace has a pid 1), or
//                        /proc/self/ns/pid is not the initial namespace, so
//                        only our namespace is listed while /proc/stat counts
//                        the whole machine
class LinuxProcessSource final : public ProcessSource {
public:
    // Whether the energy column holds measurements: never on Linux, so
    // nothing may rank or list processes by energy.
    static constexpr bool measuresEnergy = false;

    explicit LinuxProcessSource(SystemRoot root = {});

    void read(ProcessTable& table) override;

private:
    void readHostTicks(ProcessTable& table);
    void listPids();

    SystemRoot root_;
    std::string procPath_;
    std::string statPath_;
    DirectoryReader directory_;
    std::vector<std::int32_t> pids_;
    std::size_t pidCount_ = 0;
    std::string text_;
    std::string name_;
    // Read once: a process never leaves its PID namespace.
    bool inChildPidNamespace_ = false;
};

// Process names: the kernel's 15-byte name, completed from the command line
// when it was cut, and given only while the start time still matches.
class LinuxProcessNameSource final : public ProcessNameSource {
public:
    explicit LinuxProcessNameSource(SystemRoot root = {});

    std::optional<std::string> name(std::int32_t pid, std::uint64_t start) override;

private:
    SystemRoot root_;
    std::string text_;
    std::string commandLine_;
};

}  // namespace quillmere
