#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmere {

// The IOKit user-client calls that SMC access makes, as one table: our small
// layer in place of the platform's, shaped after what the SMC protocol
// needs. Results are kernel return codes (0 is success). Linux has no IOKit
// and no AppleSMC user client, so the system table finds no service; tests
// hand in a fake SMC.
struct IOKitFunctions {
    // The first service of that class on the default main port, 0 when
    // there is none (IOServiceMatching with IOServiceGetMatchingService).
    std::uint32_t (*getMatchingService)(const char* className) = nullptr;
    // A user client of `type` for the current task (IOServiceOpen).
    std::int32_t (*serviceOpen)(std::uint32_t service, std::uint32_t type,
                                std::uint32_t* connection) = nullptr;
    void (*objectRelease)(std::uint32_t object) = nullptr;
    std::int32_t (*serviceClose)(std::uint32_t connection) = nullptr;
    std::int32_t (*connectCallStructMethod)(std::uint32_t connection, std::uint32_t selector,
                                            const void* input, std::size_t inputSize,
                                            void* output, std::size_t* outputSize) = nullptr;

    static const IOKitFunctions& system();
};

// Kernel return codes the SMC access gives itself.
inline constexpr std::int32_t kIOReturnNotFound = static_cast<std::int32_t>(0xE00002F0);
inline constexpr std::int32_t kIOReturnBadArgument = static_cast<std::int32_t>(0xE00002C2);
inline constexpr std::int32_t kIOReturnUnsupported = static_cast<std::int32_t>(0xE00002C7);

}  // namespace quillmere
