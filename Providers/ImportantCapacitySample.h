#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// One volume's capacity for important use.
struct ImportantCapacity {
    std::string mountPoint;
    std::uint64_t availableBytes = 0;

    friend bool operator==(const ImportantCapacity&, const ImportantCapacity&) = default;
};

// The sample of the metric "disk-available", in the volume listing's order.
struct ImportantCapacitySample {
    std::vector<ImportantCapacity> volumes;

    // The first entry of exactly this mount point.
    std::optional<std::uint64_t> availableBytes(const std::string& mountPoint) const {
        for (const ImportantCapacity& entry : volumes) {
            if (entry.mountPoint == mountPoint) {
                return entry.availableBytes;
            }
        }
        return std::nullopt;
    }

    friend bool operator==(const ImportantCapacitySample&,
                           const ImportantCapacitySample&) = default;
};

}  // namespace quillmere
