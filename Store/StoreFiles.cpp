#include "Store/StoreFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Core/LogSubsystem.h"
#include "Store/StoreError.h"

namespace quillmere {
namespace {

std::string systemDescription(int error) {
    return std::strerror(error);
}

bool isPresent(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

const Logger& storeLog() {
    static const Logger logger(LogSubsystem::store, "general");
    return logger;
}

void removeItemIfPresent(const std::filesystem::path& path) {
    if (!isPresent(path)) {
        return;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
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
    if (!isPresent(path)) {
        return;
    }
    if (::chmod(path.c_str(), mode) != 0) {
        const std::string description = systemDescription(errno);
        storeLog().error("Cannot restrict {}: {}", path.filename().string(), Private{description});
    }
}

void protectDirectory(const std::filesystem::path& path) {
    restrictPermissions(path, 0700);
}

}  // namespace quillmere
