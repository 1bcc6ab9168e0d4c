#pragma once

#include <sys/types.h>

#include "Platform/ProcFile.h"

namespace quillmere {

// A handle on one process that stays attached to that process even when its
// pid is reused, so a signal sent through it can never reach another process.
// Calls go through syscall() because older C libraries have no wrappers.
struct Pidfd {
    // Opens a pidfd for `pid`; on failure the descriptor is closed and `error`
    // holds the errno (ESRCH: no such process; ENOSYS: kernel too old).
    static FileDescriptor open(pid_t pid, int& error);
    // Sends `signal` through the pidfd. Returns 0 or the errno.
    static int sendSignal(const FileDescriptor& pidfd, int signal);
};

}  // namespace quillmere
