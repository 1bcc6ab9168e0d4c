/*
 * Converts page counts to bytes and splits physical memory into used, cached and free parts that
 * add up to the total.
 */
#include "Providers/MemoryCalculator.h"

#include <algorithm>

namespace quillmere {

MemoryUsage MemoryCalculator::usage(const MemorySnapshot& s) {
    const std::uint64_t page = s.pageSize;
    MemoryUsage usage;
    usage.total = s.physicalMemory;
    // Purgeable pages are taken out of app memory because they count as cached below. The
    // comparison keeps the unsigned subtraction from wrapping.
    usage.app =
        (s.purgeablePages > s.internalPages ? 0 : s.internalPages - s.purgeablePages) * page;
    usage.wired = s.wiredPages * page;
    usage.compressed = s.compressorPages * page;
    const std::uint64_t inUse = usage.app + usage.wired + usage.compressed;
    // Clamping in this order keeps both subtractions from underflowing. With a total of 100, 70 in
    // use and 40 cacheable, cached becomes 30 and free 0.
    usage.used = std::min(inUse, usage.total);
    const std::uint64_t remaining = usage.total - usage.used;
    usage.cached = std::min(remaining, (s.purgeablePages + s.externalPages) * page);
    usage.free = remaining - usage.cached;
    usage.swapUsed = s.swapUsed;
    usage.swapTotal = s.swapTotal;
    usage.pressure = memoryPressure(s.pressureLevel);
    // A percentage outside 0 to 100 leaves the fraction empty.
    if (s.memorystatusLevel && *s.memorystatusLevel >= 0 && *s.memorystatusLevel <= 100) {
        usage.availableFraction = static_cast<float>(*s.memorystatusLevel) / 100.0f;
    }
    return usage;
}

}  // namespace quillmere
