/*
 * Walks a directory through the raw getdents64 call, passing each name and type to a visitor. The
 * records are parsed in place in the reader's own buffer, so a name is valid only during its visit
 * and must be copied to be kept. A visitor must not list with the same reader, since that would
 * overwrite the records still being walked.
 */
#include "Platform/DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/ProcFile.h"

namespace quillmere {

namespace {

// The kernel's record layout. The name starts at d_name and runs on past the declared size, so
// records are stepped over by d_reclen, not by sizeof.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

DirectoryReader::EntryType typeOf(unsigned char type) {
    switch (type) {
        case DT_DIR:
            return DirectoryReader::EntryType::directory;
        case DT_REG:
            return DirectoryReader::EntryType::regular;
        case DT_LNK:
            return DirectoryReader::EntryType::symlink;
        // Some file systems do not report types, so unknown means the caller has to look for
        // itself.
        case DT_UNKNOWN:
            return DirectoryReader::EntryType::unknown;
        default:
            return DirectoryReader::EntryType::other;
    }
}

}  // namespace

int DirectoryReader::list(const char* path, const Visitor& visit) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    FileDescriptor owner(fd);
    if (buffer_.size() < 32768) {
        buffer_.resize(32768);
    }
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer_.data(), buffer_.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        long offset = 0;
        while (offset < got) {
            LinuxDirent64 entry;
            // Copies the fixed fields out rather than casting a pointer into the character buffer.
            std::memcpy(&entry, buffer_.data() + offset, offsetof(LinuxDirent64, d_name));
            // A zero length would never advance the offset and the loop would not end.
            if (entry.d_reclen == 0) {
                return EIO;
            }
            const char* name = buffer_.data() + offset + offsetof(LinuxDirent64, d_name);
            const std::string_view view(name, ::strnlen(name, entry.d_reclen));
            if (view != "." && view != "..") {
                visit(view, typeOf(entry.d_type));
            }
            offset += entry.d_reclen;
        }
    }
}

}  // namespace quillmere
