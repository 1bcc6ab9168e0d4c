#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace quillmere {

enum class ProcessSignal { terminate, kill };

// Why a process could not be checked or signalled.
class ProcessControlError : public std::exception {
public:
    enum class Kind { failed, refused, notRunning, notPermitted };

    static ProcessControlError failed(std::int32_t error) { return {Kind::failed, error}; }
    static ProcessControlError refused() { return {Kind::refused, 0}; }
    static ProcessControlError notRunning() { return {Kind::notRunning, 0}; }
    static ProcessControlError notPermitted() { return {Kind::notPermitted, 0}; }
    // ESRCH: not running; EPERM or EACCES: not permitted; anything else: failed.
    static ProcessControlError fromErrno(int error);

    Kind kind() const { return kind_; }
    // The errno of a `failed` error; 0 otherwise.
    std::int32_t errorNumber() const { return errno_; }
    const char* what() const noexcept override;

    friend bool operator==(const ProcessControlError& a, const ProcessControlError& b) {
        return a.kind_ == b.kind_ && a.errno_ == b.errno_;
    }

private:
    ProcessControlError(Kind kind, std::int32_t error) : kind_(kind), errno_(error) {}

    Kind kind_;
    std::int32_t errno_;
};

// Acts on a process the interface showed, identified by pid and start time
// (clock ticks after boot, stat field 22). A process whose start time no
// longer matches is never touched. Signals go through a pidfd opened before
// the start time is checked, so a pid reused after the check is never hit.
struct ProcessControl {
    // Throws ProcessControlError. A process that has exited but not yet been
    // reaped counts as not running.
    static std::uint64_t startTime(std::int32_t pid);
    static bool isRunning(std::int32_t pid, std::uint64_t start) noexcept;
    // Whether the process is a thread of the kernel, which no signal stops.
    static bool isKernelThread(std::int32_t pid, std::uint64_t start) noexcept;
    // Refuses pid 1 and below, this process and kernel threads; a start
    // time that no longer matches is not running.
    static void validate(std::int32_t pid, std::uint64_t start);
    static void send(ProcessSignal signal, std::int32_t pid, std::uint64_t start);
    // The program's file, or nothing: a path given out always names an
    // existing file (see existingExecutable), never one marked deleted.
    static std::optional<std::string> executablePath(std::int32_t pid, std::uint64_t start);
};

}  // namespace quillmere
