/*
 * Reads files and link targets whole into a caller's string, and closes the descriptors it opens
 * through FileDescriptor. read goes through readAt, which opens the file and leaves the loop to
 * readDescriptor. The string's capacity serves as the read buffer and is reused between calls; its
 * size is set to the bytes read at the end, or to 0 on an error.
 */
#include "Platform/ProcFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillmere {

namespace {

// Kernel files report a size of 0 or 4096 whatever they hold, so the buffer
// grows by doubling until a read comes back short.
constexpr std::size_t initialChunk = 4096;

}  // namespace

int ProcFile::readDescriptor(int fd, std::string& out, std::size_t limit) {
    if (out.capacity() < initialChunk) {
        out.reserve(initialChunk);
    }
    // Use the whole capacity (up to the limit) as the read area.
    out.resize(out.capacity() < limit ? out.capacity() : limit);
    std::size_t used = 0;
    for (;;) {
        // The buffer is full: double it, for example from 4096 to 8192, but not beyond the limit.
        // At the limit the rest of the file is left unread and the result is still 0.
        if (used == out.size()) {
            if (out.size() >= limit) {
                break;
            }
            out.resize(out.size() * 2 < limit ? out.size() * 2 : limit);
        }
        const ssize_t got = ::read(fd, out.data() + used, out.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            out.clear();
            return error;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    out.resize(used);
    return 0;
}

int ProcFile::read(const char* path, std::string& out, std::size_t limit) {
    return readAt(AT_FDCWD, path, out, limit);
}

int ProcFile::readAt(int directory, const char* name, std::string& out, std::size_t limit) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        out.clear();
        return error;
    }
    FileDescriptor owner(fd);
    return readDescriptor(fd, out, limit);
}

int ProcFile::readLink(const char* path, std::string& out) {
    if (out.capacity() < 256) {
        out.reserve(256);
    }
    for (;;) {
        out.resize(out.capacity());
        const ssize_t got = ::readlink(path, out.data(), out.size());
        if (got < 0) {
            const int error = errno;
            out.clear();
            return error;
        }
        // readlink cuts a long target silently, so a result that fills the buffer may be
        // incomplete; only a shorter one is accepted.
        if (static_cast<std::size_t>(got) < out.size()) {
            out.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (out.size() >= 65536) {
            out.clear();
            return ENAMETOOLONG;
        }
        out.reserve(out.size() * 2);
    }
}

bool ProcFile::exists(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0;
}

FileDescriptor::~FileDescriptor() {
    reset();
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        // release empties other first, so one object owns the descriptor; reset then closes the
        // one held here.
        reset(other.release());
    }
    return *this;
}

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

}  // namespace quillmere
