#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

// The chip's performance-controller driver, whose bundle identifier selects
// its row of CLPCReports.
struct CLPCDriver {
    std::string bundleIdentifier;
    std::uint64_t registryEntryID = 0;

    // Linux has no such driver: always nothing, so the power sampler stays on
    // its Energy Model counters.
    static std::optional<CLPCDriver> read();
    // read()'s result, once per process.
    static const std::optional<CLPCDriver>& current();

    friend bool operator==(const CLPCDriver&, const CLPCDriver&) = default;
};

}  // namespace quillmere
