#include "Store/BootSession.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quillmere {

std::string readBootSessionID(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return "unknown";
    }
    char buffer[64];
    ssize_t n = 0;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) {
        return "unknown";
    }
    std::string id;
    for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c == '\n' || c == '\0') {
            break;
        }
        // A uuid is hex digits and dashes; anything else is not a boot id.
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
        if (!ok) {
            return "unknown";
        }
        id += c;
    }
    return id.empty() ? "unknown" : id;
}

const std::string& bootSessionID() {
    static const std::string id = readBootSessionID("/proc/sys/kernel/random/boot_id");
    return id;
}

}  // namespace quillmere
