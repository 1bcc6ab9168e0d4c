/*
 * Caches the sysconf answer in a function-local static, so processors brought online later go
 * unnoticed.
 */
#include "Providers/ActiveProcessorCount.h"

#include <unistd.h>

namespace quillmere {

int activeProcessorCount() {
    static const int count = [] {
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        return online > 0 ? static_cast<int>(online) : 1;
    }();
    return count;
}

}  // namespace quillmere
