#include "Providers/ProcessControl.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "Platform/Pidfd.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcessStat.h"
#include "Platform/Utf8.h"

namespace quillmere {

ProcessControlError ProcessControlError::fromErrno(int error) {
    switch (error) {
        case ESRCH:
        case ENOENT:  // /proc/<pid> is gone
            return notRunning();
        case EPERM:
        case EACCES:
            return notPermitted();
        default:
            return failed(error);
    }
}

const char* ProcessControlError::what() const noexcept {
    switch (kind_) {
        case Kind::failed:
            return "process control failed";
        case Kind::refused:
            return "process control refused";
        case Kind::notRunning:
            return "process not running";
        case Kind::notPermitted:
            return "process control not permitted";
    }
    return "process control error";
}

namespace {

struct StatIdentity {
    std::uint64_t start = 0;
    bool kernelThread = false;
};

// Throws ProcessControlError.
StatIdentity readIdentity(std::int32_t pid) {
    if (pid <= 0) {
        throw ProcessControlError::notRunning();
    }
    std::string text;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    if (const int error = ProcFile::read(path, text, 4096); error != 0) {
        throw ProcessControlError::fromErrno(error);
    }
    const auto stat = ProcessStat::parse(text);
    if (!stat) {
        throw ProcessControlError::failed(EIO);
    }
    if (stat->hasExited()) {
        throw ProcessControlError::notRunning();
    }
    return {stat->startTicks, stat->isKernelThread()};
}

}  // namespace

std::uint64_t ProcessControl::startTime(std::int32_t pid) {
    return readIdentity(pid).start;
}

bool ProcessControl::isKernelThread(std::int32_t pid, std::uint64_t start) noexcept {
    try {
        const StatIdentity found = readIdentity(pid);
        return found.start == start && found.kernelThread;
    } catch (...) {
        return false;
    }
}

bool ProcessControl::isRunning(std::int32_t pid, std::uint64_t start) noexcept {
    try {
        return startTime(pid) == start;
    } catch (...) {
        return false;
    }
}

void ProcessControl::validate(std::int32_t pid, std::uint64_t start) {
    if (pid <= 1 || pid == ::getpid()) {
        throw ProcessControlError::refused();
    }
    const StatIdentity found = readIdentity(pid);
    if (found.start != start) {
        throw ProcessControlError::notRunning();
    }
    // The kernel drops a signal to its own threads yet reports it sent: the
    // quit would look done and nothing would have happened.
    if (found.kernelThread) {
        throw ProcessControlError::refused();
    }
}

void ProcessControl::send(ProcessSignal signal, std::int32_t pid, std::uint64_t start) {
    if (pid <= 1 || pid == ::getpid()) {
        throw ProcessControlError::refused();
    }
    // Pin the process first, then check that the pinned process is the one
    // that was shown: whatever happens to the pid afterwards, the signal
    // reaches that process or nobody.
    int error = 0;
    const FileDescriptor pidfd = Pidfd::open(pid, error);
    if (!pidfd.isOpen()) {
        throw ProcessControlError::fromErrno(error);
    }
    validate(pid, start);
    if (const int sent =
            Pidfd::sendSignal(pidfd, signal == ProcessSignal::kill ? SIGKILL : SIGTERM);
        sent != 0) {
        throw ProcessControlError::fromErrno(sent);
    }
}

namespace {

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The path of a running program as the kernel links it, checked against the
// file system: a file removed since it started is named by its old path and
// " (deleted)". Gives the path when it names a file, the path without the
// marker when the program was replaced by a new file there (an upgrade), and
// nothing when no file is there, including for a program of another mount
// namespace whose path means nothing here.
std::optional<std::string> existingExecutable(std::string target) {
    if (isRegularFile(target)) {
        return target;  // also a file whose own name ends in the marker
    }
    constexpr std::string_view marker = " (deleted)";
    if (target.ends_with(marker)) {
        target.resize(target.size() - marker.size());
        if (isRegularFile(target)) {
            return target;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ProcessControl::executablePath(std::int32_t pid, std::uint64_t start) {
    if (pid <= 0) {
        return std::nullopt;
    }
    std::string target;
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    if (ProcFile::readLink(link.c_str(), target) != 0 || target.empty() || target.size() > 4096) {
        return std::nullopt;  // a longer path cannot be used as a path anyway
    }
    // Bytes that are not UTF-8 would be repaired into a path naming no file.
    auto path = Utf8::isValid(target) ? existingExecutable(std::move(target)) : std::nullopt;
    if (!path || !isRunning(pid, start)) {
        return std::nullopt;
    }
    return path;
}

}  // namespace quillmere
