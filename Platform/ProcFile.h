#pragma once

#include <cstddef>
#include <string>

namespace quillmere {

// Reads small kernel files (procfs, sysfs) whole into a caller's buffer, which
// only grows, so a reader that runs every tick allocates nothing once warm.
// Such files can vanish or shrink between listing and reading; every failure
// is reported with its errno and never throws.
struct ProcFile {
    // Files larger than this are cut: nothing the samplers read comes close,
    // and an unexpected huge file must not exhaust memory.
    static constexpr std::size_t defaultLimit = 4 * 1024 * 1024;

    // Reads `path` into `out` (replacing its contents). Returns 0 on success,
    // else the errno of the failing call.
    static int read(const char* path, std::string& out, std::size_t limit = defaultLimit);
    static int read(const std::string& path, std::string& out, std::size_t limit = defaultLimit) {
        return read(path.c_str(), out, limit);
    }

    // Same, for a file named relative to an open directory.
    static int readAt(int directory, const char* name, std::string& out,
                      std::size_t limit = defaultLimit);

    // Reads from an already open descriptor until end of file.
    static int readDescriptor(int fd, std::string& out, std::size_t limit = defaultLimit);

    // Reads a symbolic link's target; "" with the errno on failure.
    static int readLink(const char* path, std::string& out);

    static bool exists(const char* path);
};

// Owns one file descriptor and closes it.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

}  // namespace quillmere
