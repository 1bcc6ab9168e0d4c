#include "Providers/LinuxProcessSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Platform/CPUTimes.h"
#include "Platform/DecimalText.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"
#include "Platform/ProcessStat.h"
#include "Platform/Utf8.h"
#include "Providers/ActiveProcessorCount.h"

namespace quillmere {

namespace {

// The kernel's own name field holds at most this many bytes.
constexpr std::size_t commLength = 15;

std::optional<std::int32_t> pidOf(std::string_view name) {
    if (name.empty() || name.size() > 10) {
        return std::nullopt;
    }
    const auto value = DecimalText::parseUnsigned(name);
    if (!value || *value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

// The inode of the initial PID namespace, fixed by the kernel
// (PROC_PID_INIT_INO), as /proc/<pid>/ns/pid names it.
constexpr std::string_view initialPidNamespace = "pid:[4026531836]";

// What a pid's directory or file answers when /proc keeps it from this user;
// a process that ended answers ENOENT or ESRCH.
bool refusedByHidepid(int error) {
    return error == EPERM || error == EACCES;
}

// One process's directory: every file read through it describes that same
// process, and reads fail once it is gone, even if its pid is reused.
FileDescriptor openProcess(int proc, std::int32_t pid, std::string& scratch) {
    scratch.clear();
    fmt::format_to(std::back_inserter(scratch), "{}", pid);
    return FileDescriptor(::openat(proc, scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

LinuxProcessSource::LinuxProcessSource(SystemRoot root)
    : root_(std::move(root)), procPath_(root_.path("/proc")), statPath_(root_.path("/proc/stat")) {
    std::string link;
    inChildPidNamespace_ = ProcFile::readLink(root_.path("/proc/self/ns/pid").c_str(), link) == 0 &&
                           link != initialPidNamespace;
}

void LinuxProcessSource::readHostTicks(ProcessTable& table) {
    if (const int error = ProcFile::read(statPath_, text_); error != 0) {
        throw MetricError::unavailable(fmt::format("/proc/stat could not be read ({})", error));
    }
    for (std::string_view rest = text_; !rest.empty();) {
        const auto times = CPUTimes::parse(ProcText::nextLine(rest));
        if (times && !times->cpu) {
            table.hostBusyTicks = static_cast<std::uint32_t>(times->busy());
            table.hostTotalTicks = static_cast<std::uint32_t>(times->total());
            return;
        }
    }
    throw MetricError::unavailable("/proc/stat lists no processors");
}

void LinuxProcessSource::listPids() {
    pidCount_ = 0;
    const int error = directory_.forEach(procPath_.c_str(),
                                         [&](std::string_view name, DirectoryReader::EntryType) {
                                             const auto pid = pidOf(name);
                                             if (!pid) {
                                                 return;
                                             }
                                             if (pids_.size() <= pidCount_) {
                                                 // Grow by a quarter plus some, so a slowly growing
                                                 // list does not reallocate every tick.
                                                 pids_.resize(pids_.size() + pids_.size() / 4 + 32);
                                             }
                                             pids_[pidCount_++] = *pid;
                                         });
    if (error != 0 || pidCount_ == 0) {
        throw MetricError::unavailable("/proc could not be listed");
    }
}

void LinuxProcessSource::read(ProcessTable& table) {
    table.reset();
    table.timestamp = MonotonicClock::now();
    table.machTime = ClockTicks::sinceBoot();
    table.coreCount = activeProcessorCount();
    readHostTicks(table);
    listPids();
    std::sort(pids_.begin(), pids_.begin() + pidCount_);

    // Sorted: pid 1 comes first when it is listed.
    table.hidesProcesses = inChildPidNamespace_ || pids_[0] != 1;

    const FileDescriptor proc(::open(procPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; i < pidCount_; ++i) {
        const std::int32_t pid = pids_[i];
        if (pid <= 0) {
            continue;
        }
        const FileDescriptor directory = openProcess(proc.get(), pid, name_);
        const int error =
            directory.isOpen() ? ProcFile::readAt(directory.get(), "stat", text_) : errno;
        if (error != 0) {
            table.hidesProcesses = table.hidesProcesses || refusedByHidepid(error);
            ++table.unreadableCount;
            continue;
        }
        const auto stat = ProcessStat::parse(text_);
        if (!stat) {
            ++table.unreadableCount;
            continue;
        }
        const std::uint64_t start = stat->startTicks;
        const std::uint64_t cpu = ClockTicks::toNanoseconds(stat->userTicks + stat->systemTicks);
        if (ProcFile::readAt(directory.get(), "status", text_) != 0) {
            ++table.unreadableCount;
            continue;
        }
        const std::uint64_t footprint = (ProcText::keyedValue(text_, "RssAnon").value_or(0) +
                                         ProcText::keyedValue(text_, "VmSwap").value_or(0)) *
                                        1024;
        std::uint64_t read = ProcessTable::unreadCounter;
        std::uint64_t written = ProcessTable::unreadCounter;
        if (ProcFile::readAt(directory.get(), "io", text_) == 0) {
            read = ProcText::keyedValue(text_, "read_bytes").value_or(ProcessTable::unreadCounter);
            written =
                ProcText::keyedValue(text_, "write_bytes").value_or(ProcessTable::unreadCounter);
        } else if (ProcFile::readAt(directory.get(), "stat", text_) != 0) {
            // The io file is closed to other users' processes, or missing
            // from kernels without I/O accounting: such a process keeps its
            // row with its disk counts unread, never 0, since it may well
            // be writing. Only one that is gone now is unreadable.
            ++table.unreadableCount;
            continue;
        }
        table.pids.push_back(pid);
        table.starts.push_back(start);
        table.cpuNanos.push_back(cpu);
        table.footprints.push_back(footprint);
        table.energy.push_back(0);
        table.diskRead.push_back(read);
        table.diskWritten.push_back(written);
    }
}

LinuxProcessNameSource::LinuxProcessNameSource(SystemRoot root) : root_(std::move(root)) {}

std::optional<std::string> LinuxProcessNameSource::name(std::int32_t pid, std::uint64_t start) {
    if (pid <= 0) {
        return std::nullopt;
    }
    std::string scratch;
    const FileDescriptor proc(
        ::open(root_.path("/proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const FileDescriptor directory = openProcess(proc.get(), pid, scratch);
    if (!directory.isOpen() || ProcFile::readAt(directory.get(), "stat", text_) != 0) {
        return std::nullopt;
    }
    const auto stat = ProcessStat::parse(text_);
    if (!stat || stat->startTicks != start || stat->name.empty()) {
        return std::nullopt;
    }
    std::string_view name = stat->name;
    // A name of exactly 15 bytes may have been cut; the program's own file
    // name on the command line is whole.
    if (name.size() == commLength &&
        ProcFile::readAt(directory.get(), "cmdline", commandLine_, 64 * 1024) == 0) {
        std::string_view first = std::string_view(commandLine_).substr(0, commandLine_.find('\0'));
        const auto slash = first.rfind('/');
        if (slash != std::string_view::npos) {
            first.remove_prefix(slash + 1);
        }
        if (first.size() > name.size() && first.substr(0, name.size()) == name) {
            name = first;
        }
    }
    return Utf8::repaired(name);
}

}  // namespace quillmere
