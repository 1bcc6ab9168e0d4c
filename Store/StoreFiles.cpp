#include "Store/StoreFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Core/LogSubsystem.h"
#include "Platform/SystemErrorText.h"
#include "Store/StoreError.h"

namespace quillmere {
namespace {

std::string systemDescription(int error) {
    const std::string text = systemErrorText(error);
    return text.empty() ? "error " + std::to_string(error) : text;
}

}  // namespace

const Logger& storeLog() {
    static const Logger logger(LogSubsystem::store, "general");
    return logger;
}

EntryKind entryKind(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return EntryKind::missing;
    }
    return S_ISREG(status.st_mode) ? EntryKind::regularFile : EntryKind::other;
}

void removeItemIfPresent(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return;
    }
    // Only an empty directory goes: whatever someone put inside one is not
    // ours to delete.
    const int result = S_ISDIR(status.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    if (result != 0 && errno != ENOENT) {
        throw StoreError::io("Cannot remove " + path.filename().string() + ": " +
                             systemDescription(errno));
    }
}

void createPrivateDirectory(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& component : path) {
        partial /= component;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) {
            continue;
        }
        const int error = errno;
        throw StoreError::io("Cannot create " + path.filename().string() + ": " +
                             systemDescription(error));
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        throw StoreError::io("Cannot create " + path.filename().string() + ": " +
                             systemDescription(ENOTDIR));
    }
}

void restrictPermissions(const std::filesystem::path& path, mode_t mode) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        return;
    }
    // A link's target lies outside the folder, and a FIFO or a device holds
    // none of our data: neither has a mode of ours to change.
    if (!S_ISREG(entry.st_mode) && !S_ISDIR(entry.st_mode)) {
        return;
    }
    // The mode is changed through a descriptor of the entry that was looked
    // at: a name swapped for a link in between fails the open (O_NOFOLLOW),
    // and one swapped for a FIFO cannot make it wait (O_NONBLOCK).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    int error = 0;
    if (fd < 0) {
        error = errno;
    } else {
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            error = errno;
        } else if (opened.st_dev == entry.st_dev && opened.st_ino == entry.st_ino &&
                   ::fchmod(fd, mode) != 0) {
            error = errno;
        }
        ::close(fd);
    }
    if (error != 0) {
        storeLog().error("Cannot restrict {}: {}", path.filename().string(),
                         Private{systemDescription(error)});
    }
}

void protectDirectory(const std::filesystem::path& path) {
    restrictPermissions(path, 0700);
}

}  // namespace quillmere
