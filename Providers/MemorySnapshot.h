#pragma once

#include <cstdint>
#include <optional>

namespace quillmere {

// The raw memory counters of one read, in pages unless said otherwise.
struct MemorySnapshot {
    std::uint64_t pageSize = 0;        // bytes per page
    std::uint64_t physicalMemory = 0;  // bytes; 0 when unknown
    std::uint64_t internalPages = 0;   // anonymous memory
    std::uint64_t externalPages = 0;   // file-backed memory
    std::uint64_t purgeablePages = 0;
    std::uint64_t wiredPages = 0;
    std::uint64_t compressorPages = 0;  // what compressed memory occupies
    std::uint64_t freePages = 0;
    std::uint64_t speculativePages = 0;
    std::int32_t pressureLevel = 0;                 // 1 normal, 2 warning, 4 critical; 0 unknown
    std::optional<std::int32_t> memorystatusLevel;  // percent of memory available
    std::uint64_t swapTotal = 0;                    // bytes
    std::uint64_t swapUsed = 0;                     // bytes

    friend bool operator==(const MemorySnapshot&, const MemorySnapshot&) = default;
};

}  // namespace quillmere
