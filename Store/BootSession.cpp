#include "Store/BootSession.h"

#include "Platform/ProcFile.h"

namespace quillmere {

std::string readBootSessionID(const char* path) {
    std::string text;
    if (ProcFile::read(path, text, 64) != 0 || text.empty()) {
        return "unknown";
    }
    std::string id;
    for (const char c : text) {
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
