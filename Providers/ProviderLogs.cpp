#include "Providers/ProviderLogs.h"

#include <unistd.h>

#include "Core/LogSubsystem.h"

namespace quillmere {

const Logger& siliconLog() {
    static const Logger logger(LogSubsystem::providers, "apple-silicon");
    return logger;
}

const Logger& diskLog() {
    static const Logger logger(LogSubsystem::providers, "disk");
    return logger;
}

int activeProcessorCount() {
    static const int count = [] {
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        return online > 0 ? static_cast<int>(online) : 1;
    }();
    return count;
}

}  // namespace quillmere
