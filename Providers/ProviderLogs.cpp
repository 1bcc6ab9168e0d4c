/*
 * Creates each shared logger as a function-local static, which C++ initialises once even when
 * several threads call first together.
 */
#include "Providers/ProviderLogs.h"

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

}  // namespace quillmere
