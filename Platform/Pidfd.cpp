/*
 * Wraps the two pidfd system calls and turns their errno reporting into an output argument or a
 * return value.
 */
#include "Platform/Pidfd.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

namespace quillmere {

FileDescriptor Pidfd::open(pid_t pid, int& error) {
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) {
        error = errno;
        return FileDescriptor();
    }
    error = 0;
    return FileDescriptor(static_cast<int>(fd));
}

int Pidfd::sendSignal(const FileDescriptor& pidfd, int signal) {
    // Answered here without a system call, with the errno the kernel gives for a bad descriptor.
    if (!pidfd.isOpen()) {
        return EBADF;
    }
    if (::syscall(SYS_pidfd_send_signal, pidfd.get(), signal, nullptr, 0) != 0) {
        return errno;
    }
    return 0;
}

}  // namespace quillmere
